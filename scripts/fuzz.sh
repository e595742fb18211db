#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers in build-fuzz/, then runs one target
# (or all of them) for the given number of seconds each, starting from its seed corpus in
# tests/fuzz/corpus/. A crash, a sanitizer report, a hang or an input that eats memory fails the run;
# the input that did it is kept in build-fuzz/artifacts/.
#   scripts/fuzz.sh TARGET|all SECONDS     targets: servicerequest serviceanswer records uploaddestination vcard jpegreader
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?"usage: scripts/fuzz.sh TARGET|all SECONDS"}
seconds=${2:?"usage: scripts/fuzz.sh TARGET|all SECONDS"}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVISTREL_FUZZ=ON -DBUILD_TESTING=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target fuzzers

if [[ $target == all ]]; then
    targets=$(cd tests/fuzz/corpus && ls)
else
    targets=$target
fi
mkdir -p build-fuzz/artifacts
for name in $targets; do
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    echo "== fuzz_$name for ${seconds}s"
    # The seeds come second: new finds go to the working corpus, the checked-in seeds stay as they are.
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "build-fuzz/fuzz/fuzz_$name" "$corpus" "tests/fuzz/corpus/$name" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1048576 \
        -artifact_prefix=build-fuzz/artifacts/"$name"- -print_final_stats=1 2>&1 |
        grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==|SUMMARY|ERROR|Done )|runtime error" ||
        true
    # grep hides the exit status of the fuzzer: ask the pipeline for it.
    status=${PIPESTATUS[0]}
    if [[ $status -ne 0 ]]; then
        echo "fuzz_$name failed (status $status); the input is in build-fuzz/artifacts/" >&2
        exit 1
    fi
done
