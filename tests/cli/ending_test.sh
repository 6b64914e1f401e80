#!/usr/bin/env bash
# The windowed program as a desktop session ends it: SIGTERM at log-out, SIGINT from the
# terminal, SIGHUP when the terminal closes. Each must end it at once, with status 0 and
# without a question, and leave no temporary folder behind; a start must also sweep away the
# folder that a killed instance left. Needs KETTRIK_ORVALENE (the program) from the
# environment; runs on Qt's offscreen platform with a home of its own.
set -u
program=${KETTRIK_ORVALENE:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    failed=$((failed + 1))
    echo "FAIL: $*" >&2
}

# Waits up to 30 s for a command to succeed.
wait_for() {
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A pid that ran and has ended.
sh -c 'exit 0' &
dead_pid=$!
wait "$dead_pid"

own_folder() { # the folder of the running instance, other than the planted one
    find "$runtime" -maxdepth 1 -name 'kettrik-orvalene-*' ! -name '*0badf00d' | grep -q .
}
stale_gone() { [ ! -e "$runtime/kettrik-orvalene-0badf00d" ]; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

# The last run is under a file-size limit, where the start's own writes fail: that must not
# kill the program (SIGXFSZ) before the signal comes.
for run in TERM INT HUP TERM-limited; do
    signal=${run%-limited}
    limit=unlimited
    [ "$run" = "$signal" ] || limit=0
    home="$work/$run"
    runtime="$home/run"
    mkdir -p "$runtime" "$home/config/kettrik-orvalene"
    chmod 700 "$runtime"
    # No news from the network.
    printf '[Kettrik]\nNewsUrl=\n' >"$home/config/kettrik-orvalene/kettrik-orvalene.ini"
    # What an instance that was killed leaves behind.
    stale="$runtime/kettrik-orvalene-0badf00d"
    mkdir -m 700 "$stale"
    echo "$dead_pid 4242" >"$stale/instance"
    head -c 1000 /dev/zero >"$stale/0000abcd.wav"

    (
        ulimit -f "$limit"
        exec env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
            XDG_RUNTIME_DIR="$runtime" XDG_DATA_DIRS="$home/system:/usr/share" \
            QT_QPA_PLATFORM=offscreen KETTRIK_AUDIO_DEVICE=null \
            "$program" "$work/missing.ktu" >"$home/output.log" 2>&1
    ) &
    pid=$!
    wait_for own_folder || fail "$run: the program made no temporary folder"
    wait_for stale_gone || fail "$run: the killed instance's folder was not swept"
    kill -s "$signal" "$pid"
    if ! wait_for ended; then
        fail "$run: the program did not end"
        kill -s KILL "$pid"
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "$run: exit status $status"
    left=$(find "$runtime" -mindepth 1)
    [ -z "$left" ] || fail "$run: left behind: $left"
    if [ "$failed" -ne 0 ]; then
        cat "$home/output.log" >&2
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "$failed check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
