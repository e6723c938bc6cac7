#!/usr/bin/env bash
# Builds the benchmarks (Release, in a build folder of their own, so that no other script's
# configuration gets in the way) and runs each; extra arguments go to every benchmark program.
# Each prints its figures beside its baselines, and the time ratios (figure time / baseline
# time, lower is better) are gathered into one table at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=ON -DMORVANE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(cd bench && ls bench_*.cpp | sed "s/\.cpp$//")
ratios=$(mktemp)
out=$(mktemp)
trap 'rm -f "$ratios" "$out"' EXIT
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  if ! "$b" "$@" | tee "$out"; then
    echo "$name failed"; status=1
  fi
  grep '^RATIO ' "$out" | sed "s/^RATIO /$name /" >>"$ratios" || true
done
echo
echo "time ratios (figure time / baseline time; lower is better)"
printf '%-22s %-64s %8s\n' "benchmark" "figure / baseline" "ratio"
while read -r bench rest; do
  ratio=${rest##* }
  printf '%-22s %-64s %8s\n' "$bench" "${rest% *}" "$ratio"
done <"$ratios"
exit $status
