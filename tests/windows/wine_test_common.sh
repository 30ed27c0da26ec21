# Shared by the Windows build's shell tests (exe_e2e.sh, installer_test.sh).

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Gives the programs a test starts a home of its own, $1 (made here), and
# keeps Wine's menu builder off: run by ctest alone, without the test
# command's home around it, the installer's Start-menu shortcuts would
# otherwise become entries in the user's own desktop menu pointing into the
# test's prefix, and openbox and the Linux program would write there too.
own_home() {
    export HOME=$1 XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_CACHE_HOME=$1/cache
    mkdir -p "$HOME"
    case ";${WINEDLLOVERRIDES:-};" in
    *";winemenubuilder.exe=d;"*) ;;
    *) export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d" ;;
    esac
}

# How long a test waits for Wine or another program: generous, since a
# loaded two-core machine can take many seconds where an idle one takes a
# tenth.
WAIT_SECONDS=${WAIT_SECONDS:-60}

# Waits up to WAIT_SECONDS for the command in the arguments to succeed;
# when it gives up, it says what it waited for (the caller's failure then
# says what that meant).
wait_for() {
    local deadline=$((SECONDS + WAIT_SECONDS))
    while :; do
        "$@" && return 0
        if [ "$SECONDS" -ge "$deadline" ]; then
            echo "gave up after ${WAIT_SECONDS} s waiting for: $*" >&2
            return 1
        fi
        sleep 0.1
    done
}
