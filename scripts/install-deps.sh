#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, test and run.
# Idempotent: apt-get update runs only when something is missing.
set -euo pipefail

packages=(
    # toolchain
    build-essential cmake ninja-build pkg-config clang-format ccache
    # the fuzz build (scripts/fuzz.sh): clang with libFuzzer and the sanitizers
    clang libclang-common-14-dev
    # libraries
    qt6-base-dev qt6-base-dev-tools libcurl4-openssl-dev zlib1g-dev libsodium-dev
    libsqlite3-dev libcpp-httplib-dev libx11-dev libxss-dev libxcb1-dev qtkeychain-qt6-dev
    libjpeg62-turbo-dev
    # the HTML editor controls: Qt WebEngine (its resources and helper process) and the web channel
    # between the editor and its script in the page
    qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginecore6-bin qt6-webchannel-dev
    # the voice recorder: sound capture, and the MP3 encoder it loads at run time
    libpulse-dev libmp3lame0
    # loaded at run time: by the keyring client, and on the first web request
    libsecret-1-0 libcurl4
    # the folder upload script, a client of the agent's bus interface
    python3 python3-dbus
    # the demo talks to the session bus from the shell
    libglib2.0-bin dbus-bin
    # Word documents to HTML for the item details control
    libreoffice-writer-nogui
    # test environment
    dbus xdg-user-dirs xdg-utils curl gnome-keyring xvfb qt6-qpa-plugins
    # the Debian package: cpack's dependency scan and its check
    file lintian
    # the voice recorder's tests: a sound server with a virtual device, an MP3 decoder, the lame
    # command line its encoder's output is compared with (and timed against)
    pulseaudio pulseaudio-utils mpg123 lame
    # the capture tool's tests drive the mouse and keyboard on Xvfb and read its clipboard; the demo
    # drives the upload window with xdotool and saves its picture with ImageMagick's import
    xdotool xclip imagemagick
    # benchmarks
    flameshot libvips-tools
    # the web grabbing tests: Debian's browsers, run headless with the extension and driven from
    # Node by playwright-core and puppeteer-core (tests/webstrip/browser, never a browser download)
    chromium firefox-esr nodejs
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get -o DPkg::Lock::Timeout=600 update
    $sudo apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}"
fi

# The browser tests' npm packages, exactly as their lock file pins them.
browser_tests="$(dirname "$0")/../tests/webstrip/browser"
if [ ! -d "$browser_tests/node_modules" ] || [ "$browser_tests/package-lock.json" -nt "$browser_tests/node_modules" ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 \
        npm ci --prefix "$browser_tests" --no-audit --no-fund
fi

# ESLint for the JavaScript the suite ships (ctest lint_javascript), as its lock file pins it.
eslint_tools="$(dirname "$0")/../tools/eslint"
if [ ! -d "$eslint_tools/node_modules" ] || [ "$eslint_tools/package-lock.json" -nt "$eslint_tools/node_modules" ]; then
    npm ci --prefix "$eslint_tools" --no-audit --no-fund
fi
