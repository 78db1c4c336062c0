#!/bin/sh
# Installs the user component as the README's first command does
# (`cmake --install build --strip`), into a staging folder, and checks that
# the installed module is stripped and still loads, while the build tree's
# module keeps its debug information.
#   check_install.sh BUILD_DIR VERSION MAX_MODULE_BYTES   (0: any size)
set -eu
. "$(dirname "$0")/module_checks.sh"
build=$1
version=$2
max_module=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

DESTDIR="$tmp" cmake --install "$build" --strip --component user >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install --strip failed"; }
bundle=$(find "$tmp" -type d -name Crestline.vst3 | head -n 1)
[ -n "$bundle" ] || fail "no Crestline.vst3 installed (installed: $(find "$tmp" -type f | head))"
module="$bundle/Contents/x86_64-linux/Crestline.so"
[ -f "$module" ] || fail "no $module"
[ -f "$bundle/Contents/Resources/moduleinfo.json" ] || fail "the installed bundle has no moduleinfo.json"
check_stripped_module "$module" "$max_module"
check_bundle_loads "$build/crestline" "$bundle" "$version"
readelf -S --wide "$build/Crestline.vst3/Contents/x86_64-linux/Crestline.so" | grep -q ' \.debug_info ' ||
  fail "the build tree's module lost its debug information"
echo "check_install: $module: $(stat -c %s "$module") bytes, stripped, loads"
