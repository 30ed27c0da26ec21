#!/usr/bin/env bash
# The installer under Wine, as a Windows user meets it: installing into a
# folder of one's own, upgrading and uninstalling while Linkweir runs,
# upgrading into another folder, refusing a downgrade, and the questions an
# interactive run asks. After an uninstall nothing of it is left: no folder,
# no Start-menu entry, no key in the registry.
#
#   installer_test.sh CASE BUILD_DIR VERSION PROBE_EXE
#
# WINEPREFIX and DISPLAY come from scripts/windows_tests.sh. Ends only the
# processes it started, by their ids.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
case=$1 build=$2 version=$3 probe=$(realpath "$4")
: "${WINEPREFIX:?the Wine prefix is set by scripts/windows_tests.sh}"
# A version before this one, for the upgrades.
older=0.9

started=()
work=$(mktemp -d -p "$build" installer-XXXXXX)
own_home "$work/home"
program_files=$WINEPREFIX/drive_c/Program\ Files/Linkweir
custom='C:\linkweir-installer-test'
custom_unix=$WINEPREFIX/drive_c/linkweir-installer-test
other='C:\linkweir-installer-other'
other_unix=$WINEPREFIX/drive_c/linkweir-installer-other
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Linkweir'
vendor_key='HKLM\Software\The Linkweir developers'
settings=
cleanup() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work" "$custom_unix" "$other_unix" "$program_files"
    [ -n "$settings" ] && rm -f "$settings/linkweir.ini" "$settings/linkweir.list"
    forget_installation
}
trap cleanup EXIT

# What a failed run may have left in the prefix: a later run starts afresh
# rather than meeting an installation whose files are gone.
forget_installation() {
    wine reg delete "$uninstall_key" /f >/dev/null 2>&1 || true
    wine reg delete "$vendor_key" /f >/dev/null 2>&1 || true
    find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$WINEPREFIX/drive_c/users" -ipath '*Start Menu*' -iname 'Linkweir*' -exec rm -rf {} + 2>/dev/null || true
}
forget_installation

# The installer of version $1, as $work/v$1/linkweir-$1-win64.exe, and the
# program file it carries as $work/v$1/linkweir.exe.
make_installer() {
    local v=$1 parts
    parts=$(echo "$v.0.0.0" | cut -d. -f1-4)
    (cd "$build" && cpack -B "$work/v$v" -D CPACK_PACKAGE_VERSION="$v" -D CPACK_PACKAGE_FILE_NAME="linkweir-$v-win64" \
        -D CPACK_LINKWEIR_FILE_VERSION="$parts" >"$work/cpack-$v.log" 2>&1) || fail "cpack: $(cat "$work/cpack-$v.log")"
    [ -f "$work/v$v/linkweir-$v-win64.exe" ] || fail "no installer of $v: $(ls "$work/v$v")"
    cp "$(find "$work/v$v/_CPack_Packages" -name linkweir.exe | head -n 1)" "$work/v$v/linkweir.exe"
}
installer() { echo "$work/v$1/linkweir-$1-win64.exe"; }

# Runs the installer of version $1 with the other arguments; sets `code`.
install() {
    local v=$1
    shift
    code=0
    wine "$(installer "$v")" "$@" >>"$work/install.log" 2>&1 || code=$?
}

# The entries a Start menu shows, for every user or this one.
start_menu_entries() {
    find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu" \
        "$WINEPREFIX/drive_c/users" -ipath '*Start Menu*' -iname 'Linkweir*' 2>/dev/null || true
}
# A value of the entry in the list of programs, as `reg query` shows it.
entry_value() { wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v name="$1" '$1 == name { $1 = ""; $2 = ""; sub(/^  /, ""); print }'; }

# Starts the program installed in $1 (a Linux path); `program` is its id.
start_installed() {
    # An earlier test's copy, which Wine may still hold, is not this one's.
    wine "$probe" empty || fail "the clipboard could not be emptied"
    wine "$1/linkweir.exe" >>"$work/program.log" 2>&1 &
    program=$!
    started+=("$program")
    wait_for bash -c "[ -n \"\$(xdotool search --all --onlyvisible --pid $program --name '^Linkweir\$' 2>/dev/null)\" ]" ||
        fail "the installed program showed no window: $(cat "$work/program.log")"
}
# Waits for the program started last to have ended.
wait_ended() { wait_for bash -c "! kill -0 $program 2>/dev/null" || fail "$1: Linkweir still runs"; }

# Uninstalls the installation in $1 (a Linux path) silently. The uninstaller
# runs a copy of itself and returns at once; what it takes away goes soon
# after.
uninstall() {
    wine "$1/Uninstall.exe" /S >>"$work/uninstall.log" 2>&1 || fail "the uninstaller failed: $(cat "$work/uninstall.log")"
    wait_for bash -c "[ ! -e '$1' ]" || fail "left behind: $(find "$1")"
}
expect_nothing_left() {
    [ ! -e "$custom_unix" ] && [ ! -e "$other_unix" ] && [ ! -e "$program_files" ] ||
        fail "folders left: $(ls -d "$custom_unix" "$other_unix" "$program_files" 2>/dev/null)"
    [ -z "$(start_menu_entries)" ] || fail "Start-menu entries left: $(start_menu_entries)"
    ! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the list of programs still names Linkweir"
    ! wine reg query "$vendor_key" >/dev/null 2>&1 || fail "the vendor's key is left: $(wine reg query "$vendor_key" /s)"
}

# The texts of the installer's question, once it shows.
question() {
    local texts
    for _ in $(seq 100); do
        texts=$(wine "$probe" texts "Linkweir Setup" 2>/dev/null | tr -d '\r') && [ -n "$texts" ] && { echo "$texts"; return 0; }
        sleep 0.1
    done
    return 1
}

case $case in
InstallsStartsAndUninstallsLeavingNothing)
    make_installer "$version"
    # An earlier version's installer kept the folder under a key of the vendor's.
    wine reg add "$vendor_key\\Linkweir" /ve /d "$custom" /f >/dev/null 2>&1
    install "$version" /S "/D=$custom"
    [ "$code" = 0 ] || fail "the installer ended with $code: $(cat "$work/install.log")"
    cmp -s "$custom_unix/linkweir.exe" "$work/v$version/linkweir.exe" || fail "no linkweir.exe installed: $(ls -R "$custom_unix" 2>&1)"
    [ -f "$custom_unix/Uninstall.exe" ] || fail "no uninstaller"
    [ "$(start_menu_entries | wc -l)" = 1 ] || fail "the Start-menu entries: $(start_menu_entries)"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "the list of programs says version $(entry_value DisplayVersion)"
    [ "$(entry_value InstallLocation)" = "$custom" ] || fail "the list of programs says it is in $(entry_value InstallLocation)"
    [ "$(entry_value DisplayIcon)" = "$custom\\linkweir.exe" ] || fail "the list of programs shows the icon $(entry_value DisplayIcon)"
    [ $(($(entry_value EstimatedSize))) -gt 100 ] || fail "the list of programs says its size is $(entry_value EstimatedSize) KB"
    [ "$(entry_value QuietUninstallString)" = "\"$custom\\Uninstall.exe\" /S" ] ||
        fail "the quiet uninstall is $(entry_value QuietUninstallString)"
    ! wine reg query "$vendor_key" >/dev/null 2>&1 || fail "the earlier version's key stays"
    # The installer says what it is.
    [ "$(wine "$probe" version "$(winepath -w "$(installer "$version")")" 2>/dev/null | tr -d '\r' | head -n 1)" = "$version" ] ||
        fail "the installer's version information: $(wine "$probe" version "$(winepath -w "$(installer "$version")")" 2>&1)"

    # Uninstalled while it runs: it is closed first, and all of it goes.
    start_installed "$custom_unix"
    uninstall "$custom_unix"
    wait_ended "the uninstall"
    expect_nothing_left
    ;;

UpgradesWhileItRunsWhereItWasInstalled)
    make_installer "$older"
    make_installer "$version"
    install "$older" /S "/D=$custom"
    [ "$code" = 0 ] || fail "the older installer ended with $code"
    # What the older version installed: another program file than this one's.
    printf 'older' >>"$custom_unix/linkweir.exe"
    start_installed "$custom_unix"
    # What it caught and had not saved is in its record, and comes back.
    settings=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Linkweir
    printf 'https://kept.example/' | timeout 10 xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 ||
        fail "the running program did not read the copy"
    wait_for test -s "$settings/linkweir.list" || fail "the copy has no record"

    # Silent, and without /D=: the upgrade closes it and goes where it was.
    install "$version" /S
    [ "$code" = 0 ] || fail "the upgrade ended with $code: $(cat "$work/install.log")"
    wait_ended "the upgrade"
    cmp -s "$custom_unix/linkweir.exe" "$work/v$version/linkweir.exe" || fail "the program file was not replaced"
    [ ! -e "$program_files" ] || fail "the upgrade went to Program Files: $(ls "$program_files")"
    [ "$(ls "$custom_unix" | sort | tr '\n' ' ')" = "Uninstall.exe linkweir.exe " ] || fail "the folder holds: $(ls "$custom_unix")"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "the list of programs says version $(entry_value DisplayVersion)"
    [ "$(entry_value InstallLocation)" = "$custom" ] || fail "the list of programs says it is in $(entry_value InstallLocation)"
    [ "$(start_menu_entries | wc -l)" = 1 ] || fail "the Start-menu entries: $(start_menu_entries)"

    # The list it had comes back at its next start.
    start_installed "$custom_unix"
    wait_for bash -c "[ \"\$(wine '$probe' box Linkweir 2>/dev/null | tr -d '\r')\" = \"1 unsaved URL came back.\" ]" ||
        fail "the next start said: $(wine "$probe" box Linkweir 2>&1)"

    # A silent downgrade is refused, and changes nothing.
    install "$older" /S
    [ "$code" = 2 ] || fail "the downgrade ended with $code"
    kill -0 "$program" 2>/dev/null || fail "the refused downgrade ended Linkweir"
    cmp -s "$custom_unix/linkweir.exe" "$work/v$version/linkweir.exe" || fail "the refused downgrade changed the program"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "after the downgrade the list of programs says $(entry_value DisplayVersion)"

    uninstall "$custom_unix"
    wait_ended "the uninstall"
    expect_nothing_left
    ;;

UpgradesIntoAnotherFolderTakingTheOldAway)
    make_installer "$older"
    make_installer "$version"
    install "$older" /S "/D=$custom"
    [ "$code" = 0 ] || fail "the older installer ended with $code"
    install "$version" /S "/D=$other"
    [ "$code" = 0 ] || fail "the upgrade ended with $code: $(cat "$work/install.log")"
    cmp -s "$other_unix/linkweir.exe" "$work/v$version/linkweir.exe" || fail "nothing installed in the other folder"
    [ ! -e "$custom_unix" ] || fail "the old folder stays: $(ls "$custom_unix")"
    [ "$(entry_value InstallLocation)" = "$other" ] || fail "the list of programs says it is in $(entry_value InstallLocation)"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "the list of programs says version $(entry_value DisplayVersion)"
    [ "$(start_menu_entries | wc -l)" = 1 ] || fail "the Start-menu entries: $(start_menu_entries)"
    uninstall "$other_unix"
    expect_nothing_left
    ;;

AsksNamingBothVersions)
    make_installer "$older"
    make_installer "$version"
    # Runs the installer of version $1 without /S, checks that its question
    # is $2 and answers $3: no, which changes nothing.
    ask() {
        wine "$(installer "$1")" >>"$work/install.log" 2>&1 &
        local asking=$! texts
        started+=("$asking")
        texts=$(question) || fail "the installer of $1 asked nothing"
        grep -qxF "$2" <<<"$texts" || fail "the installer of $1 asks: $texts"
        wine "$probe" press "Linkweir Setup" "$3" || fail "no $3 button: $texts"
        code=0
        wait "$asking" || code=$?
        [ "$code" = 2 ] || fail "the installer of $1 ended with $code after $3"
    }
    install "$older" /S "/D=$custom"
    [ "$code" = 0 ] || fail "the older installer ended with $code"
    ask "$version" "Linkweir $older is installed. Setup replaces it with Linkweir $version." Cancel
    [ "$(entry_value DisplayVersion)" = "$older" ] || fail "after Cancel the list of programs says $(entry_value DisplayVersion)"
    install "$version" /S
    [ "$code" = 0 ] || fail "the upgrade ended with $code"
    ask "$older" "Linkweir $version is installed, which is newer than Linkweir $older." "&No"
    [ "$(entry_value DisplayVersion)" = "$version" ] || fail "after No the list of programs says $(entry_value DisplayVersion)"
    uninstall "$custom_unix"
    expect_nothing_left
    ;;

InstallsInteractivelyAndRunsIt)
    make_installer "$version"
    wine "$(installer "$version")" >>"$work/install.log" 2>&1 &
    setup=$!
    started+=("$setup")
    # Page by page, as a user clicks through: no licence to agree to, and
    # the last page offers to run the program.
    pages=()
    for button in "&Next >" "&Install"; do
        texts=$(question) || fail "no installer window"
        pages+=("$texts")
        grep -qxF "$button" <<<"$texts" || fail "no $button on the page: $texts"
        wine "$probe" press "Linkweir Setup" "$button" || fail "$button could not be pressed"
        wait_for bash -c "! wine '$probe' texts 'Linkweir Setup' 2>/dev/null | tr -d '\r' | grep -qxF '$button'" ||
            fail "the page after $button did not come"
    done
    wait_for bash -c "wine '$probe' texts 'Linkweir Setup' 2>/dev/null | tr -d '\r' | grep -qxF 'Run Linkweir'" ||
        fail "the last page offers no run: $(question)"
    printf '%s\n' "${pages[@]}" | grep -qi 'licen[cs]e\|I &Agree' && fail "a licence page: ${pages[*]}"
    wine "$probe" press "Linkweir Setup" "&Finish" || fail "no Finish button"
    code=0
    wait "$setup" || code=$?
    [ "$code" = 0 ] || fail "the installer ended with $code"
    # The program starts, as its user.
    wait_for bash -c "[ -n \"\$(xdotool search --all --onlyvisible --name '^Linkweir\$' 2>/dev/null)\" ]" ||
        fail "Linkweir did not start"
    program=$(xdotool getwindowpid "$(xdotool search --all --onlyvisible --name '^Linkweir$' | head -n 1)")
    started+=("$program")
    [ "$(entry_value InstallLocation)" = 'C:\Program Files\Linkweir' ] || fail "installed in $(entry_value InstallLocation)"
    uninstall "$program_files"
    wait_for bash -c "! kill -0 $program 2>/dev/null" || { kill "$program"; fail "the uninstall left Linkweir running"; }
    expect_nothing_left
    ;;

*)
    fail "no such case: $case"
    ;;
esac
echo "passed: $case"
