#!/usr/bin/env bash
# Builds the Debian package (tools/package.sh) and tests it: its contents as a distribution
# checks them (check-contents.sh), then installed and used on a clean Debian 12 root
# (clean-root.sh, skipped with the reason where no root can be made). tools/test.sh runs it
# last, on its Release build; run it alone before submitting a change to packaging.
# usage: run.sh [BUILD_DIR]   (passed to tools/package.sh; by default its own build-package/)
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/package.sh "$@"
debs=(dropshrink_*.deb)

passed=0 failed=0 skipped=0
run() {
  local status=0
  "$@" || status=$?
  case $status in
    0) passed=$((passed + 1)) ;;
    77) skipped=$((skipped + 1)) ;;
    *) failed=$((failed + 1)) ;;
  esac
}
run bash tests/package/check-contents.sh "${debs[0]}"
run bash tests/package/clean-root.sh "${debs[0]}" "${1:-build-package}"
echo "package: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
