#!/usr/bin/env bash
# The shipped program carries none of the stand-ins that tests put where the
# user and the system would be (platform/test_hooks.h): no symbol that the
# test hooks library defines is in it. The names come from that library, so a
# stand-in added there is checked too, and finding none there fails the check
# rather than passing it for nothing.
#
#   no_test_stand_ins.sh PROGRAM TEST_HOOKS_LIBRARY
set -euo pipefail
program=$1
hooks=$2

# Demangled names of the symbols a file defines, without address and type.
defined() { nm -C --defined-only "$1" 2>/dev/null | sed -E 's/^[0-9a-fA-F]* *[A-Za-z] //'; }

program_symbols=$(defined "$program")
if ! grep -qx 'main' <<<"$program_symbols"; then
    echo "$program has no symbol table to look in"
    exit 1
fi

# The functions the library exports, and whatever belongs to its own class.
mapfile -t stand_ins < <(nm -C --defined-only "$hooks" | awk '$2 == "T"' | sed -E 's/^[0-9a-fA-F]* *T //'
    defined "$hooks" | grep 'StandIns' | sort -u)
if [ "${#stand_ins[@]}" -lt 2 ]; then
    echo "found no stand-ins in $hooks to look for"
    exit 1
fi

found=0
for name in "${stand_ins[@]}"; do
    if grep -qxF -- "$name" <<<"$program_symbols"; then
        echo "the shipped program carries a test stand-in: $name"
        found=1
    fi
done
exit "$found"
