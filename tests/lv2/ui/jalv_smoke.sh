#!/usr/bin/env bash
# A real host shows the UI: jalv.gtk3 (which embeds X11 UIs through suil)
# loads the plug-in from the built bundle, on JACK's dummy backend, under the
# X server named by DISPLAY. Passes when our panel's window (named after the
# class, 804 x 488) sits inside jalv's window with the panel painted in it
# (the brushed steel, not a black window), jalv is still running a few
# seconds later, and nobody wrote a "kestrel:" diagnostic.
#
#   jalv_smoke.sh BUNDLE PLUGIN_URI CLASS_NAME     (BUNDLE: the built Crestline.lv2)
#
# Exits 77 (skipped) without a display or without jalv.gtk3, jackd, xwininfo or
# import (ImageMagick).
set -u
bundle=$1 uri=$2 name=$3
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 77; }
for t in jalv.gtk3 jackd jack_wait xwininfo import; do
  command -v "$t" >/dev/null || { echo "missing $t"; exit 77; }
done

work=$(mktemp -d /tmp/crestline-jalv.XXXXXX)
# The bundle alone on jalv's LV2_PATH.
mkdir "$work/lv2"
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/Crestline.lv2"
export JACK_DEFAULT_SERVER="crestline-jalv-$$"
jack_pid="" jalv_pid=""
finish() {
  [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null && wait "$jalv_pid" 2>/dev/null
  [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null && wait "$jack_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAIL: $*"
  echo "--- jalv"; cat "$work/jalv.log"
  echo "--- jackd"; tail -20 "$work/jackd.log"
  exit 1
}

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jack_pid=$!
jack_wait -w -t 10 >/dev/null 2>&1 || fail "jackd did not start"

LV2_PATH="$work/lv2" XDG_CONFIG_HOME="$work" jalv.gtk3 "$uri" >"$work/jalv.log" 2>&1 &
jalv_pid=$!

# Our window: named after the class, no WM_CLASS of its own, at its size,
# and not a top-level window (xwininfo indents a top-level by 5 spaces).
ours() { xwininfo -root -tree | grep -F "\"$name\": ()  804x488+" | grep -E '^ {6,}0x'; }
for _ in $(seq 1 100); do
  ours >/dev/null && break
  kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited"
  sleep 0.1
done
ours >/dev/null || fail "no embedded panel window named \"$name\" of 804x488"
sleep 2
id=$(ours | awk '{print $1}')
# The mean grey of the steel plate is about 0.54.
mean=$(import -window "$id" -colorspace gray -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.3 && m < 0.8) }' || fail "the panel is not painted (mean grey $mean)"
kill -0 "$jalv_pid" 2>/dev/null || fail "jalv.gtk3 exited after showing the panel"
grep -q "kestrel: " "$work/jalv.log" && fail "diagnostics from the plug-in or its UI"
grep -q "$uri#ui" "$work/jalv.log" || fail "jalv did not choose our UI"
echo "PASS: jalv.gtk3 embeds the $name panel"
exit 0
