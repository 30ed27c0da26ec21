#!/usr/bin/env bash
# End-to-end tests of linkweir.exe under Wine, on the X server the test
# command started, with xclip as the program copied from:
#
#   exe_e2e.sh CASE LINKWEIR_EXE WINDOWS_PROBE_EXE
#
# WINEPREFIX (with its lasting wineserver) and DISPLAY come from
# scripts/windows_tests.sh; LINKWEIR_LINUX_PROGRAM names the Linux build's
# program, whose bookmark file the Windows one must match byte for byte.
# Ends only the processes it started, by their ids; its files live in the
# build folder and go at the end.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_test_common.sh"
case=$1 exe=$2 probe=$3

: "${WINEPREFIX:?the Wine prefix is set by scripts/windows_tests.sh}"
: "${DISPLAY:?an X server is needed}"
exe=$(realpath "$exe") probe=$(realpath "$probe")
work=$(mktemp -d -p "$(dirname "$exe")" e2e-XXXXXX)
own_home "$work/home"
started=()
settings=
cleanup() {
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work" "$settings/linkweir.ini" "$settings/linkweir.list" "$settings/linkweir.list.unreadable"
}
trap cleanup EXIT


# The settings folder of the prefix's user, as a Linux path.
settings=$(winepath -u "$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')")/Linkweir
rm -f "$settings/linkweir.ini" "$settings/linkweir.list"
# Each start as the first one: the program makes its folder when it first
# writes there.
rmdir "$settings" 2>/dev/null || true


# The visible X windows of process $1 captioned exactly $2.
windows_of() { xdotool search --all --onlyvisible --pid "$1" --name "^$2\$" 2>/dev/null || true; }

# Each start finds no address on the clipboard: a text without one, in
# the Windows clipboard before the program looks.
start_exe() {
    copy_staying "nothing to catch" 1
    wait_for bash -c "[ \"\$(wine '$probe' clipboard 2>/dev/null)\" = 'nothing to catch' ]" ||
        fail "Wine did not take the copy over"
    # In the case's folder, so a bookmark file is named short: the field
    # takes no more than it shows.
    (cd "$work" && exec wine "$exe" "$@") >>"$work/exe.log" 2>&1 &
    exe_pid=$!
    started+=("$exe_pid")
    wait_for has_window "$exe_pid" || fail "linkweir.exe showed no window: $(cat "$work/exe.log")"
    window=$(windows_of "$exe_pid" Linkweir | head -n 1)
}
has_window() { [ -n "$(windows_of "$1" Linkweir)" ]; }

keys() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "${@:2}"
}
type_text() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool type --clearmodifiers --delay 5 "$2"
}

# A copy whose owner serves one transfer and leaves: done once the program
# has read it.
copy_once() {
    printf '%s' "$1" | timeout 10 xclip -selection clipboard -loops 1 -quiet >/dev/null 2>&1 ||
        fail "nothing read the copy of $(printf %q "$1")"
}
# A copy whose owner stays until the case ends: done once its text has been
# sent (xclip then waits for the request after that one).
copy_staying() {
    local log=$work/xclip-$RANDOM.log
    printf '%s' "$1" | xclip -selection clipboard -verbose >"$log" 2>&1 &
    started+=($!)
    wait_for grep -q "request number $2\$" "$log" || fail "the copy of $(printf %q "$1") was not read: $(cat "$log")"
}

# Whether process $1, a child of this script, has ended: it stays a zombie,
# its id not given to another, until it is waited for.
ended() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 0
    stat=${stat##*) }
    [ "${stat:0:1}" = Z ]
}
# Waits up to WAIT_SECONDS for process $1, a child of this script, to end;
# sets `code` to its exit code (143 when it had to be ended). No watchdog
# subshell: one ended before it has set traps of its own runs this
# script's EXIT trap, cleanup, which takes the list's record away.
wait_exit() {
    local pid=$1
    wait_for ended "$pid" || kill "$pid" 2>/dev/null || true
    code=0
    wait "$pid" || code=$?
}

# The copies every program is given, and the keys that save them in `file`.
make_copies() {
    copy_once "no address here"
    copy_staying "https://one.example/a" 2
    copy_once $'see http://two.example/b?x=1&y=2 now\r\nmail me@example.org, \xc3\xa4 \xe2\x9c\x93\n\thttps://dup.example/\nhttps://dup.example/\n'
}
save_as() {
    keys "$1" alt+t
    type_text "$1" "$2"
    keys "$1" alt+s
}
make_copies_and_save() {
    make_copies
    save_as "$1" "$2"
}

# The Linux program in its own configuration folder, $work/linux-config,
# finding no address on the clipboard at its start; its id in linux_pid.
start_linux_program() {
    : "${LINKWEIR_LINUX_PROGRAM:?the Linux program to compare with is named by the test command}"
    copy_staying "nothing to catch" 1
    mkdir -p "$work/linux-config" "$work/linux-runtime"
    chmod 700 "$work/linux-runtime"
    (cd "$work" && QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/linux-config XDG_RUNTIME_DIR=$work/linux-runtime \
        exec "$LINKWEIR_LINUX_PROGRAM") >"$work/linux.log" 2>&1 &
    linux_pid=$!
    started+=("$linux_pid")
    wait_for has_window "$linux_pid" || fail "the Linux program showed no window: $(cat "$work/linux.log")"
}

# The Linux program's bookmark file of the copies, as $work/linux.htm: made
# in its own configuration folder, finding no address on the clipboard at
# its start either.
linux_bookmarks() {
    start_linux_program
    make_copies_and_save "$(windows_of "$linux_pid" Linkweir | head -n 1)" linux.htm
    wait_for test -s "$work/linux.htm" || fail "the Linux program saved nothing"
    keys "$(windows_of "$linux_pid" Linkweir | head -n 1)" alt+x
    wait_exit "$linux_pid"
    [ "$code" = 0 ] || fail "the Linux program ended with $code"
}

# The lines of the list in the main window, and the text of a box over it.
list_lines() { wine "$probe" list Linkweir 2>/dev/null | tr -d '\r'; }
box_text() { wine "$probe" box Linkweir 2>/dev/null | tr -d '\r'; }
list_count() { wine "$probe" count Linkweir 2>/dev/null | tr -d '\r'; }
# The X window of process $1 that stands over another (a box).
box_of() {
    local w
    for w in $(windows_of "$1" Linkweir); do
        xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' && { echo "$w"; return 0; }
    done
    return 1
}
main_of() {
    local w
    for w in $(windows_of "$1" Linkweir); do
        xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep -q 'window id' || { echo "$w"; return 0; }
    done
    return 1
}
record_there() { [ -e "$settings/linkweir.list" ]; }

case $case in
CopiesReachTheListAndSaveAsOnLinux)
    linux_bookmarks
    start_exe
    windows_file=windows.htm
    make_copies_and_save "$window" "$windows_file"
    wait_for cmp -s "$work/linux.htm" "$work/windows.htm" ||
        fail "the bookmark files differ:"$'\n'"$(diff <(od -c "$work/linux.htm") <(od -c "$work/windows.htm") || true)"
    # The history names the file by its full name.
    expected=$'[dirs]\nEntry1='"$(winepath -w "$work")\\$windows_file"$'\n'
    [ "$(cat "$settings/linkweir.ini" 2>/dev/null; echo .)" = "$expected." ] ||
        fail "the settings file holds: $(cat -A "$settings/linkweir.ini" 2>&1)"
    # All saved: Exit asks nothing.
    keys "$window" alt+x
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "linkweir.exe ended with $code"
    ;;

SecondStartBringsTheFirstForward)
    # A window manager, to say which window is in front.
    openbox --sm-disable >/dev/null 2>&1 &
    started+=($!)
    wait_for xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1
    start_exe
    first=$window
    # The first one minimised, out of the way.
    xdotool windowminimize --sync "$first" || fail "the window could not be minimised"
    wine "$exe" >>"$work/exe.log" 2>&1 &
    second=$!
    started+=("$second")
    wait_exit "$second"
    [ "$code" = 0 ] || fail "the second start ended with $code"
    wait_for bash -c "[ \"\$(xdotool getactivewindow 2>/dev/null)\" = $first ]" ||
        fail "the first window is not in front: active is $(xdotool getactivewindow 2>&1)"
    [ "$(windows_of "$exe_pid" Linkweir | wc -l)" = 1 ] || fail "more than one main window"
    keys "$first" alt+x
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "the first copy ended with $code"
    ;;

EveryRoadOutAsks)
    start_exe
    copy_once "https://unsaved.example/"
    # Each road out shows the box; No keeps the program and its list.
    for road in "alt+x" "alt+f x" "alt+F4"; do
        # shellcheck disable=SC2086
        keys "$window" $road
        wait_for bash -c "[ \$(xdotool search --all --onlyvisible --pid $exe_pid --name '^Linkweir\$' | wc -l) -ge 2 ]" ||
            fail "$road did not ask"
        box=$(windows_of "$exe_pid" Linkweir | grep -vx "$window" | head -n 1)
        keys "$box" n
        wait_for bash -c "[ \$(xdotool search --all --onlyvisible --pid $exe_pid --name '^Linkweir\$' | wc -l) -eq 1 ]" ||
            fail "the box of $road did not go"
        kill -0 "$exe_pid" 2>/dev/null || fail "$road ended the program after No"
    done
    record_there || fail "the unsaved list has no record"
    # Yes ends it, and what the user let go is not brought back.
    keys "$window" alt+x
    wait_for bash -c "[ \$(xdotool search --all --onlyvisible --pid $exe_pid --name '^Linkweir\$' | wc -l) -ge 2 ]" ||
        fail "Exit did not ask"
    keys "$(windows_of "$exe_pid" Linkweir | grep -vx "$window" | head -n 1)" y
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "linkweir.exe ended with $code after Yes"
    ! record_there || fail "a clean exit left the list's record"
    ;;

KilledListComesBackAndSaves)
    linux_bookmarks
    start_exe
    make_copies
    wait_for bash -c "$(declare -f list_lines); probe='$probe'; list_lines | grep -q dup.example" ||
        fail "the copies did not reach the list: $(list_lines)"
    caught=$(list_lines)
    # Not piped: grep -q leaving at its match ends printf with SIGPIPE, a
    # failure under pipefail.
    grep -qx 'https://one.example/a' <<<"$caught" || fail "the list holds: $caught"
    record_there || fail "the list has no record"
    # Ended as a crash or the task manager would: no message, no exit code of its own.
    kill -KILL "$exe_pid"
    wait_exit "$exe_pid"
    [ "$code" = 137 ] || fail "the kill ended linkweir.exe with $code"
    record_there || fail "the kill took the record with it"

    start_exe
    wait_for bash -c "$(declare -f box_of windows_of); box_of $exe_pid >/dev/null" ||
        fail "the next start said nothing: $(box_text)"
    [ "$(box_text)" = "$(printf '%s\n' "$caught" | wc -l) unsaved URL's came back." ] || fail "the box says: $(box_text)"
    keys "$(box_of "$exe_pid")" Return
    wait_for bash -c "$(declare -f box_of windows_of); ! box_of $exe_pid >/dev/null" || fail "the box did not go"
    window=$(main_of "$exe_pid")
    [ "$(list_lines)" = "$caught" ] || fail "the list came back as: $(list_lines)"
    # Unsaved still: Exit would ask. A Save writes them as the Linux program does.
    save_as "$window" windows.htm
    wait_for cmp -s "$work/linux.htm" "$work/windows.htm" ||
        fail "the bookmark files differ (a box says: $(box_text)):"$'\n'"$(diff <(od -c "$work/linux.htm") <(od -c "$work/windows.htm") || true)"
    keys "$window" alt+x
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "linkweir.exe ended with $code after the Save"
    ! record_there || fail "the saved list's record stayed"
    ;;

DamagedRecordIsSetAsideWholeAndSaid)
    # A record the Linux program left when killed, then damaged after its
    # changes: the Windows program reads the same record, keeps the list up
    # to the damage, and keeps the whole record aside.
    start_linux_program
    copy_once $'https://one.example/a\nhttps://two.example/b\n'
    wait_for grep -q two.example "$work/linux-config/linkweir.list" || fail "the Linux program kept no record"
    kill -KILL "$linux_pid"
    wait_exit "$linux_pid"
    mkdir -p "$settings"
    { cat "$work/linux-config/linkweir.list"; printf '\x8f not a change\n'; } >"$settings/linkweir.list"
    cp "$settings/linkweir.list" "$work/damaged.list"
    start_exe
    wait_for bash -c "$(declare -f box_of windows_of); box_of $exe_pid >/dev/null" ||
        fail "the start said nothing: $(box_text)"
    aside=$(winepath -w "$settings/linkweir.list.unreadable" 2>/dev/null | tr -d '\r')
    expected="2 unsaved URL's came back; the rest of the list's record could not be read, and the whole record was set aside as $aside."
    [ "$(box_text)" = "$expected" ] || fail "the box says: $(box_text)"$'\n'"not: $expected"
    keys "$(box_of "$exe_pid")" Return
    wait_for bash -c "$(declare -f box_of windows_of); ! box_of $exe_pid >/dev/null" || fail "the box did not go"
    [ "$(list_lines)" = $'https://one.example/a\nhttps://two.example/b' ] || fail "the list came back as: $(list_lines)"
    cmp -s "$work/damaged.list" "$settings/linkweir.list.unreadable" || fail "the record set aside is not the record as it was"
    record_there || fail "the list that came back has no record"
    kill -KILL "$exe_pid"
    wait_exit "$exe_pid"
    ;;

SessionEndAsksOnce)
    start_exe
    copy_once "https://unsaved.example/"
    wait_for bash -c "$(declare -f list_lines); probe='$probe'; [ -n \"\$(list_lines)\" ]" || fail "the copy did not reach the list"
    record_there || fail "the unsaved list has no record"
    # No: the session goes on, and so does the program with its list.
    wineboot -e >>"$work/wineboot.log" 2>&1 &
    ending=$!
    started+=("$ending")
    wait_for bash -c "$(declare -f box_of windows_of); box_of $exe_pid >/dev/null" || fail "the session's end did not ask"
    keys "$(box_of "$exe_pid")" n
    wait_exit "$ending"
    kill -0 "$exe_pid" 2>/dev/null || fail "No ended the program"
    [ "$(list_lines)" = "https://unsaved.example/" ] || fail "after No the list holds: $(list_lines)"
    record_there || fail "No took the record"
    # Yes: the program ends with the session, and its list with it.
    wineboot -e >>"$work/wineboot.log" 2>&1 &
    ending=$!
    started+=("$ending")
    wait_for bash -c "$(declare -f box_of windows_of); box_of $exe_pid >/dev/null" || fail "the second end did not ask"
    keys "$(box_of "$exe_pid")" y
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "linkweir.exe ended with $code at the session's end"
    ! record_there || fail "the session's end left the record"
    wait_exit "$ending"
    ;;

AnX11SecretIsNotCaught)
    : "${LINKWEIR_LINUX_PROGRAM:?the Linux build, whose clipboard_owner marks a copy secret, is named by the test command}"
    start_exe
    # A password manager's copy on X11, marked as KeePassXC marks it.
    "$(dirname "$LINKWEIR_LINUX_PROGRAM")/clipboard_owner" --secret "https://secret.example/?pw=Tr0ub4dor" >"$work/owner.log" 2>&1 &
    started+=($!)
    wait_for grep -q ready "$work/owner.log" || fail "the secret copy was not made: $(cat "$work/owner.log")"
    wait_for bash -c "[ \"\$(wine '$probe' clipboard 2>/dev/null)\" = 'https://secret.example/?pw=Tr0ub4dor' ]" ||
        fail "Wine did not take the secret copy over"
    copy_staying "https://after.example/" 2
    wait_for bash -c "$(declare -f list_lines); probe='$probe'; [ -n \"\$(list_lines)\" ]" || fail "the copy after it did not reach the list"
    [ "$(list_lines)" = "https://after.example/" ] || fail "the list holds: $(list_lines)"
    ! grep -qs secret.example "$settings/linkweir.list" || fail "the secret reached the list's record"
    ;;

ABigCopyFillsTheListAndSaysSo)
    start_exe
    # More lines than the list takes: it fills, and says so once.
    awk 'BEGIN { for (i = 0; i < 32770; i++) printf "https://www.example.org/path/%05d/item.html\n", (i * 7919) % 32770 }' >"$work/big.txt"
    xclip -selection clipboard -i -quiet "$work/big.txt" >/dev/null 2>&1 &
    started+=($!)
    wait_for bash -c "$(declare -f box_of windows_of); box_of $exe_pid >/dev/null" || fail "no box after the big copy: $(list_count) entries"
    [ "$(box_text)" = "Too many URLS!" ] || fail "the box says: $(box_text)"
    keys "$(box_of "$exe_pid")" Return
    wait_for bash -c "$(declare -f box_of windows_of); ! box_of $exe_pid >/dev/null" || fail "the box did not go"
    [ "$(list_count)" = 32767 ] || fail "the list holds $(list_count) entries"
    record_there || fail "the full list has no record"
    # Wine keeps what it read of a copy; the next test starts from nothing.
    wine "$probe" empty || fail "the clipboard could not be emptied"
    ;;

TheFileChooserOpens)
    start_exe
    wine "$probe" press Linkweir "..." || fail "no ... button"
    wait_for bash -c "xdotool search --all --onlyvisible --pid $exe_pid --name . | grep -qvx $window" ||
        fail "the file chooser did not open"
    chooser=$(xdotool search --all --onlyvisible --pid "$exe_pid" --name . | grep -vx "$window" | head -n 1)
    echo "the chooser: $(xdotool getwindowname "$chooser")"
    keys "$chooser" Escape
    wait_for bash -c "! xdotool search --all --onlyvisible --pid $exe_pid --name . | grep -qvx $window" ||
        fail "the file chooser did not close"
    keys "$window" alt+x
    wait_exit "$exe_pid"
    [ "$code" = 0 ] || fail "linkweir.exe ended with $code"
    ;;

*)
    fail "no such case: $case"
    ;;
esac
echo "passed: $case"
