#!/usr/bin/env python3
"""Renders a test signal through the built module with the crestline host tool
and compares every output sample, bit for bit, with a separate model of the
clipper written directly from its arithmetic (64-bit floats, 32-bit rounding
where the chain rounds). Both classes, several factory programs.

Usage: check_reference.py CRESTLINE_TOOL BUNDLE WORK_DIR
"""
import math
import os
import random
import struct
import subprocess
import sys

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def round_half_even(v):
    return float(round(v))  # Python's round is half-to-even

PI = 3.141592653589793
LN10_20 = struct.unpack('<d', struct.pack('<Q', 0x3FBD791C5F888822))[0]

class Butter:
    def __init__(self):
        self.order = 0; self.gain = 0.0
        self.c = [[0.0]*5 for _ in range(32)]; self.d = [[0.0, 0.0] for _ in range(32)]
    def configure(self, order, cutoff, fs):
        self.gain = 1.0
        order = max(0, min(64, order))
        if order != self.order:
            self.d = [[0.0, 0.0] for _ in range(32)]
        self.order = order
        if order == 0: return
        if cutoff >= 0.5 * fs:
            self.order = 0; return
        k = math.tan((cutoff * PI) / fs)
        k2 = k * k
        for i in range(order // 2):
            s = math.sin(((2 * i + 1) * PI) / (2 * order))
            t = (k + k) * s
            c = 1 / ((1 + t) + k2)
            d = k2 * c
            self.c[i] = [d, 2 * d, d, ((k2 - 1) * 2) * c, ((1 + k2) - t) * c]
        if order % 2:
            c = 1 / (1 + k); d = k * c
            self.c[order // 2] = [d, d, 0.0, (k - 1) * c, 0.0]
    def process(self, x):
        x = x * self.gain
        n = self.order // 2
        for i in range(n - 1, -1, -1):
            b0, b1, b2, a1, a2 = self.c[i]; h = self.d[i]
            y = b0 * x + h[0]
            h[0] = (b1 * x - a1 * y) + h[1]
            h[1] = b2 * x - a2 * y
            x = y
        if self.order % 2:
            b0, b1, b2, a1, a2 = self.c[n]; h = self.d[n]
            y = b0 * x + h[0]
            h[0] = x * b1 - a1 * y
            x = y
        m = abs(x)
        if m < 1e-30: return 0.0
        if m <= 10000: return x
        self.d = [[0.0, 0.0] for _ in range(32)]
        return 0.0

def clip(v):
    return 0.5 * (abs(1 + v) - abs(v - 1))

class Stage:  # the current class's stage
    def __init__(self):
        self.f = 0; self.m = 0; self.w = 0.0
        self.up = [Butter(), Butter()]; self.down = [Butter(), Butter()]
    def configure(self, f, m, w, rate):
        if (f, m, w) == (self.f, self.m, self.w): return
        self.f, self.m, self.w = f, m, w
        cutoff = max(((0.005 * w) * rate) / f, 1e-10)
        for ch in range(2):
            self.up[ch] = Butter(); self.down[ch] = Butter()
            self.up[ch].configure(m, cutoff, rate); self.down[ch].configure(m, cutoff, rate)
    def process(self, x, ch):
        U, D = self.up[ch], self.down[ch]
        b = U.process(x * self.f + 1e-34)
        r = D.process(clip(b) + 1e-34)
        for _ in range(1, self.f):
            e = U.process(-1e-34)
            D.process(clip(e) - 1e-34)
        return r

# (min, max, steps) per id and a program's plain values
TABLE = [(-6, 6, 0), (1, 16, 15), (0, 64, 64), (0, 100, 0), (1, 16, 15), (0, 64, 64), (0, 100, 0), (-6, 6, 0), (0, 1, 1)]
PROGRAMS = {
 'Default': [-0.1, 4, 6, 99.5, 1, 0, 99.8, 0, 0],
 'Bypass': [0, 1, 0, 99.5, 1, 0, 99.5, 0, 0],
 'Light': [0, 2, 4, 99.5, 1, 0, 99.5, 0, 0],
 'Normal': [0, 4, 8, 99.5, 1, 0, 99.5, 0, 0],
 'Even More': [0, 8, 16, 99.5, 8, 16, 99.8, 0, 0],
 'Rippler': [6, 8, 0, 99.9, 8, 16, 99.7, -2, 0],
 'Clip Art!': [6, 8, 16, 99.9, 1, 0, 99.7, 0, 0],
}

def normalize(plain, mn, mx, steps):
    if steps > 0:
        return min(1.0, max(0.0, (plain - mn) / steps))
    u = (plain - mn) / (mx - mn)
    return min(1.0, max(0.0, u))

def render(prog, rate, L, R):
    p = []
    for (mn, mx, st), plain in zip(TABLE, PROGRAMS[prog]):
        n = normalize(plain, mn, mx, st)
        v = f32(mn + n * (mx - mn))
        if st > 0: v = round_half_even(v)
        p.append(v)
    rate = f32(rate)
    s1, s2 = Stage(), Stage()
    s1.configure(int(p[1]), int(p[2]), p[3], rate)
    s2.configure(int(p[4]), int(p[5]), p[6], rate)
    ig = f32(math.exp(p[0] * LN10_20)); og = f32(math.exp(p[7] * LN10_20)); hc = p[8] > 0
    outL, outR = [], []
    for i in range(len(L)):
        for ch, src, dst in ((0, L, outL), (1, R, outR)):
            x = src[i]
            if not math.isfinite(x): x = 0.0
            x = x * ig
            a = s1.process(x, ch); b = s2.process(a, ch)
            y = clip(b) if hc else b
            o = f32(y * og)
            dst.append(math.copysign(0.0, o) if abs(o) < 2.0 ** -126 else o)  # no subnormals
    return outL, outR

def write_wav(path, rate, L, R):
    data = b''.join(struct.pack('<ff', l, r) for l, r in zip(L, R))
    hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 3, 2, rate, rate * 8, 8, 32) + b'data' + struct.pack('<I', len(data))
    open(path, 'wb').write(hdr + data)

def read_wav(path):
    b = open(path, 'rb').read()
    i = 12; rate = None; ch = None
    while i < len(b):
        cid = b[i:i+4]; sz = struct.unpack('<I', b[i+4:i+8])[0]
        if cid == b'fmt ':
            fmt, ch, rate = struct.unpack('<HHI', b[i+8:i+16])
        if cid == b'data':
            n = sz // 4
            vals = struct.unpack('<%df' % n, b[i+8:i+8+sz])
            return rate, vals[0::2], vals[1::2]
        i += 8 + sz + (sz & 1)


def rbj(f, q, fs):
    if not (fs > 0 and math.isfinite(fs) and f > 0 and math.isfinite(f) and f < 0.5 * fs):
        return [1.0, 0.0, 0.0, 0.0, 0.0]
    if not (q > 0) or math.isinf(q): q = 0.7071067811865476
    w = (6.283185307179586 * f) / fs
    cw = math.cos(w); al = math.sin(w) / (q + q); a0 = 1 + al
    return [(0.5 * (1 - cw)) / a0, (1 - cw) / a0, (0.5 * (1 - cw)) / a0, (-2 * cw) / a0, (1 - al) / a0]

class Legacy:
    def __init__(self):
        self.order = 0; self.c = [[0.0]*5 for _ in range(32)]; self.d = [[0.0, 0.0] for _ in range(32)]
    def configure(self, order, cutoff, fs):
        self.order = order
        for i in range(order // 2):
            s = math.sin(((2 * i + 1) * PI) / (2 * order))
            self.c[i] = rbj(cutoff, 1 / (s + s), fs)
        if order % 2:
            g = math.tan((cutoff * PI) / fs); a = 1 / (1 + g)
            self.c[order // 2] = [g * a, g * a, 0.0, (g - 1) * a, 0.0]
    def process(self, x):
        n = self.order // 2
        for i in range(n - 1, -1, -1):
            b0, b1, b2, a1, a2 = self.c[i]; h = self.d[i]
            y = b0 * x + h[0]; h[0] = (b1 * x - a1 * y) + h[1]; h[1] = b2 * x - a2 * y; x = y
        if self.order % 2:
            b0, b1, b2, a1, a2 = self.c[n]; h = self.d[n]
            y = b0 * x + h[0]; h[0] = x * b1 - a1 * y; x = y
        return x

class LStage(Stage):  # the legacy class's stage
    def __init__(self):
        super().__init__(); self.up = [Legacy(), Legacy()]; self.down = [Legacy(), Legacy()]
    def configure(self, f, m, w, rate):
        if (f, m, w) == (self.f, self.m, self.w): return
        self.f, self.m, self.w = f, m, w
        cutoff = max(((0.005 * w) * rate) / f, 1e-10)
        cutoff = min(cutoff, 21758.072270093013)
        for ch in range(2):
            self.up[ch].configure(m, cutoff, 44100); self.down[ch].configure(m, cutoff, 44100)


def render_class(prog, rate, L, R, legacy):
    global Stage
    saved = Stage
    if legacy:
        Stage = LStage
    try:
        return render(prog, rate, L, R)
    finally:
        Stage = saved


def main():
    tool, bundle, work = sys.argv[1:4]
    random.seed(7)
    n = 3000
    L = [f32(random.gauss(0, 0.5) * (3 if (i // 700) % 2 else 1)) for i in range(n)]
    R = [f32(math.sin(i * 0.05) * 1.5) for i in range(n)]
    L[100] = float('nan')
    R[200] = float('inf')
    src = os.path.join(work, 'reference-in.wav')
    write_wav(src, 44100, L, R)
    failures = 0
    for legacy in (False, True):
        for prog in PROGRAMS:
            out = os.path.join(work, 'reference-out.wav')
            subprocess.run([tool, 'render', bundle, '--in', src, '--out', out, '--class',
                            '1' if legacy else '0', '--program', prog, '--block', '300'],
                           check=True, stdout=subprocess.DEVNULL)
            rate, IL, IR = read_wav(src)
            _, OL, OR = read_wav(out)
            EL, ER = render_class(prog, rate, IL, IR, legacy)
            got = list(OL) + list(OR)
            want = EL + ER
            bad = sum(1 for a, b in zip(want, got) if struct.pack('<f', a) != struct.pack('<f', b))
            name = ('Crestline (2008)' if legacy else 'Crestline') + ' / ' + prog
            print('%-34s %d of %d samples differ' % (name, bad, len(want)))
            if bad or len(got) != len(want):
                failures += 1
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
