#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says (clang-format 14, Debian 12's).
# `bash scripts/check-format.sh --fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find client site tests bench tools fuzz -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Formatting differs from .clang-format; run: bash scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "Formatting: ${#files[@]} files as .clang-format says"
