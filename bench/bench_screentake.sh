#!/usr/bin/env bash
# Runs screentake_timing on an Xvfb screen of its own at 1920x1080 (the test session's screen has
# another size), inside a session bus of its own when there is none. Flameshot and ImageMagick are its
# baselines (scripts/install-deps.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    exec dbus-run-session -- "$0" "$@"
fi
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 50); do [ -s "$display_file" ] && break; sleep 0.1; done
if ! [ -s "$display_file" ]; then
    echo "bench_screentake: Xvfb did not start"
    exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
unset WAYLAND_DISPLAY
export VISTREL_BIN_DIR="${VISTREL_BIN_DIR:-$here/../bin}"
"$here/screentake_timing" "$@"
