# The Windows build's part of the test command, sourced by test.sh after the
# Linux suites: cross-builds linkweir.exe and its tests with mingw-w64 in
# build-windows (beside the Linux build), and runs them under Wine in a
# prefix of its own kept there, on the X server the test command started.
# Uses test.sh's run_ctest and count_tests, so its counts join the summary.
#
# A lasting wineserver serves every test (a Wine program starts in a tenth
# of a second with one, in seconds without); it is ended, by its own
# prefix, when the suite is done.

WINDOWS_BUILD=$LINKWEIR_BUILD-windows

windows_build() {
    cmake -S "$LINKWEIR_ROOT" -B "$WINDOWS_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$LINKWEIR_ROOT/cmake/mingw-w64-x86_64.cmake" -DLINKWEIR_BUILD_TESTS=ON >/dev/null &&
        cmake --build "$WINDOWS_BUILD" -j "${LINKWEIR_JOBS:-$(nproc)}"
}

# Makes the prefix on first use; later runs reuse it.
windows_prefix() {
    export WINEPREFIX=$WINDOWS_BUILD/wineprefix WINEDEBUG=-all WINEARCH=win64
    # No Mono or Gecko to offer to download: the program needs neither.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "linkweir: making the Wine prefix $WINEPREFIX"
        rm -rf "$WINEPREFIX"
        wineboot -i >/dev/null 2>&1 || return 1
        wineserver -w
    fi
    if [ -z "${DISPLAY:-}" ]; then
        # Without an X server windows need Wine's null graphics driver.
        wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    fi
}

# Also run from the EXIT trap, under set -e: it must not fail when the
# server has gone already.
windows_stop_wineserver() {
    if [ -n "${WINEPREFIX:-}" ]; then
        WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    fi
}

# The Windows tests matching the ctest arguments, counted under
# "build-windows"; none selected is no failure when the arguments narrow the
# run (test.sh -R Profile, say).
run_windows_suite() {
    local selected status=0
    if ! windows_build; then
        failed=$((failed + 1))
        failures+=("build-windows: the cross-build failed, so no Windows test ran")
        return 1
    fi
    # The tests are listed by running them, in the prefix.
    if ! windows_prefix; then
        echo "linkweir: the Wine prefix could not be made" >&2
        failed=$((failed + 1))
        failures+=("build-windows: the Wine prefix could not be made")
        return 1
    fi
    # One left by a run that was cut short serves as well.
    wineserver -p 2>/dev/null || true
    # Ended however the test command ends, along with what test.sh cleans up.
    if declare -F cleanup >/dev/null; then
        trap 'windows_stop_wineserver; cleanup' EXIT
    else
        trap windows_stop_wineserver EXIT
    fi
    # Wine's own background programs (its services, and the desktop, which
    # also bridges the X clipboard) start with the first program that needs
    # them and inherit its output: started here, they hold no test's output
    # open, which ctest would wait for.
    wine rundll32.exe user32.dll,GetDesktopWindow </dev/null >/dev/null 2>&1
    selected=$(count_tests "$WINDOWS_BUILD" "$@" 2>/dev/null)
    if [ "${selected:-0}" -eq 0 ]; then
        windows_stop_wineserver
        [ $# -gt 0 ] && return 0
        echo "linkweir: no test in $WINDOWS_BUILD" >&2
        failed=$((failed + 1))
        failures+=("build-windows: no test found")
        return 1
    fi
    echo "linkweir: the Windows build's tests, under Wine"
    # ctest's time-outs end a hung program's process; this ends the rest.
    LINKWEIR_LINUX_PROGRAM=$LINKWEIR_BUILD/bin/linkweir run_ctest build-windows "$WINDOWS_BUILD" "$@" || status=1
    windows_stop_wineserver
    return "$status"
}
