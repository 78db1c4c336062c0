#!/bin/sh
# Unpacks the Debian package that Package.Build made into a temporary folder
# (no install) and runs the unpacked tool on the unpacked bundle: what a user
# gets from `apt install ./crestline_<version>_amd64.deb`. Also checks that
# the binaries are stripped with their debug information in the -dbgsym
# package, the sizes, and that the manual page shows every command.
#   check_deb.sh DEB DBGSYM_DDEB VERSION MAX_MODULE_BYTES MAX_DEB_BYTES   (0: any size)
set -eu
. "$(dirname "$0")/module_checks.sh"
deb=$1
ddeb=$2
version=$3
max_module=$4
max_deb=$5
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

[ -f "$deb" ] || fail "no $deb"
dpkg-deb -x "$deb" "$tmp/root"
root="$tmp/root"
bundle="$root/usr/lib/vst3/Crestline.vst3"
module="$bundle/Contents/x86_64-linux/Crestline.so"
tool="$root/usr/bin/crestline"

for f in usr/lib/vst3/Crestline.vst3/Contents/x86_64-linux/Crestline.so \
         usr/lib/vst3/Crestline.vst3/Contents/Resources/moduleinfo.json \
         usr/bin/crestline usr/share/doc/crestline/copyright \
         usr/share/doc/crestline/changelog.gz usr/share/man/man1/crestline.1.gz; do
  [ -e "$root/$f" ] || fail "the package lacks /$f"
done
presets=$(find "$root/usr/share/vst3/presets" -name '*.vstpreset' | wc -l)
[ "$presets" -eq 18 ] || fail "the package holds $presets presets, not 18"
[ -f "$root/usr/share/vst3/presets/Tessel Audio Project/Crestline/Default.vstpreset" ] ||
  fail "no Default preset of Crestline"
# Every font licence the bundle carries is also in the package's documentation.
for f in "$bundle"/Contents/Resources/*OFL* "$bundle"/Contents/Resources/*COPYRIGHT*; do
  [ -e "$f" ] || continue
  cmp -s "$f" "$root/usr/share/doc/crestline/$(basename "$f")" ||
    fail "/usr/share/doc/crestline lacks $(basename "$f")"
done

# Stripped, and still loadable: the entry points are the dynamic symbols.
check_stripped_module "$module" "$max_module"
check_stripped "$tool"
deb_bytes=$(stat -c %s "$deb")
[ "$max_deb" -eq 0 ] || [ "$deb_bytes" -lt "$max_deb" ] ||
  fail "$deb has $deb_bytes bytes, not under $max_deb"
# Each binary's debug information is in the -dbgsym package under its build id.
[ -f "$ddeb" ] || fail "no $ddeb"
dpkg-deb -x "$ddeb" "$tmp/dbgsym"
for f in "$module" "$tool"; do
  id=$(readelf -n "$f" | sed -n 's/.*Build ID: *//p')
  [ -n "$id" ] || fail "$f has no build id"
  debug="$tmp/dbgsym/usr/lib/debug/.build-id/$(echo "$id" | cut -c1-2)/$(echo "$id" | cut -c3-).debug"
  [ -f "$debug" ] || fail "the -dbgsym package lacks the debug information of $f"
  readelf -S --wide "$debug" 2>/dev/null | grep -q ' \.debug_info ' || fail "$debug holds no .debug_info"
done

[ "$("$tool" --version)" = "crestline $version" ] || fail "crestline --version: $("$tool" --version)"
check_bundle_loads "$tool" "$bundle" "$version"
# A factory preset of the package loads into the packaged bundle.
"$tool" state "$bundle" \
  --in "$root/usr/share/vst3/presets/Tessel Audio Project/Crestline/Light.vstpreset" |
  grep -q 'preset of program "Light"' || fail "the packaged Light preset does not load"

commands=$("$(dirname "$0")/check_manpage.sh" "$tool" "$root/usr/share/man/man1/crestline.1.gz")

installed=$(dpkg-deb -f "$deb" Installed-Size)
echo "check_deb: $deb unpacked and working: .deb $deb_bytes bytes, installed ${installed} KiB," \
  "module $(stat -c %s "$module") bytes; commands in the manual page:" $commands
