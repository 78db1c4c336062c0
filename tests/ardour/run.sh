#!/usr/bin/env bash
# Manual check: Crestline in Debian's Ardour 7, headless. Not part of CTest or CI.
#
#   tests/ardour/run.sh [BUILD_DIR]      (default: build-ardour beside this checkout's CMakeLists.txt)
#
# The same setups run through BUILD_DIR/Crestline.lv2 too (found through LV2_PATH, a private
# folder holding only that bundle): Ardour lists both LV2 plug-ins, and their exports must be
# bit-identical to the VST3 render.
#
# Needs the packages ardour (ardour7-lua, ardour7-export) and python3. It
#  1. copies BUILD_DIR/Crestline.vst3 to a private folder named by VST3_PATH and runs
#     Ardour's own scanner on it (headless Ardour only reads the scanner's cache);
#  2. records 3 s of the Dummy backend's -18 dBFS sine into a new session, raises the
#     region gain to x10, and saves one snapshot per setup (tests/ardour/smoke.lua);
#  3. exports every snapshot with ardour7-export (float WAV) - each export reopens the
#     session from disk, so it also proves the plug-in state came back;
#  4. renders the dry export through BUILD_DIR/crestline with the same settings and
#     compares it sample by sample with Ardour's export;
#  5. reopens every snapshot in ardour7-lua and checks the values Ardour shows;
#  6. looks for "kestrel: " diagnostics and crashes in every log.
# Everything goes to a new folder under /tmp, printed at the end.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-$root/build-ardour}"
bundle="$build/Crestline.vst3"
tool="$build/crestline"
[ -d "$bundle" ] || { echo "no bundle at $bundle (build Crestline first)"; exit 2; }
[ -x "$tool" ] || { echo "no host tool at $tool (build target crestline)"; exit 2; }
lv2bundle="$build/Crestline.lv2"
[ -d "$lv2bundle" ] || { echo "no LV2 bundle at $lv2bundle (build Crestline_lv2 first)"; exit 2; }
for t in ardour7-lua ardour7-export; do
  command -v "$t" >/dev/null || { echo "missing $t: apt-get install ardour"; exit 2; }
done
py=/usr/bin/python3
[ -x "$py" ] || py=python3

work="$(mktemp -d /tmp/crestline-ardour.XXXXXX)"
mkdir -p "$work/vst3" "$work/lv2" "$work/out" "$work/ref" "$work/logs"
cp -a "$bundle" "$work/vst3/"
cp -a "$lv2bundle" "$work/lv2/"
export VST3_PATH="$work/vst3"
export LV2_PATH="$work/lv2:/usr/lib/lv2"
sess="$work/session"

failures=0
passes=0
pass() { echo "PASS $*"; passes=$((passes + 1)); }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ran() {  # ran NAME RC LOG: a crash or a non-zero exit is a failure
  if [ "$2" -eq 0 ]; then pass "$1 exited 0"; else fail "$1 exited $2 (log $3)"; fi
}

LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f -v "$work/vst3/Crestline.vst3" \
  >"$work/logs/scanner.log" 2>&1
ran "ardour-vst3-scanner" $? "$work/logs/scanner.log"

ardour7-lua "$here/smoke.lua" create "$sess" >"$work/logs/create.log" 2>&1
ran "smoke.lua create" $? "$work/logs/create.log"
grep -q 'CHECK found Crestline true' "$work/logs/create.log" && pass "Ardour lists class Crestline" \
  || fail "Ardour does not list class Crestline"
grep -q 'CHECK found Crestline (2008) true' "$work/logs/create.log" && pass "Ardour lists class Crestline (2008)" \
  || fail "Ardour does not list class Crestline (2008)"
for uri in http://tessel-audio.org/plugins/crestline http://tessel-audio.org/plugins/crestline-2008; do
  grep -q "CHECK found LV2 $uri true" "$work/logs/create.log" && pass "Ardour lists LV2 $uri" \
    || fail "Ardour does not list LV2 $uri"
done

snaps="dry hard soft clipart clipart_hard clipart_back legacy_hard legacy_soft"
snaps="$snaps lv2_hard lv2_clipart lv2_clipart_back lv2_legacy_hard lv2_legacy_rippler"
for s in $snaps; do
  ardour7-export -b float -o "$work/out/$s.wav" "$sess" "$s" >"$work/logs/export-$s.log" 2>&1
  ran "ardour7-export $s" $? "$work/logs/export-$s.log"
done

# The reference: the same settings through our own host tool, on the dry export.
declare -A ref=(
  [hard]="--param 0=6dB --param 8=On"
  [soft]="--param 0=6dB --param 8=Off"
  [clipart]="--program 7"
  [clipart_hard]="--program 7 --param 8=On"
  [clipart_back]="--program 7 --param 0=-0.1dB"
  [legacy_hard]="--class 1 --param 0=6dB --param 8=On"
  [legacy_soft]="--class 1 --param 0=6dB --param 8=Off"
  [lv2_hard]="--param 0=6dB --param 8=On"
  [lv2_clipart]="--program 7"
  [lv2_clipart_back]="--program 7 --param 0=-0.1dB"
  [lv2_legacy_hard]="--class 1 --param 0=6dB --param 8=On"
  [lv2_legacy_rippler]="--class 1 --program 8"
)
for s in "${!ref[@]}"; do
  # shellcheck disable=SC2086
  "$tool" render "$work/vst3/Crestline.vst3" --in "$work/out/dry.wav" --out "$work/ref/$s.wav" ${ref[$s]} \
    >"$work/logs/ref-$s.log" 2>&1 || fail "crestline render $s (log $work/logs/ref-$s.log)"
done

ardour7-lua "$here/smoke.lua" verify "$sess" >"$work/logs/verify.log" 2>&1
ran "smoke.lua verify" $? "$work/logs/verify.log"

# Audio and value checks.
out="$("$py" - "$work" "$here" <<'EOF'
import json, os, subprocess, sys
work, here = sys.argv[1], sys.argv[2]
sys.path.insert(0, here)
from wavstat import stats
def say(ok, msg): print(("PASS " if ok else "FAIL ") + msg)

dry = os.path.join(work, "out", "dry.wav")
if os.path.exists(dry):
    st = stats(dry)
    peaks = [c["peak"] for c in st["channels"]]
    say(len(peaks) == 2 and all(1.2 < p < 1.3 for p in peaks),
        f"dry export is the x10 sine, peaks {peaks} (expect ~1.259)")

hard_clip = {"hard", "clipart_hard", "legacy_hard", "lv2_hard", "lv2_legacy_hard"}
for s in ["hard", "soft", "clipart", "clipart_hard", "clipart_back", "legacy_hard", "legacy_soft",
          "lv2_hard", "lv2_clipart", "lv2_clipart_back", "lv2_legacy_hard", "lv2_legacy_rippler"]:
    a = os.path.join(work, "out", s + ".wav")
    b = os.path.join(work, "ref", s + ".wav")
    if not os.path.exists(a):
        say(False, f"{s}: no export"); continue
    st = stats(a)
    ch = st["channels"]
    say(all(c["nonfinite"] == 0 for c in ch), f"{s}: no NaN/Inf")
    say(all(c["rms"] > 0.1 for c in ch), f"{s}: not silent, rms {[c['rms'] for c in ch]}")
    if s in hard_clip:
        say(all(c["peak"] <= 1.0 for c in ch), f"{s}: Hard Clip holds the peak at <= 1.0, peaks {[c['peak'] for c in ch]}")
    if os.path.exists(b):
        r = json.loads(subprocess.run([sys.executable, os.path.join(here, "wavcompare.py"), a, b],
                                      capture_output=True, text=True).stdout)
        d = max(c["max_abs_diff"] for c in r["channels"])
        say(r["lag"] == 0 and d < 1e-6,
            f"{s}: Ardour's export matches crestline render (lag {r['lag']}, max diff {d:.3g})")
    # The LV2 exports are held to the bit: the same samples as the VST3 render (the first
    # 0.2 s aside, as above, where Ardour's own fades differ from session to session).
    if s.startswith("lv2_") and os.path.exists(b):
        say(r["lag"] == 0 and d == 0, f"{s}: the LV2 export is bit-identical to crestline render")

# The values Ardour shows, live after the setup and after reopening.
program7 = {"Input Gain": 6.0, "Stage 1: Oversampling Factor": 8.0, "Stage 1: Filter Order": 16.0,
            "Stage 1: Transition Bandwidth": 99.9, "Stage 2: Transition Bandwidth": 99.7}
expect = {
    "hard": {"Input Gain": 6.0, "Hard Clip": 1.0},
    "soft": {"Input Gain": 6.0, "Hard Clip": 0.0},
    "clipart": dict(program7, **{"Hard Clip": 0.0}),
    "clipart_hard": dict(program7, **{"Hard Clip": 1.0}),
    "clipart_back": dict(program7, **{"Input Gain": -0.1}),
    "legacy_hard": {"Input Gain": 6.0, "Hard Clip": 1.0},
    "legacy_soft": {"Input Gain": 6.0, "Hard Clip": 0.0},
    "lv2_hard": {"Input Gain": 6.0, "Hard Clip": 1.0},
    "lv2_clipart": dict(program7, **{"Hard Clip": 0.0}),
    "lv2_clipart_back": dict(program7, **{"Input Gain": -0.1}),
    "lv2_legacy_hard": {"Input Gain": 6.0, "Hard Clip": 1.0},
    "lv2_legacy_rippler": {"Input Gain": 6.0, "Stage 1: Oversampling Factor": 8.0, "Stage 1: Filter Order": 0.0,
                           "Stage 2: Oversampling Factor": 8.0, "Stage 2: Filter Order": 16.0,
                           "Output Gain": -2.0},
}
def values(log, when):
    seen = {}
    path = os.path.join(work, "logs", log)
    if not os.path.exists(path): return seen
    for line in open(path, errors="replace"):
        parts = line.rstrip("\n").split(" ", 3)
        if len(parts) == 4 and parts[0] == "VALUES" and parts[2] == when:
            seen[parts[1]] = dict((k.strip(), float(v)) for k, v in
                                  (kv.rsplit("=", 1) for kv in parts[3].split("; ")))
    return seen
for log, when in (("create.log", "live"), ("verify.log", "reopened")):
    seen = values(log, when)
    for s, want in expect.items():
        got = seen.get(s)
        if got is None:
            say(False, f"{s}: no {when} values"); continue
        wrong = {k: got.get(k) for k, v in want.items() if got.get(k) is None or abs(got[k] - v) > 1e-3}
        say(not wrong, f"{s}: Ardour shows the expected values {when}" +
            ("" if not wrong else f" - wrong: {wrong}, expected {{{', '.join(f'{k}: {want[k]}' for k in wrong)}}}"))
EOF
)"
echo "$out"
passes=$((passes + $(grep -c '^PASS' <<<"$out")))
failures=$((failures + $(grep -c '^FAIL' <<<"$out")))

diag="$(grep -h '^kestrel: ' "$work"/logs/*.log | sort | uniq -c)"
if [ -n "$diag" ]; then fail "plug-in diagnostics in the logs:"; echo "$diag"; else pass "no 'kestrel: ' diagnostics"; fi
if grep -l -i -E 'segmentation fault|core dumped|SIGSEGV|terminate called' "$work"/logs/*.log; then
  fail "crash text in the logs above"
fi

echo "logs and audio: $work"
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
