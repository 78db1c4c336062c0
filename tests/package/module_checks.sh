# Checks shared by the package and install tests (sourced by sh).
#   fail MESSAGE
#   check_stripped_module SO MAX_BYTES   stripped, under MAX_BYTES (0: any size),
#                                        exporting exactly the three entry points
#   check_bundle_loads TOOL BUNDLE VERSION   the tool loads the bundle
fail() { echo "$(basename "$0"): $*" >&2; exit 1; }

# Stripped: no symbol table and no debug sections left.
check_stripped() {
  sections=$(readelf -S --wide "$1") || fail "readelf cannot read $1"
  if echo "$sections" | grep -Eq ' \.(symtab|debug_[a-z_]+) '; then
    fail "$1 is not stripped: $(echo "$sections" | grep -Eo ' \.(symtab|debug_[a-z_]+) ' | tr -d ' ' | tr '\n' ' ')"
  fi
}

check_stripped_module() {
  check_stripped "$1"
  bytes=$(stat -c %s "$1")
  [ "$2" -eq 0 ] || [ "$bytes" -lt "$2" ] || fail "$1 has $bytes bytes, not under $2"
  exports=$(nm -D --defined-only "$1" | awk '{ print $NF }' | sort | tr '\n' ' ')
  [ "$exports" = "GetPluginFactory ModuleEntry ModuleExit " ] ||
    fail "$1 exports $exports, not exactly GetPluginFactory ModuleEntry ModuleExit"
}

check_bundle_loads() {
  info=$("$1" info "$2") || fail "crestline info $2 failed"
  echo "$info" | grep -q "version      $3" || fail "info shows no version $3"
  echo "$info" | grep -q "subcategory  Fx|Distortion" || fail "info shows no distortion category"
  echo "$info" | grep -q 'class 1  "Crestline (2008)"' || fail "info shows no legacy class"
}
