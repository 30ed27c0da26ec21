#!/usr/bin/env bash
# Installs what is missing, builds Linkweir and starts it on the desktop.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}"
elsewhere=
builds_elsewhere && elsewhere=$LINKWEIR_ELSEWHERE
claim_build_folder build "$elsewhere"
LINKWEIR_BUILD=$claimed
for note in "${LINKWEIR_BUILD_NOTES[@]}"; do echo "linkweir: $note"; done
build -DLINKWEIR_BUILD_TESTS=OFF -DLINKWEIR_BUILD_BENCH=OFF
ensure_runtime_dir
exec "$LINKWEIR_BUILD/bin/linkweir"
