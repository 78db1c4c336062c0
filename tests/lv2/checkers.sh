#!/usr/bin/env bash
# The LV2 bundle through Debian's own LV2 tools, as a host or a packager sees it.
#
#   checkers.sh CHECK BUNDLE [TOOLS...]
#
# BUNDLE is the built Crestline.lv2. Each check gets a private LV2_PATH (a new
# folder holding only a link to the bundle, then Debian's bundles of the LV2 vocabularies in
# /usr/lib/lv2), so nothing installed elsewhere is seen.
#   binary    crestline_dsp.so exports only lv2_descriptor and needs nothing
#             beyond libc (no X11, fonts or pictures)
#   validate  lv2_validate on every Turtle file: no error, no warning
#   info      lv2info: both plug-ins with their ports, units, properties and
#             presets (and the UI when the bundle holds its binary)
#   ls        lv2ls lists both plug-ins
#   bench     lv2bench runs both at 32 and 512 frames
#   jalv      jalv loads each plug-in headless on a JACK server of its own
#             (dummy backend, a name of its own) and processes
set -u
check="$1"
bundle="$2"
current=http://tessel-audio.org/plugins/crestline
legacy=http://tessel-audio.org/plugins/crestline-2008

work="$(mktemp -d /tmp/crestline-lv2.XXXXXX)"
jack_pid=""
cleanup() {
  if [ -n "$jack_pid" ]; then
    kill "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/lv2" "$work/logs"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Crestline.lv2"
export LV2_PATH="$work/lv2:/usr/lib/lv2"

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "PASS $*"; }
expect() {  # expect FILE PATTERN WHAT
  if grep -q -E -- "$2" "$1"; then pass "$3"; else fail "$3 (no /$2/ in $1)"; fi
}

case "$check" in
binary)
  so="$bundle/crestline_dsp.so"
  exports="$(nm -D --defined-only "$so" | awk '{print $3}' | sort | tr '\n' ' ')"
  [ "$exports" = "lv2_descriptor " ] && pass "exports: $exports" || fail "exports: $exports"
  needed="$(readelf -d "$so" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')"
  before=$failures
  for lib in $needed; do
    case "$lib" in
      libc.so.* | libm.so.* | ld-linux-*.so.*) ;;
      # A sanitized build's binary needs the sanitizers' runtimes.
      libasan.so.* | libubsan.so.* | libtsan.so.*) [ -n "${KESTREL_LV2_SANITIZED:-}" ] || fail "needs $lib" ;;
      *) fail "needs $lib" ;;
    esac
  done
  [ $failures -eq $before ] && pass "needs only: $needed"
  ;;
validate)
  lv2_validate "$bundle"/*.ttl >"$work/logs/validate.log" 2>&1
  rc=$?
  cat "$work/logs/validate.log"
  [ $rc -eq 0 ] && pass "lv2_validate exits 0" || fail "lv2_validate exits $rc"
  expect "$work/logs/validate.log" "^Found 0 errors" "lv2_validate finds 0 errors"
  # sord_validate's own note about a vocabulary file of lv2-dev is not about us.
  if grep -v 'Skipping file /usr/lib/lv2/' "$work/logs/validate.log" | grep -q -i -E 'error:|warning'; then
    fail "lv2_validate reports errors or warnings"
  fi
  ;;
info)
  ui_expected=0
  [ -e "$bundle/crestline_ui.so" ] && ui_expected=1
  for uri in $current $legacy; do
    log="$work/logs/info-${uri##*/}.log"
    lv2info "$uri" >"$log" 2>&1 || fail "lv2info $uri exits non-zero"
    if grep -q -i -E '^(error|warning)|lilv.*error' "$log"; then fail "lv2info $uri reports errors"; fi
    expect "$log" "Class: +Distortion" "$uri: class Distortion"
    expect "$log" "Has latency: +no" "$uri: no latency"
    expect "$log" "hardRTCapable" "$uri: hard RT capable"
    for sym in input_gain stage1_factor stage1_order stage1_bandwidth stage2_factor stage2_order \
               stage2_bandwidth output_gain hard_clip in_l in_r out_l out_r; do
      expect "$log" "Symbol: +$sym\$" "$uri: port $sym"
    done
    for preset in Default Bypass Light Normal More "Even More" "True Bypass" "Clip Art!" Rippler; do
      expect "$log" "^[[:space:]]+$preset\$" "$uri: preset $preset"
    done
    expect "$log" "http://lv2plug.in/ns/lv2core#toggled" "$uri: Hard Clip toggled"
    expect "$log" "http://lv2plug.in/ns/lv2core#integer" "$uri: integer factors and orders"
    if [ $ui_expected -eq 1 ]; then
      expect "$log" "^[[:space:]]+UIs:\$" "$uri: lists UIs"
      expect "$log" "^[[:space:]]+$uri#ui\$" "$uri: UI $uri#ui"
      expect "$log" "Class: +http://lv2plug.in/ns/extensions/ui#X11UI" "$uri: an X11 UI"
    fi
  done
  expect "$work/logs/info-crestline.log" "Symbol: +meter_stage2\$" "current class: meters"
  if grep -q "meter_input" "$work/logs/info-crestline-2008.log"; then fail "legacy class has meters"; fi
  ;;
ls)
  lv2ls >"$work/logs/ls.log" 2>&1
  cat "$work/logs/ls.log"
  expect "$work/logs/ls.log" "^$current\$" "lv2ls lists $current"
  expect "$work/logs/ls.log" "^$legacy\$" "lv2ls lists $legacy"
  ;;
bench)
  for uri in $current $legacy; do
    for block in 32 512; do
      log="$work/logs/bench-${uri##*/}-$block.log"
      lv2bench -b "$block" -n 48000 "$uri" >"$log" 2>&1 || fail "lv2bench $uri -b $block exits non-zero"
      cat "$log"
      expect "$log" "^[0-9.e-]+ $uri\$" "lv2bench ran $uri at $block frames"
    done
  done
  ;;
jalv)
  export JACK_DEFAULT_SERVER="crestline-lv2-test-$$"
  export JACK_NO_AUDIO_RESERVATION=1
  jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/logs/jackd.log" 2>&1 &
  jack_pid=$!
  if ! jack_wait -w -t 10 >/dev/null 2>&1; then
    cat "$work/logs/jackd.log"
    fail "the JACK server did not start"
  else
    for uri in $current $legacy; do
      log="$work/logs/jalv-${uri##*/}.log"
      name="crestline-${uri##*/}-$$"
      # jalv processes until its standard input ends, two seconds on.
      sleep 2 | timeout 20 jalv -x -n "$name" -c input_gain=6 -c hard_clip=1 "$uri" >"$log" 2>&1
      rc=$?
      cat "$log"
      [ $rc -eq 0 ] && pass "jalv ran $uri" || fail "jalv $uri exited $rc"
      expect "$log" "Block length: +256 frames" "jalv activated $uri on the server"
      if grep -q -E 'kestrel: |Failed to instantiate|Segmentation|core dumped' "$log"; then
        fail "jalv $uri: errors in the log"
      fi
    done
    # While a client runs, its ports are on the server.
    sleep 3 | timeout 20 jalv -x -n "crestline-ports-$$" "$current" >"$work/logs/jalv-ports.log" 2>&1 &
    jalv_pid=$!
    for _ in $(seq 1 50); do
      jack_lsp 2>/dev/null | grep -q "crestline-ports-$$:out_r" && break
      sleep 0.05
    done
    jack_lsp >"$work/logs/lsp.log" 2>&1
    wait "$jalv_pid" 2>/dev/null
    for port in in_l in_r out_l out_r; do
      expect "$work/logs/lsp.log" "^crestline-ports-$$:$port\$" "JACK port $port"
    done
  fi
  ;;
*)
  echo "unknown check $check"
  exit 2
  ;;
esac
echo "$failures failed"
[ "$failures" -eq 0 ]
