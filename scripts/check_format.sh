#!/bin/sh
# Holds every C++ source of the tree to .clang-format: prints what
# clang-format would change and fails when it would change anything.
# (Assembly and Python are not its business.) `scripts/check_format.sh -i`
# formats the tree in place instead.
set -e
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "$1" = "-i" ]; then
    clang-format -i $files
    exit 0
fi
clang-format --dry-run --Werror $files
