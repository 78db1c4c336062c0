#!/bin/sh
# Builds the Debian package from the build folder, unpacks it into a
# temporary folder (no install) and runs the unpacked tool on the unpacked
# bundle: what a user gets from `apt install ./crestline_<version>_amd64.deb`.
#   check_deb.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

cpack -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
deb="$tmp/out/crestline_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb (found: $(ls "$tmp/out"))"
dpkg-deb -x "$deb" "$tmp/root"
root="$tmp/root"

for f in usr/lib/vst3/Crestline.vst3/Contents/x86_64-linux/Crestline.so \
         usr/lib/vst3/Crestline.vst3/Contents/Resources/moduleinfo.json \
         usr/bin/crestline usr/share/doc/crestline/copyright; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
# The factory presets are documentation: hosts list the factory programs
# from the program list already, so nothing lies in a folder they scan.
[ ! -e "$root/usr/share/vst3" ] || fail "the package installs into /usr/share/vst3"
docpresets="$root/usr/share/doc/crestline/presets"
presets=$(find "$docpresets" -name '*.vstpreset' | wc -l)
[ "$presets" -eq 18 ] || fail "the package holds $presets presets, not 18"
[ -f "$docpresets/Tessel Audio Project/Crestline/Default.vstpreset" ] ||
  fail "no Default preset of Crestline"
# Every font licence the bundle carries is also in the package's documentation.
for f in "$root"/usr/lib/vst3/Crestline.vst3/Contents/Resources/*OFL* \
         "$root"/usr/lib/vst3/Crestline.vst3/Contents/Resources/*COPYRIGHT*; do
  [ -e "$f" ] || continue
  cmp -s "$f" "$root/usr/share/doc/crestline/$(basename "$f")" ||
    fail "/usr/share/doc/crestline lacks $(basename "$f")"
done

tool="$root/usr/bin/crestline"
[ "$("$tool" --version)" = "crestline $version" ] || fail "crestline --version: $("$tool" --version)"
info=$("$tool" info "$root/usr/lib/vst3/Crestline.vst3") || fail "crestline info failed"
echo "$info" | grep -q "version      $version" || fail "info shows no version $version"
echo "$info" | grep -q "subcategory  Fx|Distortion" || fail "info shows no distortion category"
echo "$info" | grep -q 'class 1  "Crestline (2008)"' || fail "info shows no legacy class"
# A factory preset of the package loads into the packaged bundle.
"$tool" state "$root/usr/lib/vst3/Crestline.vst3" \
  --in "$docpresets/Tessel Audio Project/Crestline/Light.vstpreset" |
  grep -q 'preset of program "Light"' || fail "the packaged Light preset does not load"
echo "check_deb: $deb unpacked and working"
