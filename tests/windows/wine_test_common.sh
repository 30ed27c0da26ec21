# Shared by the Windows build's shell tests (exe_e2e.sh, installer_test.sh).

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Waits up to ten seconds for the command in the arguments to succeed.
wait_for() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
