#!/usr/bin/env bash
# Measures what CI costs: runs .ci/run in a fresh clone and reports the wall time, the CPU
# minutes, the shares of configuring, building and testing, the ten slowest build steps and the
# ten slowest tests.
#
# Usage: tools/measure-ci.sh [-c CPUS] [-r REVISION] [-d FOLDER] [-w] [-k]
#   -c CPUS      run pinned to these processors (taskset list, e.g. 4,5); default: all
#   -r REVISION  the commit to clone (default: HEAD of this repository; uncommitted changes are
#                not measured)
#   -d FOLDER    where the clone goes (default: a new folder under /tmp); the report is
#                FOLDER/measure-ci.txt
#   -w           warm: let the compiler cache answer (default: cold, CCACHE_DISABLE=1, as on a
#                new CI machine)
#   -k           keep the clone (default: remove the build tree after the report is written)
# tools/measure-ci.sh --report BUILD_DIR LOG   reports on a run that has already been made.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

report() {  # report <build dir> <timestamped log> [<rusage file>]
  python3 - "$@" <<'EOF'
import os, re, sys
build, log = sys.argv[1], sys.argv[2]
usage = {}
if len(sys.argv) > 3 and os.path.exists(sys.argv[3]):
    for line in open(sys.argv[3]):
        k, _, v = line.partition("=")
        usage[k.strip()] = float(v)

def mmss(s):
    return "%d:%02d" % (int(s) // 60, int(s) % 60)

# The log: "<seconds since start> <line>" for each line .ci/run printed.
lines = []
for raw in open(log, errors="replace"):
    t, _, text = raw.rstrip("\n").partition(" ")
    try:
        lines.append((float(t), text))
    except ValueError:
        pass
build_start = next((t for t, s in lines if re.match(r"\[\d+/\d+\] ", s)), None)
test_start = next((t for t, s in lines if s.startswith("Test project ")), None)
end = usage.get("wall", lines[-1][0] if lines else 0.0)
out = []
out.append("wall                 %s (%.0f s)" % (mmss(end), end))
if "user" in usage:
    cpu = usage["user"] + usage["sys"]
    out.append("CPU                  %.1f min (user %.1f, system %.1f)" % (cpu / 60, usage["user"] / 60, usage["sys"] / 60))
    if "build_cpu" in usage:
        b = usage["build_cpu"]
        out.append("  until the tests    %.1f min (%.0f%%)   [set-up, configure, build]" % (b / 60, 100 * b / cpu if cpu else 0))
        out.append("  tests              %.1f min (%.0f%%)" % ((cpu - b) / 60, 100 * (cpu - b) / cpu if cpu else 0))
if "maxrss_kb" in usage:
    out.append("largest process      %.2f GB resident" % (usage["maxrss_kb"] / 1048576))
if "peak_tree_kb" in usage:
    out.append("peak of the run      %.2f GB resident (all its processes together)" % (usage["peak_tree_kb"] / 1048576))
if build_start is not None and test_start is not None and end > 0:
    out.append("set-up and configure %s (%.0f%%)" % (mmss(build_start), 100 * build_start / end))
    out.append("build                %s (%.0f%%)" % (mmss(test_start - build_start), 100 * (test_start - build_start) / end))
    out.append("tests                %s (%.0f%%)" % (mmss(end - test_start), 100 * (end - test_start) / end))
summary = [s for t, s in lines if re.search(r"tests passed, \d+ tests failed", s) or s.startswith("Total Test time")]
out += summary

# Build steps from .ninja_log (v5: start end mtime output hash; times in ms). A step that ran
# more than once keeps its last run.
steps = {}
nlog = os.path.join(build, ".ninja_log")
if os.path.exists(nlog):
    for line in open(nlog):
        if line.startswith("#"):
            continue
        f = line.rstrip("\n").split("\t")
        if len(f) >= 4:
            steps[f[3]] = (int(f[0]), int(f[1]))
if steps:
    durations = sorted(((e - s) / 1000.0, name) for name, (s, e) in steps.items())
    total = sum(d for d, _ in durations)
    out.append("")
    out.append("build steps          %d, %.1f min of step time in all" % (len(steps), total / 60))
    # What a step made: an object file, a precompiled header, a static library, a program, or
    # anything else (sample data, script modules, test lists).
    programs = set()
    bnin = os.path.join(build, "build.ninja")
    if os.path.exists(bnin):
        for line in open(bnin, errors="replace"):
            m = re.match(r"build (\S+): CXX_EXECUTABLE_LINKER|build (\S+): C_EXECUTABLE_LINKER", line)
            if m:
                programs.add(m.group(1) or m.group(2))
    kinds = {}
    for d, name in durations:
        if name.endswith(".o"):
            k = "compile"
        elif name.endswith((".gch", ".pch")):
            k = "precompiled headers"
        elif name.endswith(".a"):
            k = "static libraries"
        elif name in programs:
            k = "link programs"
        else:
            k = "data and other steps"
        kinds[k] = kinds.get(k, 0) + d
    for k, d in sorted(kinds.items(), key=lambda kv: -kv[1]):
        out.append("  %-18s %.1f min (%.0f%%)" % (k, d / 60, 100 * d / total))
    out.append("ten slowest build steps:")
    for d, name in reversed(durations[-10:]):
        out.append("  %7.1f s  %s" % (d, name))

# Tests from CTest's output: "  12/2763 Test  #40: Name ....   Passed    1.23 sec".
tests = []
for t, s in lines:
    m = re.match(r"\s*\d+/\d+ Test\s+#\d+: (.+?)(?: \.+|\s{2,})\s*(?:\*+)?(\w[\w ]*?)\s+([\d.]+) sec", s)
    if m:
        tests.append((float(m.group(3)), m.group(1), m.group(2)))
if tests:
    tests.sort()
    total = sum(d for d, _, _ in tests)
    out.append("")
    out.append("tests                %d, %.1f min of test time in all" % (len(tests), total / 60))
    out.append("ten slowest tests:")
    for d, name, status in reversed(tests[-10:]):
        out.append("  %7.2f s  %s%s" % (d, name, "" if status == "Passed" else "  (" + status + ")"))
    # Test time by program: the test lists that gtest_discover_tests wrote name each program's tests.
    progs = {}
    owner = {}
    for root, _, files in os.walk(os.path.join(build, "tests")):
        for f in files:
            m = re.match(r"(test_\w+)\[\d+\]_tests\.cmake$", f)
            if m:
                for line in open(os.path.join(root, f), errors="replace"):
                    mm = re.match(r"add_test\(\s*\[(=*)\[(.*?)\]\1\]", line)
                    if mm:
                        owner[mm.group(2)] = m.group(1)
    for d, name, _ in tests:
        p = owner.get(name, "?")
        n, s = progs.get(p, (0, 0.0))
        progs[p] = (n + 1, s + d)
    out.append("test time by program:")
    for p, (n, s) in sorted(progs.items(), key=lambda kv: -kv[1][1]):
        out.append("  %7.1f s  %5d tests  %s" % (s, n, p))
print("\n".join(out))
EOF
}

if [ "${1:-}" = "--report" ]; then
  shift
  report "$@"
  exit 0
fi

cpus="" rev=HEAD dir="" warm=0 keep=0
while getopts "c:r:d:wk" opt; do
  case $opt in
    c) cpus=$OPTARG ;;
    r) rev=$OPTARG ;;
    d) dir=$OPTARG ;;
    w) warm=1 ;;
    k) keep=1 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done
[ -n "$dir" ] || dir=$(mktemp -d /tmp/measure-ci.XXXXXX)
commit=$(git -C "$here" rev-parse "$rev")
rm -rf "$dir/src"
mkdir -p "$dir"
git clone --quiet --no-local "$here" "$dir/src"
git -C "$dir/src" checkout --quiet "$commit"

env_args=(CI=true)
[ $warm -eq 1 ] || env_args+=(CCACHE_DISABLE=1)
pin=()
[ -z "$cpus" ] || pin=(taskset -c "$cpus")
echo "measuring $commit in $dir/src (${cpus:-all processors}, $([ $warm -eq 1 ] && echo warm || echo cold) compiler cache)"

# Runs .ci/run, stamps each line it prints with the seconds since the start, notes the CPU time
# of everything before the tests (what the run's shell has reaped when CTest begins) and samples
# the memory that the whole run holds.
rc=0
python3 - "$dir" "${pin[@]}" env "${env_args[@]}" bash "$dir/src/.ci/run" <<'EOF' || rc=$?
import os, subprocess, sys, threading, time
out_dir, cmd = sys.argv[1], sys.argv[2:]
tick = os.sysconf("SC_CLK_TCK")
start = time.monotonic()
p = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
peak = [0]
done = threading.Event()

def tree_rss():
    kids = {}
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open("/proc/%s/stat" % pid) as f:
                    st = f.read().rsplit(")", 1)[1].split()
                kids.setdefault(int(st[1]), []).append((int(pid), int(st[21])))
            except (OSError, IndexError):
                pass
    total, todo = 0, [p.pid]
    page = os.sysconf("SC_PAGE_SIZE") // 1024
    while todo:
        for pid, rss in kids.get(todo.pop(), []):
            total += rss * page
            todo.append(pid)
    return total

def sample():
    while not done.wait(2):
        peak[0] = max(peak[0], tree_rss())
threading.Thread(target=sample, daemon=True).start()

build_cpu = None
with open(os.path.join(out_dir, "ci.log"), "w") as log:
    for raw in p.stdout:
        line = raw.decode(errors="replace").rstrip("\n")
        if build_cpu is None and line.startswith("Test project "):
            # The shell of .ci/run (it execs tools/test.sh) has reaped the build by now; its
            # children's times are fields 16 and 17 of its stat line. Under taskset the shell is
            # the child of taskset's exec, the same process.
            try:
                with open("/proc/%d/stat" % p.pid) as f:
                    st = f.read().rsplit(")", 1)[1].split()
                build_cpu = (int(st[13]) + int(st[14])) / tick
            except OSError:
                pass
        log.write("%.2f %s\n" % (time.monotonic() - start, line))
        log.flush()
_, status, ru = os.wait4(p.pid, 0)
done.set()
wall = time.monotonic() - start
with open(os.path.join(out_dir, "usage.txt"), "w") as f:
    f.write("wall=%.2f\nuser=%.2f\nsys=%.2f\nmaxrss_kb=%d\npeak_tree_kb=%d\n" % (wall, ru.ru_utime, ru.ru_stime, ru.ru_maxrss, peak[0]))
    if build_cpu is not None:
        f.write("build_cpu=%.2f\n" % build_cpu)
sys.exit(os.waitstatus_to_exitcode(status) if hasattr(os, "waitstatus_to_exitcode") else status >> 8)
EOF
{
  echo "commit $commit, ${cpus:-all processors}, $([ $warm -eq 1 ] && echo warm || echo cold) compiler cache, exit code $rc"
  report "$dir/src/build/asan" "$dir/ci.log" "$dir/usage.txt"
} > "$dir/measure-ci.txt"
cat "$dir/measure-ci.txt"
if [ $keep -eq 0 ]; then
  # Keep what the report was made of, not the build.
  cp "$dir/src/build/asan/.ninja_log" "$dir/ninja_log" 2>/dev/null || true
  rm -rf "$dir/src"
fi
exit $rc
