# What every session on the real program shares: the tools, a private home, an Xvfb display,
# the control map and the helpers that place the pointer where a person finds a control.
# Sourced by the session scripts; they start the program and set `app` to its pid.
#
# Needs KETTRIK_ORVALENE (the program) and CONTROL_MAP (tests/e2e/control_map.cpp).

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    [ -n "${sound:-}" ] && [ -s "$sound" ] && sed 's/^/sound file: /' "$sound" >&2
    exit 1
}

# A private home: settings, file associations and temporary files stay in here. The blank news
# address keeps start-up's news fetch at home.
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/kettrik-orvalene" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Kettrik]\nNewsUrl=\n' >"$XDG_CONFIG_HOME/kettrik-orvalene/kettrik-orvalene.ini"
export KETTRIK_AUDIO_DEVICE=null QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
unset WAYLAND_DISPLAY SESSION_MANAGER

# The X server picks a free display itself and names it on descriptor 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -1 "$work/display")"

"$CONTROL_MAP" >"$work/map" 2>"$work/map.log" || fail "control map: $(cat "$work/map.log")"
place() { # name -> "x y" on the screen
    local x y
    read -r x y < <(awk -v n="$1" '$1 == n { print $2, $3 }' "$work/map")
    [ -n "$x" ] || fail "no place for $1"
    echo "$((left + x)) $((top + y))"
}
settle() { sleep 0.5; }
click() { # name
    local x y
    read -r x y < <(place "$1")
    xdotool mousemove --sync "$x" "$y" click 1
    settle
}

# Waits for the program's window and gives it the keyboard; sets `window`, `left` and `top`.
find_window() {
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kettrik Orvalene' | head -1) ||
        fail "the window did not show"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    left=$X
    top=$Y
    read -r _ expected_width expected_height < <(grep '^window ' "$work/map")
    [ "$WIDTH" = "$expected_width" ] && [ "$HEIGHT" = "$expected_height" ] ||
        fail "window is ${WIDTH}x${HEIGHT}, the map expects ${expected_width}x${expected_height}"
    # Without a window manager nobody hands out the keyboard: give it to the window.
    xdotool windowfocus --sync "$window"
    settle
}
