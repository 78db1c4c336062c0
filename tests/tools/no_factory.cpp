// A Linux module that has the entry points but no GetPluginFactory.
extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void*) {
  return true;
}
__attribute__((visibility("default"))) bool ModuleExit() {
  return true;
}
}
