#!/usr/bin/env bash
# Runs every benchmark once (bench/run.sh's way) and prints one table: benchmark, figure, the measured
# ratio, its goal and whether the goal is met. The goals live in bench/goals.tsv beside this script;
# each benchmark's whole output is kept in build/bench/out/NAME.txt.
#
#   bench/report.sh [NAME...]    # only the named benchmarks (for example bench_upload)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build >/dev/null
export VISTREL_BIN_DIR="$PWD/build/bin"
outdir=build/bench/out
mkdir -p "$outdir"

goals=bench/goals.tsv
mapfile -t names < <(grep -v '^#' "$goals" | cut -f1 | awk '!seen[$0]++')
[ $# -gt 0 ] && names=("$@")

for name in "${names[@]}"; do
    bench="build/bench/$name"
    if [ ! -x "$bench" ]; then
        echo "(no $bench)" >"$outdir/$name.txt"
        continue
    fi
    echo "running $name..." >&2
    scripts/test-env.sh "$bench" >"$outdir/$name.txt" 2>&1 || echo "(exit status $?)" >>"$outdir/$name.txt"
done

# met: the figure against "<= N" or ">= N"; a goal of "-" is printed for reference only.
verdict() {
    local figure=$1 goal=$2
    [ "$goal" = - ] && { echo "-"; return; }
    [ "$figure" = "?" ] && { echo "no figure"; return; }
    awk -v f="$figure" -v op="${goal%% *}" -v g="${goal#* }" \
        'BEGIN { ok = (op == "<=") ? (f <= g) : (f >= g); print ok ? "met" : "NOT met" }'
}

format='%-32s %-42s %10s %8s  %s\n'
printf "$format" benchmark figure measured goal verdict
while IFS=$'\t' read -r name figure pattern goal; do
    [[ -z "$name" || "$name" == \#* ]] && continue
    printf '%s\n' "${names[@]}" | grep -qx "$name" || continue
    value=$(grep -oP -m1 "$pattern" "$outdir/$name.txt" 2>/dev/null | head -1 || true)
    [ -n "$value" ] || value="?"
    printf "$format" "$name" "$figure" "$value" "$goal" "$(verdict "$value" "$goal")"
done <"$goals"
