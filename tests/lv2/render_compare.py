#!/usr/bin/env python3
"""Renders one test signal through both plug-in formats and compares every
output sample bit for bit: lv2apply (lilv-utils) runs the LV2 bundle with each
factory preset's port values as control values (read from the bundle's
presets.ttl, as an LV2 host reads them), and `crestline render` runs the VST3
module with the same program selected. Both classes, every program, and a few
settings of no program (given as plain values to both).

Usage: render_compare.py CRESTLINE_TOOL VST3_BUNDLE LV2_BUNDLE WORK_DIR
"""
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'reference'))
from check_reference import read_wav, write_wav  # noqa: E402

CLASSES = [(0, 'http://tessel-audio.org/plugins/crestline'),
           (1, 'http://tessel-audio.org/plugins/crestline-2008')]
# Settings of no factory program: symbol -> plain value (parameter ids in
# port order, for the VST3 side).
SYMBOLS = ['input_gain', 'stage1_factor', 'stage1_order', 'stage1_bandwidth', 'stage2_factor',
           'stage2_order', 'stage2_bandwidth', 'output_gain', 'hard_clip']
EXTRA = {
    'heavy': {'input_gain': 4.7, 'stage1_factor': 16, 'stage1_order': 64, 'stage1_bandwidth': 80.3,
              'stage2_factor': 16, 'stage2_order': 63, 'stage2_bandwidth': 12.34,
              'output_gain': -5.9, 'hard_clip': 1},
    'odd': {'input_gain': 1.0 / 3, 'stage1_factor': 3, 'stage1_order': 7, 'stage1_bandwidth': 33.3,
            'stage2_factor': 5, 'stage2_order': 1, 'stage2_bandwidth': 99.99,
            'output_gain': 0.1, 'hard_clip': 0},
}


def presets(path):
    """{plugin URI: [(label, {symbol: value text})]} in file order."""
    text = open(path).read()
    out = {}
    for block in text.split('\n\n'):
        m = re.search(r'lv2:appliesTo <([^>]+)> ;\s*rdfs:label "((?:[^"\\]|\\.)*)"', block)
        if not m:
            continue
        values = dict(re.findall(r'lv2:symbol "([^"]+)" ;\s*pset:value (\S+)', block))
        out.setdefault(m.group(1), []).append((m.group(2), values))
    return out


def signal(n):
    random.seed(19)
    left, right = [], []
    for i in range(n):
        env = 2.5 * i / n  # from silence to 8 dB over full scale
        t = i / 48000.0
        left.append(env * math.sin(2 * math.pi * 997 * t) + 0.05 * random.uniform(-1, 1))
        right.append(env * math.sin(2 * math.pi * 3001 * t + 1) + 0.05 * random.uniform(-1, 1))
    return left, right


def bits(samples):
    return struct.pack('<%df' % len(samples), *samples)


def main():
    tool, vst3, lv2, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    lv2path = tempfile.mkdtemp(dir=work)
    os.symlink(os.path.abspath(lv2), os.path.join(lv2path, 'Crestline.lv2'))
    env = dict(os.environ, LV2_PATH=lv2path + ':/usr/lib/lv2')
    src = os.path.join(work, 'in.wav')
    write_wav(src, 48000, *signal(12000))
    table = presets(os.path.join(lv2, 'presets.ttl'))
    failures = 0
    cases = 0
    for index, uri in CLASSES:
        runs = [(label, values, ['--program', label]) for label, values in table.get(uri, [])]
        if len(runs) != 9:
            print(f'FAIL {uri}: {len(runs)} presets in presets.ttl, expected 9')
            failures += 1
        for name, setting in EXTRA.items():
            params = [a for sid, sym in enumerate(SYMBOLS) for a in ('--param', f'{sid}={setting[sym]}')]
            runs.append((name, {s: repr(float(v)) for s, v in setting.items()}, params))
        for label, values, vst3_args in runs:
            slug = re.sub(r'[^a-z0-9]+', '-', label.lower()).strip('-')
            a = os.path.join(work, f'lv2-{index}-{slug}.wav')
            b = os.path.join(work, f'vst3-{index}-{slug}.wav')
            controls = [x for sym, v in values.items() for x in ('-c', sym, v)]
            r1 = subprocess.run(['lv2apply', '-i', src, '-o', a] + controls + [uri], env=env,
                                capture_output=True, text=True)
            r2 = subprocess.run([tool, 'render', vst3, '--in', src, '--out', b, '--class', str(index)]
                                + vst3_args, capture_output=True, text=True)
            cases += 1
            if r1.returncode != 0 or r2.returncode != 0:
                print(f'FAIL {uri} {label}: lv2apply {r1.returncode} {r1.stderr.strip()[-300:]} / '
                      f'render {r2.returncode} {r2.stderr.strip()[-300:]}')
                failures += 1
                continue
            _, al, ar = read_wav(a)
            _, bl, br = read_wav(b)
            same = len(al) == len(bl) == 12000 and bits(al) == bits(bl) and bits(ar) == bits(br)
            if same:
                print(f'PASS {uri} {label}: 2 x {len(al)} samples bit-identical')
                continue
            failures += 1
            first = next((i for i in range(min(len(al), len(bl)))
                          if bits([al[i], ar[i]]) != bits([bl[i], br[i]])), None)
            print(f'FAIL {uri} {label}: lengths {len(al)}/{len(bl)}, first difference at frame {first}'
                  + (f' ({al[first]!r}, {ar[first]!r} against {bl[first]!r}, {br[first]!r})'
                     if first is not None else ''))
    print(f'{cases} renders compared, {failures} failed')
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
