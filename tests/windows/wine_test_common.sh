# Shared by the Windows build's shell tests (exe_e2e.sh, installer_test.sh).

fail() {
    echo "FAILED: $*" >&2
    exit 1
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
