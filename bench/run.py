#!/usr/bin/env python3
"""Times raeval against the sqlite3 shell and against cat on the workloads
of generate.py, and checks that raeval's rows equal sqlite3's.

Each command runs as a whole process, several times, the commands taking
turns; the table shows the median wall time (less that of starting a
shell), the peak resident memory of one run and the median minor page
faults of three, as /usr/bin/time reports them. Page
faults are the steady figure where times are noisy: on this machine kind a
fresh page costs 11 to 15 us. The last column says which targets a workload
misses, if any.

    bench/run.py [--runs N] [--raeval PATH] [WORKLOAD ...]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MIB = 1024 * 1024


def timed(commands, cwd, runs, warmup=2):
    """Median wall seconds of each shell command. The commands take turns,
    run by run, so that the machine's drift (large here: the same command
    varies by a third from one minute to the next) touches them alike; the
    median time of a shell that does nothing is taken off each, as hyperfine
    does."""
    def once(command):
        start = time.perf_counter()
        subprocess.run(["sh", "-c", command], cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    empty = []
    samples = [[] for _ in commands]
    for turn in range(warmup + runs):
        shell = once("")
        times = [once(command) for command in commands]
        if turn >= warmup:
            empty.append(shell)
            for sample, seconds in zip(samples, times):
                sample.append(seconds)
    shell = statistics.median(empty)
    return [statistics.median(sample) - shell for sample in samples]


# Targets per workload: raeval/cat, raeval/sqlite3 and minor page faults,
# each at most.
TARGETS = {
    "load-20MB": (1.8, 0.06, 120),
    "project": (1.3, 0.2, 120),
    "union": (1.7, 0.25, 220),
    "minus": (1.7, 0.25, 220),
    "product": (1.2, 0.25, 120),
    "select": (1.5, 0.25, 150),
    "wide": (3.2, 0.15, 700),
    "deep-400": (1.5, 0.5, 150),
    "deep-1000": (1.5, 0.5, 150),
    # At most as slow as sqlite3, loading included; memory is checked apart.
    "equi-join-10000": (None, 1.0, None),
    "three-way-join-10000": (None, 1.0, None),
    "self-join-10000": (None, 1.0, None),
    "divide-100000": (None, 1.0, None),
    "division-by-six-100000": (None, 3.0, None),
    "join-100000": (None, 1.0, None),
}


def resources(command, cwd, stdin_path=None, stdout_path=None, runs=3):
    """Peak resident memory in bytes, and the median minor page faults, of
    `runs` runs of `command`."""
    peaks, faults = [], []
    for _ in range(runs):
        with open(stdin_path or os.devnull, "rb") as stdin, \
                open(stdout_path or os.devnull, "wb") as stdout:
            run = subprocess.run(["/usr/bin/time", "-f", "%M %R"] + command, cwd=cwd,
                                 stdin=stdin, stdout=stdout, stderr=subprocess.PIPE, check=True)
        peak, minor = run.stderr.decode().strip().splitlines()[-1].split()
        peaks.append(int(peak) * 1024)
        faults.append(int(minor))
    return max(peaks), sorted(faults)[len(faults) // 2]


# raeval diff on a difference hidden in two 10000-row relations: at most
# this many seconds, to report the difference and shrink the database.
DIFF_TARGET = 1.0


def diff_workload(raeval, folder, runs):
    """The median time of raeval diff, and what its --verbose line says of
    the shrinking."""
    command = f"{raeval} diff --db database.db expected.ra actual.ra"
    # Exit status 1: the queries differ, as they should.
    (seconds,) = timed([command + " || [ $? -eq 1 ]"], folder, runs)
    report = subprocess.run(command.split() + ["--verbose", "--counterexample", "found.db"],
                            cwd=folder, capture_output=True, text=True)
    shrinking = next((line for line in report.stdout.splitlines()
                      if line.startswith("shrinking: ")), "no shrinking line")
    # The data lines of the counterexample: not its query line, headers or
    # the empty lines between blocks.
    with open(os.path.join(folder, "found.db")) as found:
        lines = found.read().splitlines()[1:]
    rows = sum(1 for line in lines if line and "(" not in line)
    return seconds, shrinking, rows


# raeval grade on a class of 200 students, 10 questions and 3 databases: at
# least this many times faster than a shell loop that runs raeval --query
# once for each answer and database.
GRADE_TARGET = 10


def grade_workload(raeval, folder, runs):
    """The median time of raeval grade on the class, and the time of the
    shell loop, run once: it takes half a minute."""
    databases = "--db db1.db --db db2.db --db db3.db"
    (grade_time,) = timed([f"{raeval} grade --key key {databases} subs/* > grade.out"], folder,
                          runs)
    loop = (f"for s in subs/*; do for q in key/*.ra; do a=$(head -n 1 $s/${{q#key/}} 2>/dev/null)"
            f" || continue; for d in db1.db db2.db db3.db; do {raeval} --query \"$a\" $d - "
            f">/dev/null 2>&1; done; done; done")
    (loop_time,) = timed([loop], folder, 1, warmup=0)
    return grade_time, loop_time


# The workloads of a large database, which only cat is measured against:
# at most this many times cat; names-50 at most 1.2 times names-1.
SCALE_TARGETS = {"bare-1GB": 1.5, "load-20MB": 1.5}
SAME_PASS = ("names-50", "names-1", 1.2)


# Joins whose peak memory is at most twice sqlite3's.
MEMORY_TO_SQLITE = {"equi-join-10000": 2.0, "three-way-join-10000": 2.0, "divide-100000": 2.0,
                    "division-by-six-100000": 2.0}


def missed_targets(name, to_cat, to_sqlite, faults, memory_to_sqlite):
    if name not in TARGETS:
        return "-"
    cat_limit, sqlite_limit, fault_limit = TARGETS[name]
    missed = [f"{label} > {limit}" for label, value, limit in
              (("/cat", to_cat, cat_limit), ("/sqlite3", to_sqlite, sqlite_limit),
               ("faults", faults, fault_limit),
               ("MiB/sqlite3", memory_to_sqlite, MEMORY_TO_SQLITE.get(name)))
              if limit is not None and value > limit]
    return ", ".join(missed) or "met"


def result_rows(result_path, database_path):
    """The rows of the result block that raeval appended to the database copy."""
    with open(database_path, "rb") as f:
        copied = f.read()
    with open(result_path, "rb") as f:
        result = f.read()
    assert result.startswith(copied), "the result does not begin with the database"
    lines = result[len(copied):].decode().split("\n")
    return sorted(lines[2:-2])  # "", header, rows..., "", ""


def sqlite_rows(path):
    with open(path) as f:
        return sorted(line.rstrip("\n") for line in f)


def scale_missed(name, to_cat, peak):
    # The blocks a scale workload names are small: its memory is the fixed
    # buffers and the program.
    missed = []
    if name in SCALE_TARGETS and to_cat > SCALE_TARGETS[name]:
        missed.append(f"/cat > {SCALE_TARGETS[name]}")
    if peak > 4 * MIB + 2 * MIB:
        missed.append("memory > blocks + 4 MiB")
    return ", ".join(missed) or "met"


def install_missing_tools():
    needed = {"sqlite3": "sqlite3", "/usr/bin/time": "time"}
    missing = [package for tool, package in needed.items() if shutil.which(tool) is None]
    if missing:
        print(f"installing {' '.join(missing)}", file=sys.stderr)
        subprocess.run(["apt-get", "update", "-qq"], check=True)
        subprocess.run(["apt-get", "install", "-y", "-qq"] + missing, check=True)


def build():
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "--target", "raeval"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)
    return os.path.join(ROOT, "build", "release", "raeval")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--raeval", help="the raeval binary (default: build the release preset)")
    parser.add_argument("workloads", nargs="*")
    options = parser.parse_args()
    install_missing_tools()

    # Absolute: each workload runs in its own folder.
    raeval = os.path.abspath(options.raeval) if options.raeval else build()
    out = os.path.join(HERE, "out")
    subprocess.run([sys.executable, os.path.join(HERE, "generate.py"), "--out", out]
                   + options.workloads, check=True, stdout=subprocess.DEVNULL)
    names = options.workloads or sorted(os.listdir(out), key=lambda n: (
        n in ("names-50", "names-1", "bare-1GB"), n.startswith("deep"), n))

    header = ("workload", "db MiB", "raeval ms", "sqlite3 ms", "cat ms", "raeval/sqlite3",
              "raeval/cat", "raeval faults", "cat faults", "raeval MiB", "limit MiB",
              "sqlite3 MiB", "rows", "targets missed")
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    failed = False
    large = {}
    diffs = {}
    grades = {}
    for name in names:
        folder = os.path.join(out, name)
        if os.path.isdir(os.path.join(folder, "key")):
            grades[name] = grade_workload(raeval, folder, options.runs)
            continue
        if os.path.exists(os.path.join(folder, "expected.ra")):
            diffs[name] = diff_workload(raeval, folder, options.runs)
            continue
        database = os.path.join(folder, "database.db")
        size = os.path.getsize(database)
        result = os.path.join(folder, "raeval.out")
        if not os.path.exists(os.path.join(folder, "query.sql")):
            raeval_time, cat_time = timed([f"{raeval} database.db raeval.out",
                                           "cat database.db > cat.out"], folder, options.runs)
            raeval_peak, raeval_faults = resources([raeval, "database.db", "raeval.out"], folder)
            large[name] = (raeval_time, cat_time, raeval_peak)
            print(f"| {name} | {size / MIB:.1f} | {raeval_time * 1000:.1f} | - "
                  f"| {cat_time * 1000:.1f} | - | {raeval_time / cat_time:.2f} | {raeval_faults} "
                  f"| - | {raeval_peak / MIB:.1f} | - | - | - "
                  f"| {scale_missed(name, raeval_time / cat_time, raeval_peak)} |", flush=True)
            for path in ("raeval.out", "cat.out"):
                os.remove(os.path.join(folder, path))
            continue
        with open(os.path.join(folder, "options")) as f:
            flags = f.read().split()
        raeval_time, sqlite_time, cat_time = timed(
            [f"{raeval} {' '.join(flags)} database.db raeval.out", "sqlite3 :memory: < query.sql",
             "cat database.db > cat.out"], folder, options.runs)
        raeval_peak, raeval_faults = resources([raeval, *flags, "database.db", "raeval.out"],
                                               folder)
        _, cat_faults = resources(["cat", "database.db"], folder,
                                  stdout_path=os.path.join(folder, "cat.out"))
        sqlite_peak, _ = resources(["sqlite3", ":memory:"], folder,
                                   os.path.join(folder, "query.sql"), runs=1)
        same = result_rows(result, database) == sqlite_rows(os.path.join(folder, "sqlite.csv"))
        limit = 2 * size + 16 * MIB
        failed |= not same or raeval_peak > limit
        to_sqlite, to_cat = raeval_time / sqlite_time, raeval_time / cat_time
        print(f"| {name} | {size / MIB:.1f} | {raeval_time * 1000:.1f} | {sqlite_time * 1000:.1f} "
              f"| {cat_time * 1000:.1f} | {to_sqlite:.3f} | {to_cat:.2f} | {raeval_faults} "
              f"| {cat_faults} | {raeval_peak / MIB:.1f} | {limit / MIB:.1f} "
              f"| {sqlite_peak / MIB:.1f} | {'same' if same else 'DIFFERENT'} "
              f"| {missed_targets(name, to_cat, to_sqlite, raeval_faults, raeval_peak / sqlite_peak)}"
              " |", flush=True)
    for name, (seconds, shrinking, rows) in diffs.items():
        met = "met" if seconds <= DIFF_TARGET else f"> {DIFF_TARGET} s"
        print(f"\n{name}: {seconds * 1000:.0f} ms; {shrinking}; "
              f"counterexample rows: {rows} (target {met})")
        failed |= seconds > DIFF_TARGET
    for name, (grade_time, loop_time) in grades.items():
        ratio = loop_time / grade_time
        met = "met" if ratio >= GRADE_TARGET else f"< {GRADE_TARGET}x"
        print(f"\n{name}: raeval grade {grade_time * 1000:.0f} ms; shell loop of raeval --query "
              f"{loop_time:.1f} s; {ratio:.0f}x faster (target {met})")
        failed |= ratio < GRADE_TARGET
    first, second, limit = SAME_PASS
    if first in large and second in large:
        ratio = large[first][0] / large[second][0]
        print(f"\n{first} / {second}: {ratio:.2f} (at most {limit})")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
