#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the program.
# Arguments are handed on: a sound file to open, e.g. scripts/run.sh examples/kick.ktu
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
# Only the program: the tests and benchmarks need the CI toolchain, which test.sh installs.
cmake --preset release -DKETTRIK_BUILD_TESTS=OFF -DKETTRIK_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build --preset release
exec build/release/app/kettrik-orvalene "$@"
