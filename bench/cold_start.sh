#!/bin/sh
# Cold start to the first frame, headless, on an existing store: each game runs `--headless
# --seconds 0` in turn, pinned to one core, and the median wall time of each is printed beside
# the other's (a shared machine compares only figures measured side by side).
#   bench/cold_start.sh BASE_GAME NEW_GAME [RUNS] [CORE]
#   bench/cold_start.sh ../perf-base/build/src/slogmire build/src/slogmire 200 3
set -eu
base=$1 new=$2 runs=${3:-200} core=${4:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$base" "$new" "$runs" "$core" "$work" <<'PY'
import os, statistics, subprocess, sys, time
base, new, runs, core, work = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
os.sched_setaffinity(0, {int(core)})
sides = {"baseline": base, "new": new}
times = {k: [] for k in sides}
for name, game in sides.items():  # each store made once: the runs measure an existing one
    subprocess.run([game, "--headless", "--seconds", "0", "--store", f"{work}/{name}.db"],
                   check=True, stdout=subprocess.DEVNULL)
for _ in range(runs):
    for name, game in sides.items():
        argv = [game, "--headless", "--seconds", "0", "--store", f"{work}/{name}.db"]
        t = time.perf_counter()
        pid = os.posix_spawn(game, argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
        _, status = os.waitpid(pid, 0)
        times[name].append(time.perf_counter() - t)
        if status != 0:
            sys.exit(f"cold_start: {game} exited with status {status}")
b, n = statistics.median(times["baseline"]), statistics.median(times["new"])
print(f"cold start, headless, existing store (median of {runs} runs, core {core})")
print(f"  baseline {b * 1e3:7.2f} ms   new {n * 1e3:7.2f} ms   new/base {n / b:.3f}")
PY
