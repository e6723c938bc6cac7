#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each for SECONDS (default 60),
# starting from its checked-in corpus. Exits non-zero when a target finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds="${1:-60}"
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_SANITIZE=fuzz -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(cd fuzz && ls fuzz_*.cpp | sed "s/\.cpp$//")
status=0
for src in fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  corpus="fuzz/corpus/$name"
  work="$build/corpus/$name"
  mkdir -p "$work" "$corpus"
  echo "== $name (${seconds}s)"
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -artifact_prefix="$build/$name-" "$work" "$corpus" \
      > "$build/$name.log" 2>&1; then
    echo "$name found a failure:"; tail -n 40 "$build/$name.log"; status=1
  fi
done
exit $status
