#!/usr/bin/env bash
# Installs the tools the picture benchmark compares against, then runs it. The tools are needed
# only here, never by the build or the tests.
set -euo pipefail
tools=(imagemagick libvips-tools)
missing=()
for p in "${tools[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get -qq -o DPkg::Lock::Timeout=600 install -y --no-install-recommends "${missing[@]}" >/dev/null \
        || echo "bench_pictures: could not install ${missing[*]}; those comparisons are skipped"
fi
exec "$(dirname "$0")/pictures_timing" "$@"
