#!/usr/bin/env bash
# The installer under Wine: installs silently into a folder of its own,
# starts the installed program from there, uninstalls silently and finds
# nothing of it left: no folder, no Start-menu entry, no uninstall entry.
#
#   installer_test.sh BUILD_DIR VERSION
#
# WINEPREFIX and DISPLAY come from scripts/windows_tests.sh. Ends only the
# processes it started, by their ids.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
build=$1 version=$2
: "${WINEPREFIX:?the Wine prefix is set by scripts/windows_tests.sh}"

started=()
work=$(mktemp -d -p "$build" installer-XXXXXX)
target='C:\linkweir-installer-test'
target_unix=$WINEPREFIX/drive_c/linkweir-installer-test
cleanup() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work" "$target_unix"
    forget_installation
}
trap cleanup EXIT

# What a failed run may have left in the prefix: a later run starts afresh
# rather than meeting an installation whose files are gone.
forget_installation() {
    wine reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Linkweir' /f >/dev/null 2>&1 || true
    find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$WINEPREFIX/drive_c/users" -ipath '*Start Menu*' -iname 'Linkweir*' -exec rm -rf {} + 2>/dev/null || true
}
forget_installation

(cd "$build" && cpack -B "$work" >"$work/cpack.log" 2>&1) || fail "cpack: $(cat "$work/cpack.log")"
installer=$work/linkweir-$version-win64.exe
[ -f "$installer" ] || fail "no $installer: $(ls "$work")"

# The entries a Start menu shows, for every user or this one.
start_menu_entries() {
    find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$WINEPREFIX/drive_c/users" -ipath '*Start Menu*' -iname 'Linkweir*' 2>/dev/null || true
}
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Linkweir'

wine "$installer" /S "/D=$target" >"$work/install.log" 2>&1 || fail "the installer failed: $(cat "$work/install.log")"
[ -f "$target_unix/linkweir.exe" ] || fail "no linkweir.exe installed: $(ls -R "$target_unix" 2>&1)"
[ -f "$target_unix/Uninstall.exe" ] || fail "no uninstaller"
[ -n "$(start_menu_entries)" ] || fail "no Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "no entry in the system's list of programs"

# The installed program starts and shows its window.
wine "$target_unix/linkweir.exe" >"$work/program.log" 2>&1 &
program=$!
started+=("$program")
wait_for bash -c "[ -n \"\$(xdotool search --all --onlyvisible --pid $program --name '^Linkweir\$' 2>/dev/null)\" ]" ||
    fail "the installed program showed no window: $(cat "$work/program.log")"
kill "$program"
wait "$program" 2>/dev/null || true

# The uninstaller runs a copy of itself and returns at once; what it takes
# away goes soon after.
wine "$target_unix/Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || fail "the uninstaller failed"
wait_for bash -c "[ ! -e '$target_unix' ]" || fail "left behind: $(find "$target_unix")"
[ -z "$(start_menu_entries)" ] || fail "Start-menu entries left: $(start_menu_entries)"
! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the list of programs still names Linkweir"
echo "passed"
