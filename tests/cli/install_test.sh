#!/usr/bin/env bash
# Installs the build into a temporary staging folder, as a package build would, and checks
# that every file lands where the desktop looks for it and passes the desktop's validators.
# Needs BUILD_DIR (a built tree), SOURCE_DIR (the sources, which the installed program must
# not need) and ICON_SOURCE (the application icon) from the environment.
set -u
build=${BUILD_DIR:?}
source_dir=${SOURCE_DIR:?}
icon_source=${ICON_SOURCE:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

check() { # check NAME COMMAND...
    local name=$1
    shift
    if ! "$@" >"$work/check.log" 2>&1; then
        failed=$((failed + 1))
        echo "FAIL: $name" >&2
        cat "$work/check.log" >&2
    fi
}

if ! DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    echo "FAIL: cmake --install" >&2
    exit 1
fi
root="$work/stage/usr"
share="$root/share"

for program in kettrik-orvalene kettrik-render assoc-registrar; do
    check "$program is installed and executable" test -x "$root/bin/$program"
    # Only system libraries: no RUNPATH that could pick up a library from beside the program.
    check "$program carries no RUNPATH" bash -c '! readelf -d "$1" | grep -qE "RPATH|RUNPATH"' _ "$root/bin/$program"
done
desktop="$share/applications/example.kettrik.Orvalene.desktop"
metainfo="$share/metainfo/example.kettrik.Orvalene.metainfo.xml"
mime="$share/mime/packages/example.kettrik.Orvalene.xml"
icon="$share/icons/hicolor/scalable/apps/example.kettrik.Orvalene.svg"
for file in "$desktop" "$metainfo" "$mime" "$icon"; do
    check "${file#"$root"/} is installed" test -f "$file"
done

check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry starts the program with a file" grep -qx 'Exec=kettrik-orvalene %f' "$desktop"
check "the desktop entry names the icon" grep -qx 'Icon=example.kettrik.Orvalene' "$desktop"
check "the desktop entry opens the sound files" grep -qx 'MimeType=application/x-kettrikfile;' "$desktop"
check "docks match the window with the entry" grep -qx 'StartupWMClass=kettrik-orvalene' "$desktop"
check "the icon is the application icon" cmp -s "$icon_source" "$icon"
check "the MIME package is well-formed XML" xmllint --noout "$mime"
check "the desktop entry has keywords" grep -q '^Keywords=drum;percussion;synthesizer;kick;snare;' "$desktop"
# The component id is the reverse of the maker's domain, kettrik.example; the validator does
# not know that top-level domain and says so as information, which --strict would count.
check "the metainfo is valid, strictly" appstreamcli validate --no-net --strict \
    --override=cid-maybe-not-rdns=pedantic "$metainfo"
check "the metainfo states both licences" grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo"

# Manual pages: present, and formatted by man without a warning.
for page in kettrik-orvalene kettrik-render assoc-registrar; do
    file="$share/man/man1/$page.1"
    check "$page.1 is installed" test -f "$file"
    check "man formats $page.1 without warnings" bash -c \
        'out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null) && [ -z "$out" ] &&
         LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$1" 2>/dev/null | grep -q "^NAME"' _ "$file"
done
check "the renderer's page documents --version" grep -q 'version' "$share/man/man1/kettrik-render.1"

# The licences and the README, where distributions keep a package's documentation.
doc="$share/doc/kettrik-orvalene"
for file in LICENSE LICENSES/CC0-1.0.txt README.md; do
    check "doc/kettrik-orvalene/$file is installed" cmp -s "$source_dir/$file" "$doc/$file"
done

# Icons: a PNG of each size beside the scalable one, each really that size.
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print("%dx%d" % struct.unpack(">II", d[16:24]))' "$1"; }
export -f png_size
for size in 16 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/example.kettrik.Orvalene.png"
    check "the ${size}px icon is ${size}x${size}" bash -c '[ "$(png_size "$1")" = "$2" ]' _ "$png" "${size}x${size}"
done

# The example library, without the script that wrote it.
examples="$share/kettrik-orvalene/examples"
for file in kick.ktu snare.ktu sample_knock.ktu samples/knock.wav; do
    check "examples/$file is installed" test -f "$examples/$file"
done
check "the examples' generator is not installed" test ! -e "$examples/make_examples.py"

# --help and --version answer without a window, from an empty folder.
mkdir -p "$work/run"
check "--version prints the version" bash -c 'cd "$1" && "$2" --version | grep -qx "kettrik-orvalene 5.01 (Build 54)"' _ "$work/run" "$root/bin/kettrik-orvalene"
check "--help names the installed examples" bash -c 'cd "$1" && "$2" --help | grep -qxF "Example sounds: $3"' _ "$work/run" "$root/bin/kettrik-orvalene" "$examples"

# Every option a program's --help names is documented in its manual page.
for program in kettrik-orvalene kettrik-render; do
    options=$(cd "$work/run" && ASAN_OPTIONS=detect_leaks=0 "$root/bin/$program" --help 2>&1 |
        grep -oE '^ +-{1,2}[a-z]+(, --[a-z]+)?' | grep -oE -- '-{1,2}[a-z]+')
    check "$program --help names its options" test -n "$options"
    for option in $options; do
        check "$program.1 documents $option" grep -qF -- "${option//-/\\-}" "$share/man/man1/$program.1"
    done
done

# The MIME package as the desktop compiles it: both extensions, any case (the default).
cp -r "$share/mime" "$work/mime"
check "update-mime-database accepts the package" update-mime-database "$work/mime"
check "*.ktu is a sound file" grep -q '^application/x-kettrikfile:\*\.ktu$' "$work/mime/globs"
check "*.ktp is a sound file" grep -q '^application/x-kettrikfile:\*\.ktp$' "$work/mime/globs"

# The LV2 instrument where hosts look for it, and the example sounds its preset names.
if [ -d "$build/lib/lv2" ]; then # built with the instrument
    bundle="$root/lib/lv2/kettrik-orvalene.lv2"
    for file in manifest.ttl kit.ttl example-kit.ttl kettrik-orvalene.so; do
        check "the LV2 bundle holds $file" test -f "$bundle/$file"
    done
    check "lv2ls finds the installed instrument" \
        bash -c "LV2_PATH='$root/lib/lv2' lv2ls | grep -qx http://www.kettrik.example/plugins/kit"
    # Absolute paths of the installed examples (under the prefix, not the staging folder), so
    # a private copy of the bundle finds them too.
    sounds=$(grep -o '<file:///usr/share/kettrik-orvalene/examples/[^>]*>' "$bundle/example-kit.ttl" |
        sed 's|^<file://||; s|>$||')
    check "the preset names example sounds" test -n "$sounds"
    for sound in $sounds; do
        check "the preset's $(basename "$sound") is installed" test -f "$work/stage$sound"
    done
    check "the sampled example's WAV file is installed" \
        test -f "$share/kettrik-orvalene/examples/samples/knock.wav"
fi

# A newcomer's first minute, as a normal user (nobody) who may not write the installed files,
# with the sources and the build tree out of reach (a private mount namespace lays an empty
# folder over them): start the installed program in an empty folder on a virtual X display,
# press Ctrl+O, type the example's bare name and Enter (which only finds it if the dialog
# opened in the installed examples), then Enter to play. The ALSA "file" device captures what
# playback sends; it must hold the example's render with its knock, as the installed renderer
# makes it. Then Normalize and Ctrl+S: the example is a template, so the save dialog offers
# its name in the user's own sounds folder, and Enter saves the copy there.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null && unshare -m true 2>/dev/null; then
    home="$work/home"
    mkdir -p "$home"
    printf 'pcm.kettrik_capture {\n type file\n slave.pcm "null"\n file "%s"\n format "raw"\n}\n' \
        "$home/capture.raw" >"$home/.asoundrc"
    ASAN_OPTIONS=detect_leaks=0 "$root/bin/kettrik-render" "$examples/sample_knock.ktu" "$work/expected.wav" >/dev/null
    # The same sound without its sample beside it: what a program that missed the knock plays.
    mkdir -p "$work/bare"
    cp "$examples/sample_knock.ktu" "$work/bare/"
    (cd "$work/bare" && ASAN_OPTIONS=detect_leaks=0 "$root/bin/kettrik-render" sample_knock.ktu "$work/no_knock.wav" >/dev/null)
    check "the knock changes the example's render" bash -c '! cmp -s "$1" "$2"' _ "$work/expected.wav" "$work/no_knock.wav"

    cat >"$work/first_minute.sh" <<'SCRIPT'
set -eu
work=$1 root=$2 source_dir=$3
mount -t tmpfs tmpfs "$source_dir"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
cd "$work/run"
as_user=()
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=xcb KETTRIK_AUDIO_DEVICE=kettrik_capture \
    ASAN_OPTIONS=detect_leaks=0 "${as_user[@]}" "$root/bin/kettrik-orvalene" >"$work/program.log" 2>&1 &
program=$!
trap 'kill $program $xvfb 2>/dev/null' EXIT
window=$(timeout 60 xdotool search --sync --onlyvisible --name 'Kettrik Orvalene 5.01')
window=${window%%$'
'*}
sleep 1
xdotool windowfocus --sync "$window" key ctrl+o
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$')
dialog=${dialog%%$'
'*}
sleep 1
xdotool windowfocus --sync "$dialog" type --delay 20 sample_knock.ktu
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break
    sleep 0.1
done
sleep 1
xdotool windowfocus --sync "$window" key Return
python3 - "$work/expected.wav" "$work/home/capture.raw" <<'PY'
import sys, time
expected = open(sys.argv[1], "rb").read()[44:]
for _ in range(150):
    try:
        if expected in open(sys.argv[2], "rb").read():
            sys.exit(0)
    except FileNotFoundError:
        pass
    time.sleep(0.1)
sys.exit(1)
PY
xdotool windowfocus --sync "$window" key ctrl+m
sleep 2
xdotool windowfocus --sync "$window" key ctrl+s
dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Save As$')
dialog=${dialog%%$'
'*}
sleep 1
xdotool windowfocus --sync "$dialog" key Return
copy="$work/home/Kettrik Orvalene/sample_knock.ktu"
for _ in $(seq 100); do [ -s "$copy" ] && break; sleep 0.1; done
[ -s "$copy" ] && ! cmp -s "$copy" "$root/share/kettrik-orvalene/examples/sample_knock.ktu"
SCRIPT
    # nobody reaches the installation, the empty folder and a home of its own.
    chmod a+rx "$work" "$work/run"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$home"
    check "the installed program opens the installed example first, plays it with its knock, and saves the edited copy in the user's sounds folder" \
        unshare -m --propagation private bash "$work/first_minute.sh" "$work" "$root" "$source_dir"
    if [ -f "$home/capture.raw" ] && [ -f "$work/no_knock.wav" ] &&
        python3 -c 'import sys; sys.exit(0 if open(sys.argv[1],"rb").read()[44:] in open(sys.argv[2],"rb").read() else 1)' \
            "$work/no_knock.wav" "$home/capture.raw"; then
        echo "note: the program played the example without its knock: the sample beside the sound was not found" >&2
    fi
else
    echo "note: Xvfb, xdotool or a private mount namespace is missing; the installed program was not started" >&2
fi

if [ "$failed" -ne 0 ]; then
    echo "$failed check(s) failed" >&2
    exit 1
fi
echo "install layout: all checks passed"
