#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (under ASan and UBSan) and runs each one for
# SECONDS_PER_TARGET seconds, from its seed corpus in tests/fuzz/corpus. Exits non-zero when
# any target finds a crash, a hang or a fault; the input that did it is kept in
# BUILD_DIR/artifacts. Usage: tests/fuzz/run-fuzz.sh SECONDS_PER_TARGET [TARGET...]
#   BUILD_DIR  build directory (default build-fuzz beside the sources)
#   FORKS      worker processes per target (default 1); targets run one after the other
#   PARALLEL   set to 1 to run all targets at the same time instead
set -uo pipefail

seconds=${1:?usage: run-fuzz.sh SECONDS_PER_TARGET [TARGET...]}
shift
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${BUILD_DIR:-$source_dir/build-fuzz}
forks=${FORKS:-1}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(interpreter position config book epd tables)

# clang and its runtime libraries (libFuzzer, the sanitizers) from Debian when missing.
fuzzer_runtime() { ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; }
if ! command -v clang++ >/dev/null || ! fuzzer_runtime; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq clang libclang-rt-14-dev >/dev/null || {
        echo "run-fuzz: cannot install clang and libclang-rt-14-dev" >&2
        exit 2
    }
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVEXIL_SANITIZE=ON -DVEXIL_FUZZ=ON >/dev/null || exit 2
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null || {
    echo "run-fuzz: build failed" >&2
    exit 2
}

# Inputs longer than this only repeat what shorter ones reach.
max_len() {
    case $1 in
    interpreter) echo 4096 ;;
    position) echo 300 ;;
    config) echo 1024 ;;
    book) echo 8192 ;;
    epd) echo 2048 ;;
    tables) echo 512 ;;
    esac
}

run_target() {
    local target=$1 corpus=$build_dir/corpus/$1 log=$build_dir/logs/$1.log
    mkdir -p "$corpus" "$build_dir/artifacts" "$build_dir/logs"
    local options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096
        -max_len="$(max_len "$target")" -print_final_stats=1
        -artifact_prefix="$build_dir/artifacts/$target-")
    [ "$forks" -gt 1 ] && options+=(-fork="$forks")
    # New inputs go to the work corpus; the seeds in the source tree stay as they are.
    "$build_dir/fuzz/fuzz_$target" "${options[@]}" "$corpus" "$source_dir/tests/fuzz/corpus/$target" \
        >"$log" 2>&1
    local status=$?
    # In fork mode libFuzzer carries on past a timeout or an out-of-memory input: count them.
    local failures
    failures=$(grep -a -o 'oom/timeout/crash: [0-9]*/[0-9]*/[0-9]*' "$log" | tail -1 |
        awk -F'[ /]' '{print $4 + $5 + $6}')
    [ "${failures:-0}" -gt 0 ] && [ $status -eq 0 ] && status=1
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{s += $2} END {print s + 0}')
    [ "$runs" -eq 0 ] && runs=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
    if [ $status -eq 0 ]; then
        echo "fuzz_$target: clean, ${seconds} s, ${runs:-0} executions"
    else
        echo "fuzz_$target: FAILED (status $status), see $log"
        grep -a -E 'ERROR|fault:|SUMMARY|Test unit written|oom/timeout/crash: [0-9]*/[1-9]|oom/timeout/crash: [1-9]' "$log" | tail -5
    fi
    return $status
}

failed=0
if [ "${PARALLEL:-0}" = 1 ]; then
    pids=()
    for target in "${targets[@]}"; do
        run_target "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
else
    for target in "${targets[@]}"; do run_target "$target" || failed=1; done
fi
exit $failed
