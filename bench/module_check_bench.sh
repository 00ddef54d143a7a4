#!/usr/bin/env bash
# The one module check's time and peak memory on the worst inputs we know:
# bench/module_check_bench.sh BUILD_DIR. Each input is checked in a process
# of its own (bench/module_check_bench), so its peak resident memory is the
# check's; the slowest and the largest are printed last.
#   - modules that keep the player busiest for the checked minute: a DOSBox
#     capture of 1 ms waits (60,000 updates), one of 32,000 writes in one
#     update, an IMF and a raw capture at 1 kHz, all 65,535 bytes;
#   - 65,535 random bytes with each extension, and our seeds' headers
#     followed by random bytes (a fixed seed: the same bytes every run);
#   - the inputs fuzzing found to crash, spin or allocate past 64 MB
#     (tests/fuzz/corpus/*/found-*).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
tool=$build/bench/module_check_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" --kinds >"$work/kinds"
python3 - "$work" <<'PY'
import os, random, struct, sys
out = sys.argv[1]
def put(name, data):
    open(os.path.join(out, name), 'wb').write(data)
def dro1(data):
    return b'DBRAWOPL' + struct.pack('<IIII', 0x10000, 60000, len(data), 0) + data
put('ms-waits.dro', dro1(b'\x00\x00' * ((65535 - 24) // 2)))
put('one-update.dro', dro1(b'\x20\x01' * ((65535 - 24) // 2)))
imf = b''.join(struct.pack('<BBH', 0x20, 1, 1) for _ in range((65535 - 6) // 4))
put('ticks.imf', struct.pack('<H', len(imf)) + imf + b'\x1a\0\0')
put('ticks.raw', b'RAWADATA' + struct.pack('<H', 1194) + b'\x01\x00' * ((65535 - 12) // 2) + b'\xff\xff')
rng = random.Random(1)
for ext in open(os.path.join(out, 'kinds')).read().split():
    put('random.' + ext, bytes(rng.getrandbits(8) for _ in range(65535)))
    seeds = f'tests/fuzz/corpus/module_{ext}_fuzz'
    if os.path.isdir(seeds):
        for name in os.listdir(seeds):
            head = open(os.path.join(seeds, name), 'rb').read()[:32]
            put(f'{name}-random-tail.{ext}', head + bytes(rng.getrandbits(8) for _ in range(65535 - len(head))))
# What fuzzing found to crash, spin or allocate past 64 MB in AdPlug.
for folder in os.listdir('tests/fuzz/corpus'):
    if not folder.startswith('module_') or folder == 'module_guard_fuzz':
        continue
    ext = folder[len('module_'):-len('_fuzz')]
    for name in os.listdir(os.path.join('tests/fuzz/corpus', folder)):
        if name.startswith('found-'):
            put(f'{name}.{ext}', open(os.path.join('tests/fuzz/corpus', folder, name), 'rb').read())
PY

for input in "$work"/*.*; do
  "$tool" "$input"
done | sed "s#$work/##" | tee "$work/results"
echo "slowest: $(sort -t: -k2 -g <(sed -E 's/^.*: ([0-9.]+) ms, peak ([0-9]+) KB.*$/\1 ms \2 KB &/' "$work/results") | tail -1 | cut -c1-160)"
echo "largest: $(sed -E 's/^.*: ([0-9.]+) ms, peak ([0-9]+) KB.*$/\2 KB \1 ms &/' "$work/results" | sort -g | tail -1 | cut -c1-160)"
