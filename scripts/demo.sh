#!/usr/bin/env bash
# Installs what is missing, builds Release and runs the player on the demo content: the runtime
# boots from its first scene through the start and login screens, the version check, the
# resource update and the language switch to the Lua client's Main, then prints a summary.
# The demo content and the run folder (app package copy, persistent storage) live under
# build/demo; a second run finds everything downloaded already. Extra arguments go to the
# player (see morvane-player --help). Exit status is the player's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target morvane-player
exec "$build/app/morvane-player" --content build/demo/content --run build/demo/run "$@"
