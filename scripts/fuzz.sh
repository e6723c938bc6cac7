#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer and runs each, one after the other, for
# SECONDS (default 60) per target, so the whole run takes about the number of targets times
# SECONDS after the build. Each starts from its checked-in corpus (fuzz/corpus/<target>, only
# read); what the fuzzer adds, its crashes and its slow inputs go under build/fuzz. Exits
# non-zero when a target crashes, exceeds a limit or reports an input slower than 1 s (named).
# Targets named after SECONDS (fuzz_image ...) are the only ones run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds="${1:-60}"
shift || true
build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORVANE_SANITIZE=fuzz -DMORVANE_FUZZ=ON -DMORVANE_TESTS=OFF >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed "s/\.cpp$//")
[ $# -gt 0 ] && targets="$*"
cmake --build "$build" -j "$(nproc)" --target $targets
count=$(echo "$targets" | wc -w)
echo "fuzzing $count targets for ${seconds}s each (about $((count * seconds))s)"
status=0
for name in $targets; do
  corpus="fuzz/corpus/$name"
  work="$build/corpus/$name"
  artifacts="$build/artifacts/$name/"
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  echo "== $name (${seconds}s)"
  # The first folder is the one libFuzzer writes to; the checked-in corpus is only read.
  if ! "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -report_slow_units=1 \
      -artifact_prefix="$artifacts" "$work" "${seeds[@]}" >"$build/$name.log" 2>&1; then
    echo "$name found a failure:"; tail -n 40 "$build/$name.log"; status=1
  fi
  for slow in "$artifacts"slow-unit-*; do
    [ -e "$slow" ] || continue
    echo "$name: a slow input ($(grep -m1 -o 'Slowest unit: [0-9]* s' "$build/$name.log" || echo 'over 1 s')): $slow"
    status=1
  done
done
exit $status
