#!/usr/bin/env bash
# Fails, naming each file and line, when a tracked C++ file differs from what the repository's
# .clang-format makes of it. Pinned to clang-format 14 (Debian 12's, which tools/install-deps.sh
# installs): other versions format some constructs differently.
# Usage: check-format.sh [SOURCE_ROOT]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
git ls-files -z -- '*.cpp' '*.h' | xargs -0 --no-run-if-empty clang-format-14 --dry-run -Werror
