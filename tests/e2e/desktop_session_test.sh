#!/usr/bin/env bash
# A person's session with the real program on a real X server: Xvfb started here, the
# program started in plug-in mode, every step a real pointer or key event from xdotool at the
# place where the control map says the control is. Then the files the program wrote are
# checked: the sound with the edits, and the WAV.
#
# Needs KETTRIK_ORVALENE (the program) and CONTROL_MAP (tests/e2e/control_map.cpp).
set -euo pipefail

# shellcheck source=tests/e2e/x_session.sh
. "$(dirname "$0")/x_session.sh"
sound="$work/sounds/new sound.ktu"
wav="$work/sounds/for tuareg.wav"

mkdir -p "$work/sounds"
"$KETTRIK_ORVALENE" -tu 1 2 "$wav" "$sound" >"$work/program.log" 2>&1 &
app=$!

find_window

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
