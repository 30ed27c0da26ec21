#!/usr/bin/env bash
# Installs what is missing, builds Linkweir and starts it on the desktop.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${BUILD_PACKAGES[@]}"
build -DLINKWEIR_BUILD_TESTS=OFF -DLINKWEIR_BUILD_BENCH=OFF
exec "$LINKWEIR_BUILD/bin/linkweir"
