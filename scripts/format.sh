#!/usr/bin/env bash
# Formats the lines changed since a revision (default: HEAD, i.e. what is
# not committed yet) with the project's .clang-format, leaving the rest of
# each file as it is.
#   scripts/format.sh [REVISION]
set -euo pipefail
cd "$(dirname "$0")/.."
exec git clang-format --binary "$(command -v clang-format-14 || command -v clang-format)" "${1:-HEAD}" -- '*.cpp' '*.h'
