#!/usr/bin/env python3
"""Compare two WAV files sample by sample after finding their best alignment.

Usage: wavcompare.py A.wav B.wav [MAX_LAG]
Prints one JSON object: the lag of B against A (B[n + lag] ~ A[n]), and per channel the
largest absolute difference after the first 0.2 s.
"""
import json
import sys

from wavstat import read_wav


def main():
    a_path, b_path = sys.argv[1], sys.argv[2]
    max_lag = int(sys.argv[3]) if len(sys.argv) > 3 else 256
    _, _, _, a = read_wav(a_path)
    _, _, _, b = read_wav(b_path)
    n = min(len(a[0]), len(b[0]))
    lo, hi = n // 4, n // 4 + 4800  # a 0.1 s window well inside both files
    best = None
    for lag in sorted(range(-max_lag, max_lag + 1), key=abs):  # ties go to the smallest shift
        if lo + lag < 0 or hi + lag > len(b[0]):
            continue
        err = sum(abs(a[0][i] - b[0][i + lag]) for i in range(lo, hi))
        if best is None or err < best[1]:
            best = (lag, err)
    lag = best[0]
    # Skip the first 0.2 s: Ardour's export starts with the region fade-in and a transport
    # declick that differ between a session with and without the plug-in, and the filters
    # need a while to forget that start.
    start, end = max(9600, -lag), min(n - 4096, len(b[0]) - lag)
    out = {"a": a_path, "b": b_path, "lag": lag, "channels": []}
    for ca, cb in zip(a, b):
        d = max(abs(ca[i] - cb[i + lag]) for i in range(start, end))
        out["channels"].append({"max_abs_diff": d})
    print(json.dumps(out))


if __name__ == "__main__":
    main()
