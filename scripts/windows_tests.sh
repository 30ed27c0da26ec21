# The Windows build's part of the test command, sourced by test.sh after the
# Linux suites: cross-builds linkweir.exe and its tests with mingw-w64 in
# WINDOWS_BUILD (build-windows beside the Linux build unless test.sh says),
# and runs them under Wine in a prefix of its own kept there, on the X
# server the test command started. Uses test.sh's run_ctest, count_tests,
# note_failure and at_exit, so its counts join the summary and its
# wineserver ends however the command does.
#
# A lasting wineserver serves every test (a Wine program starts in a tenth
# of a second with one, in seconds without); it is ended, by its own
# prefix, when the suite is done.

WINDOWS_BUILD=${WINDOWS_BUILD:-$LINKWEIR_BUILD-windows}

windows_build() {
    cmake -S "$LINKWEIR_ROOT" -B "$WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$LINKWEIR_ROOT/cmake/mingw-w64-x86_64.cmake" -DLINKWEIR_BUILD_TESTS=ON >/dev/null &&
        cmake --build "$WINDOWS_BUILD" -j "${LINKWEIR_JOBS:-$(nproc)}"
}

# Makes the prefix on first use; later runs of the same user reuse it.
windows_prefix() {
    export WINEPREFIX=$WINDOWS_BUILD/wineprefix WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko to offer to download: the program needs neither. No
    # menu builder: the installer's Start-menu entries would otherwise become
    # desktop menu entries (in HOME) pointing into the prefix.
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    # A prefix holds its user's profile and links to folders of the home it
    # was made in: one made by another user, or before the prefix had a home
    # of the test command's own, is made anew.
    local stamp=$WINEPREFIX/linkweir-prefix
    local made_by="made by $(id -un) with the test command's own home and no menu builder"
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$made_by" ]; then
        echo "linkweir: making the Wine prefix $WINEPREFIX"
        rm -rf "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || return 1
        wineserver -w
        echo "$made_by" >"$stamp"
    fi
    if [ -z "${DISPLAY:-}" ]; then
        # Without an X server windows need Wine's null graphics driver.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    fi
}

# Also run when the test command ends, however it ends: it must not fail
# when the server has gone already.
windows_stop_wineserver() {
    if [ -n "${WINEPREFIX:-}" ]; then
        WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    fi
}

# The Windows tests matching the ctest arguments, counted under
# "build-windows"; none selected is no failure when the arguments narrow the
# run (test.sh -R Profile, say).
run_windows_suite() {
    local selected_here status=0
    if ! windows_build; then
        note_failure "build-windows: the cross-build failed, so no Windows test ran"
        return 1
    fi
    # The tests are listed by running them, in the prefix.
    if ! windows_prefix; then
        echo "linkweir: the Wine prefix could not be made" >&2
        note_failure "build-windows: the Wine prefix $WINEPREFIX could not be made"
        return 1
    fi
    # One left by a run that was cut short serves as well.
    wineserver -p 2>/dev/null || true
    at_exit windows_stop_wineserver
    # Wine's own background programs (its services, and the desktop, which
    # also bridges the X clipboard) start with the first program that needs
    # them and inherit its output: started here, they hold no test's output
    # open, which ctest would wait for.
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    selected_here=$(count_tests "$WINDOWS_BUILD" "$@" 2>"$scratch/windows-listing.log")
    selected=$((selected + ${selected_here:-0}))
    if [ "${selected_here:-0}" -eq 0 ]; then
        windows_stop_wineserver
        if [ $# -gt 0 ]; then
            echo "linkweir: no test in build-windows matches $*"
            return 0
        fi
        echo "linkweir: no test in $WINDOWS_BUILD; listing them said:" >&2
        cat "$scratch/windows-listing.log" >&2
        note_failure "build-windows: no test found (the listing under Wine failed)"
        return 1
    fi
    echo "linkweir: the Windows build's tests, under Wine"
    # ctest's time-outs end a hung program's process; this ends the rest.
    LINKWEIR_LINUX_PROGRAM=$LINKWEIR_BUILD/bin/linkweir run_ctest build-windows "$WINDOWS_BUILD" "$@" || status=1
    windows_stop_wineserver
    return "$status"
}
