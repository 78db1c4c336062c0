#!/usr/bin/env python3
"""Runs the engine benchmarks and prints the README's performance tables.

Usage: scripts/perf-tables.py [BUILD_DIR] [--cpu N] [--cpus LIST] [--repetitions R]

Both programs run pinned to one core N (taskset) with R repetitions, the
eight-instance case on the cores LIST (eight of them); every figure is the
median. The audio-routine benchmark (crestline_bench) gives the
scalar reference beside the fast engine; the module benchmark
(crestline_module_bench) gives the same settings through the built module's
process call. Markdown goes to standard output.
"""

import argparse
import json
import re
import subprocess
import sys
from pathlib import Path

RATE = 48000.0


def run(binary, cpu, repetitions, pattern):
    cmd = [
        "taskset", "-c", str(cpu), str(binary),
        f"--benchmark_filter={pattern}",
        f"--benchmark_repetitions={repetitions}",
        "--benchmark_report_aggregates_only=true",
        "--benchmark_format=json",
    ]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    rows = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            rows[b["run_name"]] = b
    return rows


def args_of(name):
    return {k: int(v) for k, v in re.findall(r"(\w+):(\d+)", name)}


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
    return f"{model}{family} ({isa}, widest kernel used)"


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
    routine = run(bench / "crestline_bench", a.cpu, a.repetitions, "processNoise|blockSize")
    module = run(bench / "crestline_module_bench", a.cpu, a.repetitions, "moduleProcess")
    threads = run(bench / "crestline_module_bench", a.cpus, a.repetitions, "moduleInstances")

    # Program names and section updates per frame come from the audio-routine
    # benchmark's labels and counters.
    names, scalar, fast, rate = {}, {}, {}, {}
    for name, b in routine.items():
        if not name.startswith("processNoise/"):
            continue
        g = args_of(name)
        key = (g["program"], g["legacy"])
        names[g["program"]] = b["label"].rsplit(" ", 1)[0]
        if g["scalar"]:
            scalar[key] = us(b)
        else:
            fast[key] = us(b)
            rate[key] = b["upd/ns"] * us(b)  # updates per call, in thousands
    lengths = {}
    for name, b in module.items():
        g = args_of(name)
        lengths[(g["program"], g["class"], g["block"], "module")] = us(b)
    for name, b in routine.items():
        if name.startswith("blockSize/"):
            g = args_of(name)
            lengths[(g["program"], g["legacy"], g["block"], "audio routine")] = us(b)

    print(f"CPU: {cpu_model()}; one core (taskset -c {a.cpu}), medians of {a.repetitions} "
          "repetitions, 48 kHz stereo noise, 512-frame calls.\n")
    print("| Program | Class | Scalar µs/call | Fast µs/call (audio routine) | Ratio | "
          "Fast µs/call (module) | Real-time factor (module) | Section updates/ns (module) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for legacy in (0, 1):
        for p in sorted(names):
            key = (p, legacy)
            m = lengths.get((p, legacy, 512, "module"))
            if key not in fast or m is None:
                continue
            rtf = 512 / RATE / (m * 1e-6)
            print(f"| {names[p]} | {'legacy' if legacy else 'current'} | {scalar[key]:.1f} | "
                  f"{fast[key]:.1f} | {scalar[key] / fast[key]:.1f}× | {m:.1f} | {rtf:.0f}× | "
                  f"{rate[key] / m:.2f} |")

    print("\n| Settings | Class | Call | 1 frame µs | 32 frames µs/frame | 512 frames µs/frame | "
          "1 vs 512 | 32 vs 512 |")
    print("|---|---|---|---:|---:|---:|---:|---:|")
    for legacy in (0, 1):
        for p in sorted({k[0] for k in lengths}):
            for via in ("audio routine", "module"):
                t = [lengths.get((p, legacy, n, via)) for n in (1, 32, 512)]
                if None in t:
                    continue
                per = [t[0], t[1] / 32, t[2] / 512]
                print(f"| {names.get(p, p)} | {'legacy' if legacy else 'current'} | {via} | "
                      f"{per[0]:.3f} | {per[1]:.4f} | {per[2]:.4f} | {per[0] / per[2]:.2f}× | "
                      f"{per[1] / per[2]:.2f}× |")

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
