#!/usr/bin/env bash
# Builds QUOREL and starts it in run/, a working directory of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build quorel quorel_data
mkdir -p run
cd run
QUOREL_HOME="$PWD/../build/share/quorel" exec ../build/quorel "$@"
