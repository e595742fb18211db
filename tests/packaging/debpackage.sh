#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: its control fields (dependencies worked out by
# dpkg-shlibdeps), its contents and conffiles, and lintian (errors fail, and so do its warnings about
# where the libraries and files lie and overrides nothing needs; other warnings are printed). With
# VISTREL_PACKAGE_INSTALL_TEST=1, as root in a throw-away container, it also installs the package
# with apt-get, starts the installed deskagent, purges the package and looks for stray files; it
# says so when it skips that part.
# Usage: debpackage.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

(cd "$out" && cpack --config "$build/CPackConfig.cmake" -G DEB >"$out/cpack.log" 2>&1) ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vistrel-desktop_*.deb)
echo "built $(basename "$deb")"

control=$(dpkg-deb --info "$deb")
depends=$(sed -n 's/^ Depends: //p' <<<"$control")
for library in libqt6widgets6 libqt6dbus6 libcurl4 libsecret-1-0 libsodium23 libjpeg62-turbo libc6 qt6-qpa-plugins \
    libqt6webenginecore6-bin libqt6webenginewidgets6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
[[ "$depends" != *"vistrel"* ]] || fail "Depends names the package's own libraries: $depends"
recommends=$(sed -n 's/^ Recommends: //p' <<<"$control")
[[ "$recommends" == *"libmp3lame0"* ]] || fail "Recommends lacks libmp3lame0 (the recorder's MP3 encoder): $recommends"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for path in ./usr/bin/deskagent ./usr/bin/shellverb ./usr/bin/vistrel-localservice ./usr/lib/vistrel/libitemsheet.so \
    ./usr/lib/vistrel/libvistrel_core.so ./usr/lib/vistrel/libwebstrip.so ./etc/vistrel/classes.conf \
    ./etc/vistrel/machine.conf ./usr/share/vistrel/new_message.wav \
    ./usr/share/vistrel/res/thumb.bmp ./usr/share/vistrel/res/failed_thumb.bmp \
    ./usr/share/dbus-1/services/deskagent.PollingClient.service ./usr/share/applications/vistrel-deskagent.desktop \
    ./usr/share/icons/hicolor/64x64/apps/vistrel.png ./usr/share/kio/servicemenus/vistrel-upload.desktop \
    ./usr/share/nemo/actions/vistrel-upload.nemo_action ./usr/share/nautilus-python/extensions/vistrel_upload.py; do
    grep -qxF "$path" <<<"$contents" || fail "the package lacks $path"
done
# A program named after nothing of ours would clash with other packages' in /usr/bin.
if grep -qxF ./usr/bin/localservice <<<"$contents"; then fail "the local service is installed as /usr/bin/localservice"; fi
# The suite's libraries are private: none straight in /usr/lib, where the dynamic linker looks for
# every program. Its pictures belong below /usr/share.
if grep -E '^\./usr/lib/[^/]+$' <<<"$contents"; then fail "the package puts libraries straight into /usr/lib"; fi
if grep -E '^\./usr/res(/|$)' <<<"$contents"; then fail "the package installs /usr/res"; fi
if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -qx ./triggers; then
    fail "the package asks for ldconfig, which its private libraries do not need"
fi
classes=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./etc/vistrel/classes.conf)
for control in libitemsheet libpostpanel libmarkupdesk; do
    grep -qF "text:/usr/lib/vistrel/$control.so" <<<"$classes" || fail "the package's classes file does not name $control.so"
done
# Under /usr, save the settings files, which the programs read from the system's /etc/vistrel, and
# the web host's manifest in the folder Chromium reads.
if grep -vE "^\./(usr|etc/vistrel|etc/chromium/native-messaging-hosts)(/|\$)|^\./etc/\$|^\./etc/chromium/\$" <<<"$contents"; then
    fail "the package installs outside /usr"
fi
grep -qxF ./etc/chromium/native-messaging-hosts/norvane.vistrel.webstrip.json <<<"$contents" ||
    fail "the package lacks the web host's manifest for Chromium"
grep -qxF ./usr/lib/mozilla/native-messaging-hosts/norvane.vistrel.webstrip.json <<<"$contents" ||
    fail "the package lacks the web host's manifest for Firefox"
conffiles=$'/etc/vistrel/machine.conf\n/etc/vistrel/classes.conf\n/etc/chromium/native-messaging-hosts/norvane.vistrel.webstrip.json'
[ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles)" = "$conffiles" ] ||
    fail "the settings files and the web host's manifests are not the package's conffiles"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/dbus-1/services/deskagent.PollingClient.service |
    grep -qxF "Exec='/usr/bin/deskagent'" || fail "the bus activation file does not start /usr/bin/deskagent"

if command -v lintian >/dev/null; then
    lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || true
    cat "$out/lintian.log"
    if grep -q '^E: ' "$out/lintian.log"; then fail "lintian reports errors"; fi
    placement='sharedobject-in-library-directory-missing-soname|custom-library-search-path|shared-library-lacks-version'
    placement+='|package-name-doesnt-match-sonames|non-standard-dir-in-usr|package-has-unnecessary-activation-of-ldconfig-trigger'
    placement+='|unused-override|mismatched-override'
    if grep -E "^[EW]: .*($placement)" "$out/lintian.log"; then fail "lintian warns where files lie"; fi
else
    echo "lintian is not installed: the package was not checked by it"
fi

in_container() { [ -e /.dockerenv ] || [ -e /run/.containerenv ] || grep -qaE 'container=' /proc/1/environ 2>/dev/null; }
if [ "${VISTREL_PACKAGE_INSTALL_TEST:-}" != 1 ]; then
    echo "SKIPPED the package install test: set VISTREL_PACKAGE_INSTALL_TEST=1 in a throw-away container to run it"
elif [ "$(id -u)" -ne 0 ] || ! in_container; then
    echo "SKIPPED the package install test: it runs only as root in a throw-away container"
else
    before=$(mktemp)
    find /usr /etc -xdev 2>/dev/null | sort >"$before"
    DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >"$out/apt.log" 2>&1 || { cat "$out/apt.log"; fail "apt-get install"; }
    home=$(mktemp -d)
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" /usr/bin/deskagent --version ||
        fail "the installed deskagent does not run"
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" /usr/bin/deskagent /RegServer ||
        fail "the installed deskagent /RegServer"
    [ -f /etc/vistrel/machine.conf ] || fail "the package did not install /etc/vistrel/machine.conf"
    # Purged, since removing keeps the settings files as an administrator's changes.
    DEBIAN_FRONTEND=noninteractive apt-get purge -y vistrel-desktop >>"$out/apt.log" 2>&1 || fail "apt-get purge"
    stray=$(comm -13 "$before" <(find /usr /etc -xdev 2>/dev/null | sort) | grep -iE 'vistrel|deskagent|shellverb' || true)
    [ -z "$stray" ] || fail "files left after apt-get purge: $stray"
    rm -rf "$home" "$before"
fi

[ $failures -eq 0 ] && echo "the package is sound"
exit $((failures > 0))
