#!/usr/bin/env bash
# Runs kettrik-render as a user would and checks exit codes, messages, files and goldens.
# Needs KETTRIK_RENDER (the binary) and EXAMPLES_DIR from the environment.
set -u
render=${KETTRIK_RENDER:?}
examples=${EXAMPLES_DIR:?}
goldens="$(dirname "$0")/../data/example_goldens.sha256"
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
passed=0
failed=0

check() { # check NAME CONDITION...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAIL: $name" >&2
    fi
}

# run EXPECTED_STATUS ARGS...: runs the renderer, keeps stdout/stderr in $out/$err
run() {
    local expected=$1
    shift
    "$render" "$@" >"$work/stdout" 2>"$work/stderr"
    status=$?
    out=$(tr -d '\0' <"$work/stdout")
    err=$(cat "$work/stderr")
    [ "$status" -eq "$expected" ]
}

# Bad usage: exit 2 with the usage text.
while IFS='|' read -r name args; do
    # shellcheck disable=SC2086
    check "usage: $name" run 2 $args
    check "usage text: $name" grep -q 'usage: kettrik-render' "$work/stderr"
done <<'CASES'
no arguments|
unknown option|--loud x.ktu out.wav
rate not a number|--rate fast x.ktu out.wav
rate too low|--rate 10 x.ktu out.wav
three files without -o|a.ktu b.wav c.wav
dump with -o|--dump -o dir a.ktu
nothing to do|a.ktu
rate= not a number|--rate=fast x.ktu out.wav
two sounds|a.ktu b.ktu
two sounds, upper case|a.ktu B.KTP
dump and WAV both to stdout|--dump a.ktu -
CASES

check "help exits 0" run 0 --help
check "version" run 0 --version
check "version text" grep -qx "kettrik-render 5.01 (Build 54)" "$work/stdout"

# A missing input: exit 1 and a message naming it.
check "missing input fails" run 1 "$work/nothing.ktu" "$work/x.wav"
check "missing input named" grep -q "nothing.ktu" "$work/stderr"
check "missing input writes no WAV" test ! -e "$work/x.wav"

# Render one example: one line with path, samples and peak.
check "render kick" run 0 "$examples/kick.ktu" "$work/kick.wav"
check "report line" grep -Eq "^$work/kick.wav: 16758 samples, peak [0-9]+\.[0-9]{6}(, [0-9]+ samples clipped)?$" "$work/stdout"
check "kick file size" test "$(stat -c %s "$work/kick.wav")" -eq $((44 + 2 * 16758))
if command -v sox >/dev/null; then
    check "sox reads the kick" test "$(sox --i -s "$work/kick.wav")" = 16758
    check "sox sees 44100 Hz mono" test "$(sox --i -r "$work/kick.wav") $(sox --i -c "$work/kick.wav")" = "44100 1"
    max=$(sox "$work/kick.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
    check "kick is loud" awk -v m="$max" 'BEGIN { exit !(m > 0.5 && m <= 1) }'
fi

# --rate renders at another sample frequency.
check "rate 48000" run 0 --rate 48000 "$examples/kick.ktu" "$work/kick48.wav"
check "rate in report" grep -q "18240 samples" "$work/stdout"

# --dump prints every key; stdout is pure JSON, the report goes to stderr.
check "dump" run 0 --dump "$examples/cowbell.ktu" "$work/cowbell.wav"
check "dump is JSON with the file's values" python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
o = d["Oscillators"]
assert d["SampleFrequency"] == 44100 and d["Count"] == 3 and len(o) == 3
assert o[2]["Filter"] == 1 and o[2]["StartF"] == 3200 and o[0]["WaveForm"] == 2
assert o[0]["Comment"].startswith("Cowbell") and o[1]["FMModBy"] == -1
keys = "Enabled Filter WaveForm WavFile Comment LoopWav StartF EndF StartA EndA StartT EndT AMModFac AMModBy FMModFac FMModBy CurveShape0 CurveShape1 CurveShape2 NoiseBW NoiseChangeRate".split()
assert all(list(x) == keys for x in o), list(o[0])
' "$work/stdout"
check "dump report on stderr" grep -q "cowbell.wav: 14112 samples" "$work/stderr"

# --normalize and --save: the saved sound is louder, the input untouched.
cp "$examples/tom_high.ktu" "$work/tom.ktu"
before=$(sha256sum <"$work/tom.ktu")
check "normalize and save" run 0 --normalize --save "$work/tom_loud.ktu" "$work/tom.ktu" "$work/tom.wav"
check "input untouched" test "$(sha256sum <"$work/tom.ktu")" = "$before"
check "normalized peak is near full scale" grep -Eq "peak (0\.9[5-9]|1\.0)" "$work/stdout"
check "saved sound has scaled amplitudes" python3 -c '
import sys
keys = [l.split("=", 1) for l in open(sys.argv[1], newline="").read().split("\r\n") if "=" in l]
starta = [float(v) for k, v in keys if k == "StartA"]
assert starta[0] > 0.9 and starta[0] != 0.9, starta
' "$work/tom_loud.ktu"

# Never overwrite the input, even when asked to write the WAV over it.
check "refuse output over input" run 2 "$work/tom.ktu" "$work/tom.ktu"
check "input still intact" test "$(sha256sum <"$work/tom.ktu")" = "$before"

# Two sounds given (a slip, or a glob that matched two): the second one is a sound, never the
# output, whatever its name.
cp "$examples/snare.ktu" "$work/snare.ktu"
cp "$examples/snare.ktu" "$work/snare-copy.wav"
snare=$(sha256sum <"$work/snare.ktu")
check "second sound is no output" run 2 "$work/tom.ktu" "$work/snare.ktu"
check "second sound named" grep -q "snare.ktu is a sound file" "$work/stderr"
check "second sound untouched" test "$(sha256sum <"$work/snare.ktu")" = "$snare"
check "sound under a WAV name is no output" run 2 "$work/tom.ktu" "$work/snare-copy.wav"
check "sound under a WAV name untouched" test "$(sha256sum <"$work/snare-copy.wav")" = "$snare"
check "a .KTU name that does not exist yet is no output" run 2 "$work/tom.ktu" "$work/new.KTU"
check "no file made under a sound name" test ! -e "$work/new.KTU"

# --rate=N works as --rate N does.
check "rate=48000" run 0 --rate=48000 "$examples/kick.ktu" "$work/kick48b.wav"
check "rate= in report" grep -q "18240 samples" "$work/stdout"

# - writes the WAV to standard output; the report goes to standard error.
check "WAV to stdout" run 0 "$examples/kick.ktu" -
check "stdout holds the WAV" cmp -s "$work/stdout" "$work/kick.wav"
check "stdout report on stderr" grep -q "standard output: 16758 samples" "$work/stderr"
check "WAV to /dev/stdout" run 0 "$examples/kick.ktu" /dev/stdout
check "/dev/stdout holds the WAV alone" cmp -s "$work/stdout" "$work/kick.wav"
"$render" "$examples/kick.ktu" /dev/stdout 2>/dev/null | cat >"$work/piped.wav"
check "WAV through a pipe" cmp -s "$work/piped.wav" "$work/kick.wav"
check "nothing left in TMPDIR" test -z "$(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'kettrik-render-*' -newer "$work/kick.wav" 2>/dev/null)"

# A render that clips says how many samples it clipped; one that does not says nothing.
printf '[Common]\r\nSampleFrequency=22050\r\nOscillators=0\r\n[Oscillator 0]\r\nEnabled=1\r\nWaveForm=2\r\nStartF=100\r\nEndF=100\r\nStartA=2\r\nEndA=2\r\nEndT=10\r\nCurveShape2=1\r\nNoiseBW=0\r\n' >"$work/loud.ktu"
check "clipping render" run 0 "$work/loud.ktu" "$work/loud.wav"
check "clipped samples counted" grep -Eq "^$work/loud.wav: 220 samples, peak 2\.000000, 220 samples clipped$" "$work/stdout"
check "no clipping, no count" run 0 "$examples/snare.ktu" "$work/snare2.wav"
check "no clipping word" test "$(grep -c clipped "$work/stdout")" -eq 0

# Writing into what is not a regular file: a pipe gets the WAV as it is rendered (and stays
# a pipe); a full device says why it failed.
mkfifo "$work/pipe.wav"
cat "$work/pipe.wav" >"$work/from-pipe.wav" &
reader=$!
check "render into a pipe" run 0 "$examples/kick.ktu" "$work/pipe.wav"
wait "$reader"
check "pipe got the WAV" cmp -s "$work/from-pipe.wav" "$work/kick.wav"
check "pipe is still a pipe" test -p "$work/pipe.wav"
check "pipe without reader fails" run 1 "$examples/kick.ktu" "$work/pipe.wav"
if [ -w /dev/full ]; then
    check "full device fails" run 1 "$examples/kick.ktu" /dev/full
    check "full device says why" grep -q "No space left on device" "$work/stderr"
fi
# A pipe as the sound to read is refused, not waited on.
check "pipe as input refused" run 1 "$work/pipe.wav" "$work/x2.wav"

# An output that cannot be written: exit 1, named, with the reason.
check "unwritable output" run 1 "$examples/kick.ktu" "$work/no/such/dir/kick.wav"
check "unwritable output named" grep -q "no/such/dir/kick.wav: No such file or directory" "$work/stderr"

# Hard links: every name of the file sees the new content.
cp "$examples/tom_high.ktu" "$work/linked.ktu"
ln "$work/linked.ktu" "$work/other-name.ktu"
check "save over a hard link" run 0 --rate 48000 --save "$work/linked.ktu" "$work/linked.ktu"
check "other name sees the save" grep -q "SampleFrequency=48000" "$work/other-name.ktu"
check "still one file" test "$(stat -c %i "$work/linked.ktu")" = "$(stat -c %i "$work/other-name.ktu")"
cp "$work/kick.wav" "$work/linked.wav"
ln "$work/linked.wav" "$work/other-name.wav"
check "render over a hard link" run 0 "$examples/snare.ktu" "$work/linked.wav"
check "other name has the new WAV" cmp -s "$work/other-name.wav" "$work/linked.wav"
check "not the old WAV" test "$(cmp -s "$work/other-name.wav" "$work/kick.wav"; echo $?)" -eq 1

# Permissions are the file's own, judged as a normal user would meet them (CI runs as root,
# so the checks drop to nobody).
as_user() { "$@"; }
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
fi
# run_as_user EXPECTED_STATUS ARGS...
run_as_user() {
    local expected=$1
    shift
    as_user "$render" "$@" >"$shared/stdout" 2>"$shared/stderr"
    status=$?
    [ "$status" -eq "$expected" ]
}
shared="$work/shared"
mkdir -m 1777 "$shared"
chmod 0711 "$work"
as_user cp "$examples/tom_high.ktu" "$shared/readonly.ktu"
as_user cp "$work/kick.wav" "$shared/readonly.wav"
chmod 0444 "$shared/readonly.ktu" "$shared/readonly.wav"
ro_sound=$(sha256sum <"$shared/readonly.ktu")
ro_wav=$(sha256sum <"$shared/readonly.wav")
check "read-only sound refused" run_as_user 1 --rate 48000 --save "$shared/readonly.ktu" "$shared/readonly.ktu"
check "read-only sound: why" grep -q "readonly.ktu: Permission denied" "$shared/stderr"
check "read-only sound untouched" test "$(sha256sum <"$shared/readonly.ktu")" = "$ro_sound"
check "read-only WAV refused" run_as_user 1 "$examples/snare.ktu" "$shared/readonly.wav"
check "read-only WAV: why" grep -q "readonly.wav: Permission denied" "$shared/stderr"
check "read-only WAV untouched" test "$(sha256sum <"$shared/readonly.wav")" = "$ro_wav"
check "read-only files keep their mode" test "$(stat -c %a "$shared/readonly.ktu" "$shared/readonly.wav" | sort -u)" = 444
if [ "$(id -u)" -eq 0 ]; then
    # Someone else's file in a folder everyone may write (with and without the sticky bit):
    # the folder's permission is no licence to replace it.
    for mode in 1777 0777; do
        mkdir -m "$mode" "$work/open-$mode"
        cp "$examples/tom_high.ktu" "$work/open-$mode/theirs.ktu"
        chmod 0644 "$work/open-$mode/theirs.ktu"
        theirs=$(sha256sum <"$work/open-$mode/theirs.ktu")
        check "other's file ($mode) refused" run_as_user 1 --rate 48000 --save "$work/open-$mode/theirs.ktu" "$work/open-$mode/theirs.ktu"
        check "other's file ($mode) untouched" test "$(sha256sum <"$work/open-$mode/theirs.ktu")" = "$theirs"
        check "other's file ($mode) still theirs" test "$(stat -c %U "$work/open-$mode/theirs.ktu")" = root
    done
    # The user's own file in a folder that takes no new files from them: rewritten in place.
    mkdir -m 0755 "$work/locked"
    cp "$examples/tom_high.ktu" "$work/locked/mine.ktu"
    chown nobody:nogroup "$work/locked/mine.ktu"
    check "own file in a locked folder saved" run_as_user 0 --rate 48000 --save "$work/locked/mine.ktu" "$work/locked/mine.ktu"
    check "own file in a locked folder updated" grep -q "SampleFrequency=48000" "$work/locked/mine.ktu"
    check "nothing else in the locked folder" test "$(ls -A "$work/locked")" = mine.ktu
    # Root saving a user's file keeps it the user's, with its group and mode.
    as_user cp "$examples/tom_high.ktu" "$shared/users.ktu"
    chmod 0640 "$shared/users.ktu"
    check "root saves a user's file" run 0 --rate 48000 --save "$shared/users.ktu" "$shared/users.ktu"
    check "saved" grep -q "SampleFrequency=48000" "$shared/users.ktu"
    check "owner, group and mode kept" test "$(stat -c '%U %G %a' "$shared/users.ktu")" = "nobody nogroup 640"
fi

# Writes that fail half-way: under a file-size limit, and on a full disk into a file with a
# second name, every format fails with the reason, keeps the old file under every name and
# leaves no temporary copy. (Names without an extension, which fit every format.)
printf '[Common]\r\nSampleFrequency=44100\r\nOscillators=0\r\n[Oscillator 0]\r\nEnabled=1\r\nStartF=100\r\nEndF=100\r\nStartA=0.5\r\nEndA=0.5\r\nEndT=2000\r\nCurveShape2=1\r\nNoiseBW=0\r\n' >"$work/long.ktu"
sed 's/EndT=2000/EndT=10/' "$work/long.ktu" >"$work/short.ktu"
for format in wav16 wav24 float flac16 flac24; do
    mkdir "$work/limit-$format"
    (ulimit -f 16 && "$render" --format "$format" "$work/long.ktu" "$work/limit-$format/out.audio" >"$work/stdout" 2>"$work/stderr")
    status=$?
    check "size limit ($format) fails, not killed" test "$status" -eq 1
    check "size limit ($format) says why" grep -q "out.audio: File too large" "$work/stderr"
    check "size limit ($format) leaves nothing" test -z "$(ls -A "$work/limit-$format")"
done
if [ "$(id -u)" -eq 0 ] && mkdir "$work/disk" && mount -t tmpfs -o size=1m tmpfs "$work/disk"; then
    for format in wav16 wav24 float flac16 flac24; do
        rm -rf "${work:?}/disk/"*
        "$render" --format "$format" "$work/short.ktu" "$work/disk/a.audio" >/dev/null 2>&1
        ln "$work/disk/a.audio" "$work/disk/b.audio"
        old=$(sha256sum <"$work/disk/a.audio")
        "$render" --format "$format" "$work/long.ktu" "$work/disk/size.audio" >/dev/null 2>&1
        size=$(stat -c %s "$work/disk/size.audio")
        rm "$work/disk/size.audio"
        # Room for the complete copy, not for the grown file beside it.
        free=$((size + size / 2))
        head -c $(($(df --output=avail -B1 "$work/disk" | tail -1) - free)) /dev/zero >"$work/disk/filler" 2>/dev/null
        check "full disk ($format) fails" run 1 --format "$format" "$work/long.ktu" "$work/disk/a.audio"
        check "full disk ($format) says why" grep -q "a.audio: No space left on device" "$work/stderr"
        check "full disk ($format) keeps the old sound" test "$(sha256sum <"$work/disk/b.audio")" = "$old"
        check "full disk ($format) leaves no copy" test "$(ls "$work/disk" | tr '\n' ' ')" = "a.audio b.audio filler "
    done
    umount "$work/disk"
fi

# Ended by a signal in the middle of a render: the signal's exit status, and no partial file.
printf '[Common]\r\nSampleFrequency=48000\r\nOscillators=0\r\n[Oscillator 0]\r\nEnabled=1\r\nStartF=100\r\nEndF=100\r\nStartA=0.5\r\nEndA=0.5\r\nEndT=3000000\r\nCurveShape2=1\r\nNoiseBW=0\r\n' >"$work/endless.ktu"
for signal in INT TERM HUP; do
    mkdir "$work/sig-$signal"
    "$render" "$work/endless.ktu" "$work/sig-$signal/out.wav" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        [ -n "$(ls -A "$work/sig-$signal")" ] && break
        sleep 0.1
    done
    kill -s "$signal" "$pid"
    wait "$pid" 2>/dev/null
    status=$?
    check "$signal ends the render as the signal does" test "$status" -eq $((128 + $(kill -l "$signal")))
    check "$signal leaves no partial file" test -z "$(ls -A "$work/sig-$signal")"
done
# A reader that leaves: SIGPIPE's status, and the WAV's scratch copy is gone.
mkdir "$work/scratch"
# (A WAV larger than a pipe holds, so the reader is gone before it is all written.)
TMPDIR="$work/scratch" "$render" "$work/long.ktu" - 2>/dev/null | head -c 100 >/dev/null
status=${PIPESTATUS[0]}
check "reader gone: ended as by SIGPIPE" test "$status" -eq 141
check "reader gone: no scratch copy" test -z "$(ls -A "$work/scratch")"

# -o renders several inputs.
check "batch" run 0 -o "$work/batch" "$examples/kick.ktu" "$examples/snare.ktu"
check "batch files" test -s "$work/batch/kick.wav" -a -s "$work/batch/snare.wav"
check "batch lines" test "$(wc -l <"$work/stdout")" -eq 2

# --format: each format, read back by libsndfile's and sox's own tools; 16-bit is the default
# writer byte for byte, and -o names FLAC files .flac.
check "format wav16 is the default writer" run 0 --format wav16 "$examples/kick.ktu" "$work/kick16.wav"
check "format wav16 bytes" cmp -s "$work/kick16.wav" "$work/kick.wav"
while IFS='|' read -r format file info; do
    check "format $format" run 0 --format "$format" "$examples/kick.ktu" "$work/$file"
    check "format $format sndfile-info" sh -c "sndfile-info '$work/$file' | grep -q '$info'"
    check "format $format frames" sh -c "sndfile-info '$work/$file' | grep -q 'Frames      : 16758'"
    check "format $format sox" sh -c "sox '$work/$file' -n stat 2>&1 | grep -Eq 'Samples read: +16758'"
done <<'CASES'
wav24|kick24.wav|Bit Width     : 24
float|kickf.wav|WAVE_FORMAT_IEEE_FLOAT
flac16|kick16.flac|Format      : 0x00170002
flac24|kick24.flac|Format      : 0x00170003
CASES
check "format batch" run 0 --format flac24 -o "$work/flac" "$examples/kick.ktu"
check "format batch names" test -s "$work/flac/kick.flac"
check "unknown format" run 2 --format mp3 "$examples/kick.ktu" "$work/x.mp3"
check "unknown format writes nothing" test ! -e "$work/x.mp3"

# A compressed WAV source is refused with the message on stderr; the render goes on.
printf 'RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x02\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00' >"$work/adpcm.wav"
printf '[Common]\r\nSampleFrequency=22050\r\nOscillators=0\r\n[Oscillator 0]\r\nEnabled=1\r\nWaveForm=4\r\nWavFile=%s\r\nStartF=22050\r\nEndF=22050\r\n' "$work/adpcm.wav" >"$work/adpcm.ktu"
check "compressed source renders" run 0 "$work/adpcm.ktu" "$work/adpcm-out.wav"
check "compressed source message" grep -q "Sorry, compressed wav, i dont grok that yet!" "$work/stderr"

# What the renderer must refuse or report as failed, and the files it must not leave: name |
# arguments (@ is the work folder) | exit status | a text standard error must hold | a path
# that must not exist afterwards (or -).
mkdir -p "$work/twins/a" "$work/twins/b" "$work/guarded"
cp "$examples/kick.ktu" "$work/twins/a/kick.ktu"
cp "$examples/snare.ktu" "$work/twins/b/kick.ktu"
cp "$examples/snare.ktu" "$work/guarded/snare.wav"
guarded=$(sha256sum <"$work/guarded/snare.wav")
: >"$work/empty.ktu"
printf 'just some words\n' >"$work/words.ktu"
printf '\x89PNG\r\n\x1a\n' >"$work/picture.png"
while IFS='|' read -r name args expected message absent; do
    # shellcheck disable=SC2086
    set -- ${args//@/$work}
    check "refuse: $name status" run "$expected" "$@"
    check "refuse: $name says why" grep -qF -- "${message//@/$work}" "$work/stderr"
    [ "$absent" = - ] || check "refuse: $name writes nothing" test ! -e "${absent//@/$work}"
done <<'CASES'
two inputs, one output name|-o @/twins/out @/twins/a/kick.ktu @/twins/b/kick.ktu|2|@/twins/a/kick.ktu and @/twins/b/kick.ktu would both be written to @/twins/out/kick.wav|@/twins/out/kick.wav
-o over a sound|-o @/guarded @/snare.ktu|2|@/guarded/snare.wav is a sound file|-
a WAV as input|@/kick.wav @/from-wav.wav|1|cannot render @/kick.wav: not a sound file|@/from-wav.wav
a picture as input|@/picture.png @/from-png.wav|1|picture.png: not a sound file|@/from-png.wav
a text as input|@/words.ktu @/from-text.wav|1|words.ktu: not a sound file|@/from-text.wav
an empty file as input|@/empty.ktu @/from-empty.wav|1|empty.ktu: the file is empty|@/from-empty.wav
a folder as input|@/twins @/from-folder.wav|1|twins: Is a directory|@/from-folder.wav
a missing input says why|@/missing.ktu @/from-missing.wav|1|missing.ktu: No such file or directory|@/from-missing.wav
.wav name for FLAC|--format flac16 @/kick.ktu @/flac.wav|2|the name @/flac.wav does not fit --format flac16|@/flac.wav
.flac name for WAV|--format=wav24 @/kick.ktu @/wav.FLAC|2|does not fit --format wav24, which writes .wav files|@/wav.FLAC
--format= unknown|--format=mp3 @/kick.ktu @/mp3.wav|2|--format needs|@/mp3.wav
--save= empty|--save= @/kick.ktu|2|--save needs a file name|-
CASES
check "-o over a sound leaves it" test "$(sha256sum <"$work/guarded/snare.wav")" = "$guarded"
cp "$examples/kick.ktu" "$work/kick.ktu"
check "--format= and --save= work" run 0 --format=flac16 --save="$work/saved.ktu" "$work/kick.ktu" "$work/joined.flac"
check "--format= wrote FLAC" sh -c "sndfile-info '$work/joined.flac' | grep -q 'Format      : 0x00170002'"
check "--save= saved" grep -q "SampleFrequency=44100" "$work/saved.ktu"

# What goes to standard output must arrive: a full device or a closed descriptor fails.
if [ -w /dev/full ]; then
    for args in "--dump $examples/kick.ktu" "--help" "--version" "$examples/kick.ktu $work/k.wav"; do
        # shellcheck disable=SC2086
        "$render" $args >/dev/full 2>"$work/stderr"
        status=$?
        check "$args to a full device fails" test "$status" -eq 1
        check "$args to a full device says why" grep -q "standard output: No space left on device" "$work/stderr"
    done
fi
"$render" --dump "$examples/kick.ktu" "$work/closed.wav" >&- 2>"$work/stderr"
status=$?
check "dump to a closed output fails" test "$status" -eq 1
check "dump to a closed output says why" grep -q "standard output: Bad file descriptor" "$work/stderr"
check "the WAV does not get the dump" run 0 "$examples/kick.ktu" "$work/k.wav"
check "closed output: the WAV is a WAV" cmp -s "$work/closed.wav" "$work/k.wav"

# Goldens: each example rendered by a fresh process gives exactly the recorded bytes.
while read -r sum name; do
    "$render" "$examples/$name.ktu" "$work/$name.wav" >/dev/null 2>&1
    check "golden $name" test "$(sha256sum <"$work/$name.wav" | cut -d' ' -f1)" = "$sum"
done <"$goldens"
check "a golden for every example" test "$(wc -l <"$goldens")" -eq "$(ls "$examples"/*.ktu | wc -l)"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
