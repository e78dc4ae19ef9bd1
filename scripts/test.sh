#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then one under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  ninja -C "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

echo "== build and tests"
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build and tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUOREL_SANITIZE=ON
if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzz targets (short runs)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOREL_FUZZ=ON -DQUOREL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  ninja -C build-fuzz -j "$jobs"
  for f in build-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $f"
    # The committed seeds start the run; a scratch copy takes what the run adds.
    name=$(basename "$f"); name=${name#fuzz_}
    corpus=()
    if [ -d "fuzz/corpus/$name" ]; then
      scratch=$(mktemp -d)
      cp -r "fuzz/corpus/$name/." "$scratch/"
      corpus=("$scratch")
    fi
    "$f" -max_total_time=12 -rss_limit_mb=2048 "${corpus[@]}" >/dev/null 2>"$f.log" || { tail -40 "$f.log"; exit 1; }
    [ ${#corpus[@]} -eq 0 ] || rm -rf "${corpus[0]}"
  done
fi
echo "== all tests passed"
