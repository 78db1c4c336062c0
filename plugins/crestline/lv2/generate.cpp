// The build's generator of the Crestline.lv2 Turtle files (manifest, the two
// plug-in descriptions, the factory presets), from the same plug-in list,
// processors, parameters and programs the binary registers.
#include "crestline/lv2/plugins.h"
#include "lv2/bundle_files.h"

int main(int argc, char** argv) {
  return kestrel::lv2::GenerateBundle(kestrel::crestline::Lv2Plugins(), argc, argv);
}
