#!/usr/bin/env bash
# Tries the suite without an account elsewhere: starts the embedded local service on a free loopback
# port with a demo account, points a throw-away settings folder at it and signs in through the agent's
# service core. Nothing of the real user's settings is touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build

demo=$(mktemp -d /tmp/vistrel-demo.XXXXXX)
service_pid=""
cleanup() {
    [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null
    rm -rf "$demo"
}
trap cleanup EXIT

email=demo@vistrel.local
password=demo-password
echo "$password" | build/bin/localservice --data "$demo/service" --add-user "$email" -
build/bin/localservice --data "$demo/service" --set-notice "$email" "Welcome to the Vistrel demo." "" >/dev/null

build/bin/localservice --data "$demo/service" --port 0 >"$demo/service.out" &
service_pid=$!
for _ in $(seq 100); do grep -q '^listening on' "$demo/service.out" && break; sleep 0.1; done
address=$(sed -n 's/^listening on //p' "$demo/service.out")
[ -n "$address" ] || { echo "the local service did not start" >&2; exit 1; }
echo "Local service listening on http://$address/"

export XDG_CONFIG_HOME="$demo/config" VISTREL_MACHINE_CONF="$demo/machine.conf"
key='Software\Norvane\Vistrel\ServiceAddress'
build/bin/vistrel-config set --machine "$key" --text "${address%:*}"
build/bin/vistrel-config set --machine "$key" Port --number "${address##*:}"

echo "$password" | build/bin/vistrel-cli login "$email"
