#!/usr/bin/env bash
# Fresh machine to running show: install what is missing, build, start bbstro.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBBSTRO_BENCH=OFF
cmake --build build --target bbstro bbstro-capture
exec ./build/bbstro
