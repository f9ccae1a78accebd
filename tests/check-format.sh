#!/usr/bin/env bash
# Every C++ source the repository tracks must be as clang-format leaves it (.clang-format at
# the root; drawn tables are fenced with "clang-format off"). Prints the files that are not
# and exits non-zero if there is one. Installs Debian's clang-format when it is missing.
#
# Usage: tests/check-format.sh   (from anywhere inside the checkout)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq clang-format >/dev/null || {
        echo "check-format: cannot install clang-format" >&2
        exit 2
    }
fi

mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' \
    '*.hxx' '*.inc' '*.inl' '*.ipp' '*.tcc' '*.tpp')
# Each difference is reported as "FILE:LINE:COLUMN: error: ..."; the files once each.
if ! report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
    names=$(grep -o '^[^:]*:[0-9]*:[0-9]*: error' <<<"$report" | cut -d: -f1 | sort -u || true)
    if [ -n "$names" ]; then
        sed 's/^/not formatted (run clang-format -i on it): /' <<<"$names"
    else
        echo "$report" >&2 # clang-format itself failed
    fi
    exit 1
fi
echo "format: ${#files[@]} files as clang-format leaves them"
