#!/usr/bin/env bash
# Installs the build into a throw-away prefix (with a space and a "%" in its path) and checks that the suite
# runs from there alone: the program folder's layout (the private libraries and plugins in lib/vistrel,
# nothing straight in lib/), every Vistrel library resolved inside lib/vistrel through the run paths,
# the installed agent's --version and /RegServer loading the control plugin from there, and the
# installed entries naming the installed programs.
# Usage: installedsuite.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/program 100% folder"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$root/install.log" || { cat "$root/install.log"; exit 1; }

for file in bin/deskagent bin/shellverb bin/vistrel-config bin/vistrel-cli bin/vistrel-localservice \
    lib/vistrel/libvistrel_core.so lib/vistrel/libvistrel_agentconnection.so lib/vistrel/libitemsheet.so \
    lib/vistrel/libpostpanel.so lib/vistrel/libmarkupdesk.so lib/vistrel/libwebstrip.so \
    etc/vistrel/machine.conf etc/vistrel/classes.conf share/vistrel/new_message.wav \
    share/vistrel/res/thumb.bmp share/vistrel/res/failed_thumb.bmp \
    share/dbus-1/services/deskagent.PollingClient.service share/applications/vistrel-deskagent.desktop \
    share/icons/hicolor/16x16/apps/vistrel.png share/icons/hicolor/64x64/apps/vistrel.png \
    share/kio/servicemenus/vistrel-upload.desktop share/nemo/actions/vistrel-upload.nemo_action \
    share/nautilus-python/extensions/vistrel_upload.py; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done

stray=$(find "$prefix/lib" -maxdepth 1 -type f)
[ -z "$stray" ] || fail "files straight in lib/ instead of lib/vistrel: $stray"
if [ -e "$prefix/res" ]; then fail "the pictures are installed in res/, not share/vistrel/res/"; fi

# Nothing installed names the build folder; the binaries find their libraries through $ORIGIN:
# programs in ../lib/vistrel, libraries and plugins beside themselves.
if grep -rIl --fixed-strings "$build" "$prefix"; then fail "installed text files name the build folder"; fi
runpath() { readelf -d "$1" | sed -nE 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]$/\2/p'; }
for binary in "$prefix"/bin/* "$prefix"/lib/vistrel/*.so; do
    readelf -h "$binary" >/dev/null 2>&1 || continue
    case "$binary" in
    "$prefix"/bin/*) expected='$ORIGIN/../lib/vistrel' ;;
    *) expected='$ORIGIN' ;;
    esac
    [ "$(runpath "$binary")" = "$expected" ] || fail "$(basename "$binary") has the run path '$(runpath "$binary")'"
    while IFS= read -r line; do
        [[ "$line" != *"not found"* ]] || { fail "$(basename "$binary"): $line"; continue; }
        resolved=$(realpath "$(sed -E 's/.*=> (.*) \(0x[0-9a-f]+\)$/\1/' <<<"$line")")
        [[ "$resolved" == "$prefix/lib/vistrel/"* ]] || fail "$(basename "$binary") loads $resolved"
    done < <(ldd "$binary" | grep -E 'libvistrel|libitemsheet|libwebstrip|not found' || true)
done

# The entries run the installed programs: the desktop entries spell a "%" of the path as "%%"
# (packaging_installedentries reads them back with the entry reader).
for entry in share/dbus-1/services/deskagent.PollingClient.service share/nautilus-python/extensions/vistrel_upload.py; do
    grep -qF "$prefix/bin/" "$prefix/$entry" || fail "$entry does not name $prefix/bin"
done
for entry in share/applications/vistrel-deskagent.desktop share/kio/servicemenus/vistrel-upload.desktop \
    share/nemo/actions/vistrel-upload.nemo_action; do
    grep -qF "Exec=\"${prefix//%/%%}/bin/" "$prefix/$entry" || fail "$entry does not name $prefix/bin"
done
if [ -e "$prefix/wav" ]; then fail "the sounds are installed in wav/, not share/vistrel/"; fi
for control in libitemsheet libpostpanel libmarkupdesk; do
    grep -qF "text:$prefix/lib/vistrel/$control.so" "$prefix/etc/vistrel/classes.conf" ||
        fail "the installed classes file does not name the installed $control.so"
done

# The installed programs, with settings of their own and nothing pointing at the build.
run() {
    env -u VISTREL_CLASSES_CONF -u VISTREL_MACHINE_CONF -u VISTREL_BIN_DIR -u LD_LIBRARY_PATH \
        XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" "$@"
}
version=$(run "$prefix/bin/deskagent" --version) || fail "deskagent --version failed"
[ -n "$version" ] || fail "deskagent --version printed nothing"
[ "$(run "$prefix/bin/shellverb" --menu-text)" = "Upload to my Vistrel account" ] || fail "shellverb --menu-text"

rm -f "$prefix/etc/vistrel/classes.conf"
run env LD_DEBUG=files LD_DEBUG_OUTPUT="$root/loads" "$prefix/bin/deskagent" /RegServer ||
    fail "deskagent /RegServer failed"
cat "$root"/loads.* >"$root/loads"
grep -qF "file=$prefix/lib/vistrel/libitemsheet.so" "$root/loads" || fail "/RegServer did not load the installed plugin"
if grep -F "$build" "$root/loads"; then fail "the installed agent loaded files of the build folder"; fi
for control in libitemsheet libpostpanel libmarkupdesk; do
    grep -qF "text:$prefix/lib/vistrel/$control.so" "$prefix/etc/vistrel/classes.conf" ||
        fail "/RegServer did not enter the installed $control.so"
done
grep -qF "$prefix/bin/deskagent" "$root/data/dbus-1/services/deskagent.PollingClient.service" ||
    fail "/RegServer did not register the installed agent"
controls=$(run "$prefix/bin/vistrel-config" controls)
[[ "$controls" == *"itemsheet.ShareFileUI	$prefix/lib/vistrel/libitemsheet.so"* ]] || fail "vistrel-config controls: $controls"

[ $failures -eq 0 ] && echo "the installed suite runs from $prefix"
exit $((failures > 0))
