#!/usr/bin/env bash
# Tries the suite without an account elsewhere, in a throw-away session (nothing of the real user's
# settings, keyring or bus is touched): starts the embedded local service with a demo account,
# registers the agent so that the session bus starts it on first use, stores the demo credentials,
# uploads a sample folder through the agent's bus interface, and hands the same folder to the upload
# window through shellverb, as a file manager's "Upload to my Vistrel account" does; the upload window
# opens, its picture is saved to build/demo-upload-window.png, and the demo presses "Upload Now". The
# programs run from a private install prefix (build/demo-prefix), as they would once installed. The
# agent's windows show on this display, or on a private virtual one when there is none. Prints the new
# folder's page.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${VISTREL_TEST_ENV_ROOT:-}" ]; then
    bash scripts/install-deps.sh
    cmake -S . -B build -G Ninja >/dev/null
    cmake --build build --target suite
    cmake --install build --prefix "$PWD/build/demo-prefix" >/dev/null
    if [ -n "${DISPLAY:-}" ]; then
        export VISTREL_TEST_PARTS="dbus keyring" VISTREL_KEEP_DISPLAY=1
    fi
    exec scripts/test-env.sh "$0" "$@"
fi

# Inside the throw-away session.
bin="$PWD/build/demo-prefix/bin"
demo="$VISTREL_TEST_ENV_ROOT/demo"
mkdir -p "$demo"
service_pid=""
agent_runs() {
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner deskagent.PollingClient 2>/dev/null | grep -q true
}
cleanup() {
    gdbus emit --session --object-path / --signal deskagent.Gateway.QZ_CloseGateway >/dev/null 2>&1 || true
    for _ in $(seq 50); do agent_runs || break; sleep 0.1; done
    "$bin/deskagent" /UnregServer >/dev/null 2>&1 || true
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    return 0
}
trap cleanup EXIT

email=demo@vistrel.local
password=demo-password
echo "$password" | "$bin/vistrel-localservice" --data "$demo/service" --add-user "$email" - >/dev/null
"$bin/vistrel-localservice" --data "$demo/service" --set-notice "$email" "Welcome to the Vistrel demo." "" >/dev/null

"$bin/vistrel-localservice" --data "$demo/service" --port 0 >"$demo/service.out" &
service_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$demo/service.out" && break; sleep 0.1; done
address=$(sed -n 's/^listening on //p' "$demo/service.out")
[ -n "$address" ] || { echo "the local service did not start" >&2; exit 1; }
echo "Local service listening on http://$address/"

key='Software\Norvane\Vistrel'
"$bin/vistrel-config" set --machine "$key\\ServiceAddress" --text "${address%:*}"
"$bin/vistrel-config" set --machine "$key\\ServiceAddress" Port --number "${address##*:}"
# The progress window closes by itself once everything is uploaded.
"$bin/vistrel-config" set "$key\\Settings" Upload_AutoClose --number 1

# The bus starts the agent with its own environment, which has not heard of the display yet.
env_update=(QT_QPA_PLATFORM=xcb "DISPLAY=$DISPLAY")
[ -n "${XAUTHORITY:-}" ] && env_update+=("XAUTHORITY=$XAUTHORITY")
dbus-update-activation-environment "${env_update[@]}"
"$bin/deskagent" /RegServer
echo "$password" | "$bin/deskagent" --store-credentials "$email"
echo "Agent registered on the session bus; $email signs in automatically"

sample="$demo/Sample folder"
mkdir -p "$sample"
printf 'Things to pack:\n- passport\n- charger\n- sun hat\n' >"$sample/packing list.txt"
printf 'day,city\n1,Lisbon\n2,Sintra\n3,Porto\n' >"$sample/itinerary.csv"
head -c 8388608 /dev/urandom >"$sample/camera raw.bin"

echo "Uploading \"$sample\" through the agent..."
page=$(/usr/bin/python3 scripts/upload-folder.py --name "Demo trip" --wait 120 "$sample")
echo "Uploaded. The folder's page: $page"
echo "Handing \"$sample\" to the upload window through shellverb, as a file manager does..."
"$bin/shellverb" "$sample" || { echo "shellverb could not hand the folder to the agent" >&2; exit 1; }

# The agent's upload window for the three files: wait for it, show it, and press "Upload Now" for the
# user. The window opens at its template's size (315 x 312 dialog units), and the button's middle lies
# 90.5 units left of its right edge and 11 units above its bottom; it takes clicks once the items are
# ready.
window=""
for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Upload 3 File\(s\)$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the upload window did not open" >&2; exit 1; }
sleep 2
shot="$PWD/build/demo-upload-window.png"
import -window "$window" "$shot" 2>/dev/null && echo "The upload window: $shot"
eval "$(xdotool getwindowgeometry --shell "$window")"
for _ in $(seq 30); do
    xdotool search --onlyvisible --name '^Upload 3 File\(s\)$' >/dev/null 2>&1 || break
    xdotool mousemove --window "$window" $((WIDTH - WIDTH * 905 / 3150)) $((HEIGHT - HEIGHT * 11 / 312)) click 1 \
        2>/dev/null || true
    sleep 1
done
echo "\"Upload Now\" pressed; the progress window shows the upload..."
folder_id=$(sed -E 's|.*/webfolder/([^/]+)/.*|\1|' <<<"$page")
stored=0
for _ in $(seq 600); do
    stored=$(/usr/bin/python3 scripts/upload-folder.py --count "$folder_id") || stored=0
    [ "$stored" -ge 6 ] && break
    sleep 0.2
done
[ "$stored" -ge 6 ] || { echo "the upload window's files did not arrive" >&2; exit 1; }
echo "Uploaded through the upload window: the folder holds $stored files. Its page: $page"
if [ -t 0 ]; then
    read -r -p "Press Enter to end the demo (the agent and the local service stop)... " _
fi
