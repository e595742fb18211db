#!/usr/bin/env bash
# Installs the build into a throw-away prefix (with a space and a "%" in its path) and checks that the suite
# runs from there alone: the program folder's layout, every Vistrel library resolved inside the
# prefix, the installed agent's --version and /RegServer loading the control plugin from the prefix's
# lib/, and the installed entries naming the installed programs.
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
    lib/libvistrel_core.so lib/libvistrel_agentconnection.so lib/libitemsheet.so \
    etc/vistrel/machine.conf etc/vistrel/classes.conf share/vistrel/new_message.wav \
    share/dbus-1/services/deskagent.PollingClient.service share/applications/vistrel-deskagent.desktop \
    share/icons/hicolor/16x16/apps/vistrel.png share/icons/hicolor/64x64/apps/vistrel.png \
    share/kio/servicemenus/vistrel-upload.desktop share/nemo/actions/vistrel-upload.nemo_action \
    share/nautilus-python/extensions/vistrel_upload.py; do
    [ -e "$prefix/$file" ] || fail "$file is not installed"
done

# Nothing installed names the build folder; the binaries find their libraries through $ORIGIN.
if grep -rIl --fixed-strings "$build" "$prefix"; then fail "installed text files name the build folder"; fi
for binary in "$prefix"/bin/* "$prefix"/lib/*.so; do
    while IFS= read -r line; do
        [[ "$line" != *"not found"* ]] || { fail "$(basename "$binary"): $line"; continue; }
        resolved=$(realpath "$(sed -E 's/.*=> (.*) \(0x[0-9a-f]+\)$/\1/' <<<"$line")")
        [[ "$resolved" == "$prefix/lib/"* ]] || fail "$(basename "$binary") loads $resolved"
    done < <(ldd "$binary" | grep -E 'libvistrel|libitemsheet|not found' || true)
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
for control in libitemsheet libpostpanel; do
    grep -qF "text:$prefix/lib/$control.so" "$prefix/etc/vistrel/classes.conf" ||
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
grep -qF "file=$prefix/lib/libitemsheet.so [0];  dynamically loaded" "$root/loads" ||
    grep -qF "file=$prefix/lib/libitemsheet.so" "$root/loads" || fail "/RegServer did not load the installed plugin"
if grep -F "$build" "$root/loads"; then fail "the installed agent loaded files of the build folder"; fi
for control in libitemsheet libpostpanel; do
    grep -qF "text:$prefix/lib/$control.so" "$prefix/etc/vistrel/classes.conf" ||
        fail "/RegServer did not enter the installed $control.so"
done
grep -qF "$prefix/bin/deskagent" "$root/data/dbus-1/services/deskagent.PollingClient.service" ||
    fail "/RegServer did not register the installed agent"
controls=$(run "$prefix/bin/vistrel-config" controls)
[[ "$controls" == *"itemsheet.ShareFileUI	$prefix/lib/libitemsheet.so"* ]] || fail "vistrel-config controls: $controls"

[ $failures -eq 0 ] && echo "the installed suite runs from $prefix"
exit $((failures > 0))
