#!/usr/bin/env bash
# Keys pressed while a long render runs, on a real X server with real key events: Save, New
# and Normalize must wait (the sound, its file and the title stay as they were), Play's "Stop"
# ends the render, and afterwards the window answers the same keys at once.
#
# Needs KETTRIK_ORVALENE (the program) and CONTROL_MAP (tests/e2e/control_map.cpp).
set -euo pipefail

# shellcheck source=tests/e2e/x_session.sh
. "$(dirname "$0")/x_session.sh"
sound="$work/sounds/long.ktu"

# An hour of a loud sine: far longer to render than the test waits.
mkdir -p "$work/sounds"
printf '%s\r\n' '[Common]' 'SampleFrequency=22050' 'Oscillators=1' '[Oscillator 0]' \
    'Enabled=1' 'Filter=0' 'WaveForm=0' 'WavFile=' 'Comment=' 'LoopWav=0' \
    'StartF=440.000000' 'EndF=440.000000' 'StartA=0.500000' 'EndA=0.500000' \
    'StartT=0.000000' 'EndT=3600000.000000' 'AMModFac=0.000000' 'AMModBy=-1' \
    'FMModFac=0.000000' 'FMModBy=-1' 'CurveShape0=1.000000' 'CurveShape1=1.000000' \
    'CurveShape2=1.000000' 'NoiseBW=0.000000' 'NoiseChangeRate=0' >"$sound"
touch -d '-1 hour' "$sound" # so that a save shows in its time
before=$(stat -c '%Y %s' "$sound")

"$KETTRIK_ORVALENE" "$sound" >"$work/program.log" 2>&1 &
app=$!
find_window
title() { xdotool getwindowname "$window"; }
[ "$(title)" = "Kettrik Orvalene 5.01 [$sound]" ] || fail "title at start: $(title)"

click play
# Save, New and Normalize while the render runs: none may act.
for key in ctrl+s ctrl+n ctrl+m ctrl+z; do
    xdotool key --clearmodifiers "$key"
    sleep 0.3
done
settle
[ "$(title)" = "Kettrik Orvalene 5.01 [$sound]" ] || fail "a key acted during the render: $(title)"
[ "$(stat -c '%Y %s' "$sound")" = "$before" ] || fail "the sound file was written during the render"
kill -0 "$app" 2>/dev/null || fail "the program ended during the render"

# "Stop" is where Play was.
click play
settle

# The window answers the keys it held back: Normalize starts its own render of the hour, which
# Escape stops (the window stays), and Save writes the sound at once.
xdotool key --clearmodifiers ctrl+m
sleep 1
xdotool key Escape
settle
kill -0 "$app" 2>/dev/null || fail "Escape ended the program instead of the render"
[ "$(stat -c '%Y %s' "$sound")" = "$before" ] || fail "a stopped Normalize wrote the sound file"
xdotool key --clearmodifiers ctrl+s
for _ in $(seq 50); do
    [ "$(stat -c '%Y %s' "$sound")" != "$before" ] && break
    sleep 0.1
done
[ "$(stat -c '%Y %s' "$sound")" != "$before" ] || fail "Save after the render wrote nothing"
grep -q '^EndT=3600000.000000' "$sound" || fail "the saved sound lost its length"
grep -q '^StartA=0.500000' "$sound" || fail "the stopped Normalize changed the amplitude"
kill "$app"
wait "$app" || true
app=""
echo "PASS: keys waited for the render, Stop ended it, and the window answered afterwards"
