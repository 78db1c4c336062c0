#!/usr/bin/env python3
"""Print per-channel statistics of a WAV file (PCM 16/24/32 or IEEE float 32/64).

Usage: wavstat.py FILE [FILE...]   -> one JSON object per file on stdout.
Pure standard library, so it runs on a bare machine.
"""
import array
import json
import math
import struct
import sys


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a RIFF/WAVE file")
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, ch, rate, _, _, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: real tag is the first field of the GUID
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, ch, rate, bits)
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise ValueError(f"{path}: missing fmt or data chunk")
    tag, ch, rate, bits = fmt
    if tag == 3 and bits == 32:
        s = array.array("f"); s.frombytes(frames)
    elif tag == 3 and bits == 64:
        s = array.array("d"); s.frombytes(frames)
    elif tag == 1 and bits == 16:
        a = array.array("h"); a.frombytes(frames); s = [v / 32768.0 for v in a]
    elif tag == 1 and bits == 32:
        a = array.array("i"); a.frombytes(frames); s = [v / 2147483648.0 for v in a]
    elif tag == 1 and bits == 24:
        n = len(frames) // 3
        s = []
        for i in range(n):
            v = frames[3 * i] | (frames[3 * i + 1] << 8) | (frames[3 * i + 2] << 16)
            if v & 0x800000:
                v -= 1 << 24
            s.append(v / 8388608.0)
    else:
        raise ValueError(f"{path}: unsupported format tag {tag} bits {bits}")
    chans = [list(s[c::ch]) for c in range(ch)]
    return rate, bits, tag, chans


def stats(path):
    rate, bits, tag, chans = read_wav(path)
    out = {"file": path, "rate": rate, "bits": bits, "float": tag == 3,
           "frames": len(chans[0]) if chans else 0, "channels": []}
    for x in chans:
        bad = sum(1 for v in x if math.isnan(v) or math.isinf(v))
        fin = [v for v in x if not (math.isnan(v) or math.isinf(v))]
        peak = max((abs(v) for v in fin), default=0.0)
        rms = math.sqrt(sum(v * v for v in fin) / len(fin)) if fin else 0.0
        near = sum(1 for v in fin if peak > 0 and abs(v) >= 0.995 * peak)
        over = sum(1 for v in fin if abs(v) > 1.0)
        out["channels"].append({
            "peak": round(peak, 6),
            "rms": round(rms, 6),
            # crest factor: a pure sine is 1.414, a hard-clipped one tends toward 1.0
            "crest": round(peak / rms, 4) if rms > 0 else None,
            "nonfinite": bad,
            "over_full_scale": over,
            "at_peak_fraction": round(near / len(fin), 4) if fin else 0.0,
        })
    return out


if __name__ == "__main__":
    for p in sys.argv[1:]:
        print(json.dumps(stats(p)))
