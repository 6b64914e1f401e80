#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, skipping what is already there.
# "setup.sh run" installs only what building (without tests and benchmarks) and running the
# program need, and leaves the system's locales alone.
set -euo pipefail
purpose=${1:-test}

run_packages=(
    qt6-base-dev qt6-svg-dev libasound2-dev   # the program
    qt6-qpa-plugins            # the X11 and Wayland platforms the window shows on
    xdg-utils desktop-file-utils shared-mime-info   # web pages and file associations
    librsvg2-bin               # renders the application icon to PNGs at build time
    cmake ninja-build g++ pkg-config python3  # python3 turns the dialog templates into code
    libsndfile1-dev            # export in 24-bit, float and FLAC
    lv2-dev                    # the LV2 instrument's C headers
)
packages=(
    "${run_packages[@]}"
    appstream man-db           # the install test validates the metainfo and the man pages
    xvfb xdotool               # the install test starts the installed program on a virtual display
    libfile-mimeinfo-perl      # lets xdg-mime outside a desktop session read the MIME database
    libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev   # libFuzzer targets
    clang-tidy                 # the ci preset checks our sources with it
    sox sndfile-programs       # check rendered WAV and FLAC files in tests
    sordi                      # sord_validate, which lv2_validate runs (from lv2-dev)
    liblilv-dev lilv-utils     # hosts the instrument in tests; lv2ls, lv2info
    jalv jackd2 libjack-jackd2-dev   # the instrument in a standalone host on a JACK server
    liblo-dev                  # OSC for session managers (NSM), and their stand-in in tests
    locales                    # a German locale, to prove numbers ignore the user's locale
    xvfb xdotool x11-utils qt6-qpa-plugins   # the whole program driven on a real X server
    iproute2                   # brings up loopback in the tests' network namespace
)

if [ "$purpose" = run ]; then
    packages=("${run_packages[@]}")
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Tests write and read numbers under a locale whose decimal separator is a comma.
if [ "$purpose" != run ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
fi
