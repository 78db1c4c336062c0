#!/usr/bin/env python3
"""Runs the engine benchmarks and prints the README's performance tables.

Usage: scripts/perf-tables.py [BUILD_DIR] [--cpu N] [--cpus LIST] [--repetitions R]

Both programs run pinned to one core N (taskset) with R repetitions, the
eight-instance case on the cores LIST (eight of them); every figure is the
median (the paths' repetitions take turns). The audio-routine benchmark (crestline_bench) gives the
scalar reference beside the fast engine and the machine's multiply
throughput; the module benchmark (crestline_module_bench) gives the same
settings through the built module's process call. On a machine with
AVX-512 both run twice, the second time with KESTREL_MAX_ISA=avx2, so the
tables show the two paths side by side, each with its fraction of the
multiply bound at its vector width (five multiplies per section update).
Markdown goes to standard output.
"""

import argparse
import json
import os
import re
import subprocess
import sys
from pathlib import Path

RATE = 48000.0


def run_once(binary, cpu, pattern, isa):
    env = dict(os.environ)
    if isa:
        env["KESTREL_MAX_ISA"] = isa
    cmd = [
        "taskset", "-c", str(cpu), str(binary),
        f"--benchmark_filter={pattern}",
        "--benchmark_format=json",
    ]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    return {b["run_name"]: b for b in json.loads(out)["benchmarks"]
            if b.get("run_type") == "iteration"}


def run(binary, cpu, repetitions, pattern, isas=(None,)):
    """The median of each benchmark's repetitions, for each instruction-set cap.

    The paths' repetitions take turns (one run of each, then the next), so
    that the machine's other work weighs on all of them alike."""
    runs = {isa: [] for isa in isas}
    for _ in range(repetitions):
        for isa in isas:
            runs[isa].append(run_once(binary, cpu, pattern, isa))
    result = {}
    for isa, reps in runs.items():
        rows = {}
        for name in reps[0]:
            values = sorted((r[name] for r in reps if name in r), key=lambda b: b["cpu_time"])
            rows[name] = values[len(values) // 2]
        result[isa] = rows
    return result


def args_of_width(name):
    return int(re.search(r"multiplyThroughput/(\d+)", name).group(1))


def args_of(name):
    return {k: int(v) for k, v in re.findall(r"(\w+):(\d+)", name)}


def cpu_flags():
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        key, _, value = line.partition(":")
        if key.strip() == "flags":
            return set(value.split())
    return set()


def cpu_model():
    model, flags, ids = "unknown CPU", set(), {}
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        key, _, value = line.partition(":")
        if key.strip() == "model name" and model == "unknown CPU":
            model = value.strip()
        if key.strip() in ("cpu family", "model") and key.strip() not in ids:
            ids[key.strip()] = value.strip()
        if key.strip() == "flags" and not flags:
            flags = set(value.split())
    isa = "AVX-512" if "avx512f" in flags else "AVX2" if "avx2" in flags else "SSE2"
    family = f", family {ids.get('cpu family', '?')} model {ids.get('model', '?')}"
    return f"{model}{family} ({isa})"


def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build")
    ap.add_argument("--cpu", type=int, default=1)
    ap.add_argument("--cpus", default="1-8")
    ap.add_argument("--repetitions", type=int, default=5)
    a = ap.parse_args()
    bench = Path(a.build) / "bench" / "crestline"
    flags = cpu_flags()
    wide = {"avx512f", "avx512dq", "avx512vl"} <= flags
    # The paths measured: the widest, and AVX2 beside it where there is a wider one.
    paths = [("AVX-512", None, 512), ("AVX2", "avx2", 256)] if wide else [("AVX2", None, 256)]
    isas = [isa for _, isa, _ in paths]
    routine_by = run(bench / "crestline_bench", a.cpu, a.repetitions,
                     "processNoise|blockSize|multiplyThroughput", isas)
    module_by = run(bench / "crestline_module_bench", a.cpu, a.repetitions, "moduleProcess", isas)
    routine = {name: routine_by[isa] for name, isa, _ in paths}
    module = {name: module_by[isa] for name, isa, _ in paths}
    threads = run(bench / "crestline_module_bench", a.cpus, a.repetitions, "moduleInstances")[None]

    # Multiplies per ns by vector width: the best of the runs (a run can only
    # be slowed by the machine's other work).
    mul = {}
    for name, _, _ in paths:
        for n, b in routine[name].items():
            if n.startswith("multiplyThroughput/"):
                w = args_of_width(n)
                mul[w] = max(mul.get(w, 0), b["mul/ns"])
    # Program names and section updates per call come from the audio-routine
    # benchmark's labels and counters.
    names, scalar, updates = {}, {}, {}
    fast = {name: {} for name, _, _ in paths}
    lengths = {}
    for name, _, _ in paths:
        for n, b in routine[name].items():
            g = args_of(n)
            if n.startswith("processNoise/"):
                key = (g["program"], g["legacy"])
                names[g["program"]] = b["label"].split(" fast")[0].split(" scalar")[0]
                if g["scalar"]:
                    scalar[key] = us(b)
                else:
                    fast[name][key] = us(b)
                    updates[key] = b["upd/ns"] * us(b) * 1e3  # per call
            elif n.startswith("blockSize/"):
                lengths[(name, g["program"], g["legacy"], g["block"], "audio routine")] = us(b)
        for n, b in module[name].items():
            g = args_of(n)
            lengths[(name, g["program"], g["class"], g["block"], "module")] = us(b)

    def bound(key, t, width):
        # Fraction of the multiply bound: five multiplies per update.
        return updates[key] * 5 / (t * 1e3) / mul[width]

    print(f"CPU: {cpu_model()}; one core (taskset -c {a.cpu}), medians of {a.repetitions} "
          "repetitions, 48 kHz stereo noise, 512-frame calls. Multiply throughput (independent "
          "vector multiplies): " + ", ".join(f"{mul[w]:.1f} doubles/ns at {w} bits"
                                             for w in sorted(mul)) + ".\n")
    cols = " | ".join(f"{p} µs/call (routine) | {p} µs/call (module) | {p} real-time (module) | "
                      f"{p} of {w}-bit bound" for p, _, w in paths)
    print(f"| Program | Class | Scalar µs/call | {cols} |" +
          (" AVX-512 vs AVX2 (module) |" if wide else ""))
    print("|---|---|---:|" + "---:|" * (4 * len(paths)) + ("---:|" if wide else ""))
    for legacy in (0, 1):
        for p in sorted(names):
            key = (p, legacy)
            row = [names[p], "legacy" if legacy else "current", f"{scalar.get(key, 0):.1f}"]
            mods = []
            for name, _, w in paths:
                m = lengths.get((name, p, legacy, 512, "module"))
                if key not in fast[name] or m is None:
                    break
                mods.append(m)
                row += [f"{fast[name][key]:.1f}", f"{m:.1f}", f"{512 / RATE / (m * 1e-6):.0f}×",
                        f"{bound(key, m, w) * 100:.0f} %"]
            if len(mods) != len(paths):
                continue
            if wide:
                row.append(f"{mods[1] / mods[0]:.2f}×")
            print("| " + " | ".join(row) + " |")

    print("\n| Settings | Class | Call | Path | 1 frame µs | 32 frames µs/frame | "
          "512 frames µs/frame | 1 vs 512 | 32 vs 512 |")
    print("|---|---|---|---|---:|---:|---:|---:|---:|")
    for legacy in (0, 1):
        for p in sorted({k[1] for k in lengths}):
            for via in ("audio routine", "module"):
                for name, _, _ in paths:
                    t = [lengths.get((name, p, legacy, n, via)) for n in (1, 32, 512)]
                    if None in t:
                        continue
                    per = [t[0], t[1] / 32, t[2] / 512]
                    print(f"| {names.get(p, p)} | {'legacy' if legacy else 'current'} | {via} | "
                          f"{name} | {per[0]:.3f} | {per[1]:.4f} | {per[2]:.4f} | "
                          f"{per[0] / per[2]:.2f}× | {per[1] / per[2]:.2f}× |")

    one = [b for n, b in threads.items() if n.endswith("threads:1")]
    eight = [b for n, b in threads.items() if n.endswith("threads:8")]
    if one and eight:
        r1, r8 = one[0]["thread_rtf"], eight[0]["thread_rtf"]
        print(f"\nEight instances on eight threads (\"Even More\", module, each thread's own CPU "
              f"time): {r8:.1f}× real time each against {r1:.1f}× alone "
              f"({(r1 / r8 - 1) * 100:+.1f} % time per instance).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
