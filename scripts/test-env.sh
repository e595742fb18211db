#!/usr/bin/env bash
# Runs a command inside a throw-away desktop session, so tests never touch the real user's files:
# private HOME and XDG folders, a private D-Bus session bus, and the desktop services the tests use.
#
#   scripts/test-env.sh COMMAND [ARGS...]
#
# VISTREL_TEST_PARTS names the services to start (space-separated): dbus keyring pulse xvfb.
# The default is what the suite needs so far; a later part is switched on by adding it here.
# Without the xvfb part, VISTREL_KEEP_DISPLAY=1 keeps the caller's X display (the demo shows its
# windows there).
set -euo pipefail

default_parts="dbus keyring xvfb"
parts=" ${VISTREL_TEST_PARTS:-$default_parts} "
wants() { [[ "$parts" == *" $1 "* ]]; }

if [ -z "${VISTREL_TEST_ENV_ROOT:-}" ]; then
    if [ "${VISTREL_KEEP_DISPLAY:-}" = 1 ] && [ -n "${DISPLAY:-}" ] && ! wants xvfb; then
        export VISTREL_OUTER_DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
    fi
    root=$(mktemp -d /tmp/vistrel-test-env.XXXXXX)
    trap 'rm -rf "$root"' EXIT
    mkdir -p "$root"/{home,config,data,cache,state,runtime,machine}
    chmod 700 "$root/runtime"
    export VISTREL_TEST_ENV_ROOT="$root"
    export HOME="$root/home"
    export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
    export XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
    export VISTREL_MACHINE_CONF="$root/machine/machine.conf"
    export VISTREL_CLASSES_CONF="$root/machine/classes.conf"
    export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
    # Loopback peers must never be reached through a proxy of the host.
    unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY DISPLAY WAYLAND_DISPLAY
    unset DBUS_SESSION_BUS_ADDRESS
    status=0
    if wants dbus; then
        dbus-run-session -- "$0" "$@" || status=$?
    else
        "$0" "$@" || status=$?
    fi
    exit $status
fi

# Inside the session: start the parts, run the command, stop every part by its PID.
pids=()
stop_parts() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_parts EXIT

# Waits up to five seconds for a file to hold something.
await_file() { for _ in $(seq 50); do [ -s "$1" ] && return 0; sleep 0.1; done; return 1; }

if wants keyring; then
    # Started without DISPLAY: a locked keyring under X waits for a prompt nobody answers.
    echo -n PASS | env -u DISPLAY gnome-keyring-daemon --unlock --components=secrets >/dev/null
    # The daemon forks away and claims the Secret Service name a moment later; then the bus tells
    # us which process owns it.
    for _ in $(seq 50); do
        [[ "$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets)" == *true* ]] && break
        sleep 0.1
    done
    pids+=("$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets | awk '{print $2}')")
fi

if wants pulse; then
    export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
    pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit=yes --system=no -n \
        --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=vistrel_sink" \
        --load="module-sine-source source_name=vistrel_source frequency=440" \
        --load="module-always-sink" >"$VISTREL_TEST_ENV_ROOT/pulse.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
    pactl set-default-source vistrel_source
fi

if wants xvfb; then
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$VISTREL_TEST_ENV_ROOT/xvfb.display" \
        2>"$VISTREL_TEST_ENV_ROOT/xvfb.log" &
    pids+=($!)
    await_file "$VISTREL_TEST_ENV_ROOT/xvfb.display"
    export DISPLAY=":$(head -n 1 "$VISTREL_TEST_ENV_ROOT/xvfb.display")"
fi

[ -n "${VISTREL_OUTER_DISPLAY:-}" ] && export DISPLAY="$VISTREL_OUTER_DISPLAY"

status=0
"$@" || status=$?
exit $status
