#!/usr/bin/env bash
# clang-tidy for the build (CMAKE_CXX_CLANG_TIDY), on the program's own sources only: what moc,
# rcc and CMake generate into the build tree is left alone, and so are the tests, benchmarks
# and fuzz targets, which would double the time CI spends on it. CMake calls this with the
# checker's options, the source file, "--" and the compile command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

args=("$@")
source=""
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[i]}" = "--" ]; then
        source=${args[i - 1]}
        break
    fi
done
source=$(realpath -m "$source")
case "$source" in
    *_autogen/* | */qrc_*) exit 0 ;;
    "$root"/app/* | "$root"/editors/* | "$root"/engine/* | "$root"/integration/* | \
        "$root"/model/* | "$root"/news/* | "$root"/platform/* | "$root"/plugin/* | \
        "$root"/registrar/* | "$root"/resources/* | "$root"/tools/*)
        exec clang-tidy --quiet "$@"
        ;;
    *) exit 0 ;;
esac
