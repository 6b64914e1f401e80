#!/usr/bin/env bash
# A person's session with the real program on a real X server: Xvfb started here, the
# program started in plug-in mode, every step a real pointer or key event from xdotool at the
# place where the control map says the control is. Then the files the program wrote are
# checked: the sound with the edits, and the WAV.
#
# Needs KETTRIK_ORVALENE (the program) and CONTROL_MAP (tests/e2e/control_map.cpp).
set -euo pipefail

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
sound="$work/sounds/new sound.ktu"
wav="$work/sounds/for tuareg.wav"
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
    [ -s "$sound" ] && sed 's/^/sound file: /' "$sound" >&2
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

mkdir -p "$work/sounds"
"$KETTRIK_ORVALENE" -tu 1 2 "$wav" "$sound" >"$work/program.log" 2>&1 &
app=$!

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

# Sawtooth on the Waveshape page.
click waveshape-tab
click sawtooth
click frequency-tab

# The end point of the frequency envelope dragged to the left with CTRL, which keeps its value.
read -r x y < <(place end-handle)
xdotool mousemove --sync "$x" "$y" keydown ctrl mousedown 1
for dx in 5 10 20 30 40; do
    xdotool mousemove --sync "$((x - dx))" "$y"
    sleep 0.1
done
xdotool mouseup 1 keyup ctrl
settle

# A note name typed into the start value box; Tab leaves the box and records the edit.
click start-value
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 50 'A3'
xdotool key Tab
settle

# The first oscillator modulated by itself: the list's entry "1".
click modulated-by
xdotool key Down Return
settle

# A second oscillator, switched on and made a filter.
click new-tab
click on
click filter

click write-wav
for _ in $(seq 300); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && fail "the program did not end after Save WAV and Return"
status=0
wait "$app" || status=$?
app=""
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# The sound as the session left it.
[ -f "$sound" ] || fail "no sound file was written"
value() { # section key
    awk -v s="[$1]" -v k="$2" '
        { sub(/\r$/, "") }
        /^\[/ { inside = ($0 == s) }
        inside && index($0, k "=") == 1 { print substr($0, length(k) + 2); exit }
    ' "$sound"
}
expect() { # section key value
    local got
    got=$(value "$1" "$2")
    [ "$got" = "$3" ] || fail "[$1] $2 is '$got', expected '$3'"
}
grep -q '^\[Oscillator 1\]' "$sound" || fail "the sound has no second oscillator"
grep -q '^\[Oscillator 2\]' "$sound" && fail "the sound has a third oscillator"
expect "Oscillator 0" WaveForm 1
expect "Oscillator 0" StartF 440.000000
expect "Oscillator 0" EndF 0.000000
expect "Oscillator 0" FMModBy 0
expect "Oscillator 1" Enabled 1
expect "Oscillator 1" Filter 1
end_t=$(value "Oscillator 0" EndT)
awk -v t="$end_t" 'BEGIN { exit !(t > 0 && t < 200) }' ||
    fail "the dragged end time is $end_t, expected between 0 and 200 ms"

# The WAV: a canonical 16-bit mono file with sound in it.
[ -f "$wav" ] || fail "no WAV file was written"
[ "$(head -c 4 "$wav")" = "RIFF" ] || fail "the WAV file does not begin with RIFF"
[ "$(stat -c %s "$wav")" -gt 1000 ] || fail "the WAV file holds almost nothing"
if command -v sox >/dev/null; then
    peak=$(sox "$wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    awk -v p="$peak" 'BEGIN { exit !(p > 0.1) }' || fail "the WAV file is silent (peak $peak)"
fi
echo "PASS: the session's edits reached the sound file and the WAV"
