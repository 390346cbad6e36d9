#!/usr/bin/env python3
"""The measurements of bench/run.sh that need whole programs: korvo-wimax against a shell
pipeline and a plain C GET, and the desktop program under Xvfb (memory over many polls,
wake-ups and CPU at the default polling period, sleep with no poll due, first paint). Prints
one markdown table against the goals and how each figure is taken; the page benchmark, the
poll benchmark and the system call count are handed in as files.

Everything talks to the router simulator on 127.0.0.1 only; every program gets a settings
file pointing all its hosts at the simulator, and a home of its own in a temporary folder.
The desktop program's threads are counted with `perf stat -p PID`, whose counters are
inherited by every thread the program starts after the window opens, and which keeps the
counts of threads that end inside it.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REMOTE_USER = "quiet-fawn"  # the router's remote-control account, as the program knows it
ADMIN_PASSWORD = "bench-admin"
STATUS_PATH = "/index.cgi/info_remote_main"

# The durations of the full method; shorter ones are labelled as such in the table.
FULL_POLLS = 20000
FULL_WAKE_SECONDS = 600
FULL_IDLE_SECONDS = 600
DEFAULT_RELOAD_CYCLE = 20000

GOAL_RSS_KB = 256
GOAL_WAKEUPS_PER_S = 0.3
GOAL_CPU_MS_PER_POLL = 0.5
GOAL_PIPELINE_RATIO = 20
GOAL_ONE_GET_RATIO = 1.5
GOAL_PAGE_BYTES_S = 1e9
GOAL_SYSCALLS = 8


def wait_for(check, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError(f"timed out waiting for {what}")


class Simulator:
    """korvo-router-sim on 127.0.0.1 with a port the kernel picks."""

    def __init__(self, program, work):
        self.work = Path(tempfile.mkdtemp(dir=work))
        port_file = self.work / "port"
        self.log = self.work / "requests.log"
        self.process = subprocess.Popen(
            [program, "--listen", "127.0.0.1:0", "--port-file", str(port_file),
             "--admin-password", ADMIN_PASSWORD, "--log", str(self.log)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = wait_for(lambda: port_file.exists() and port_file.read_text().strip(), 10,
                        "the simulator's port")
        self.port = int(text)
        self.host = f"127.0.0.1:{self.port}"

    def stop(self):
        """Ends the simulator; the number of status page reads it served (from its log)."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)
        if not self.log.exists():
            return None
        return sum(STATUS_PATH in line for line in self.log.read_text().splitlines())


def private_home(work, name, host, reload_cycle=None):
    """A home, config, data, runtime and temporary folder of its own and a settings file for
    `host`. Without `reload_cycle` the file has none: the program polls at its default.
    The temporary folder keeps the single-instance guard's fallback folder apart from that of
    every other instance on this machine (test runs of other builds): the guard watches it,
    and each instance that starts or ends there would wake this one."""
    home = Path(work) / name
    env = dict(os.environ)
    for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "runtime"),
                     ("XDG_CACHE_HOME", "cache"), ("TMPDIR", "tmp")):
        (home / sub).mkdir(parents=True, mode=0o700, exist_ok=True)
        env[key] = str(home / sub)
    lines = ["[application_info]", "window_pos_x=100", "window_pos_y=100"]
    if reload_cycle is not None:
        lines.append(f"reload_cycle={reload_cycle}")
    lines += ["[router_info]", f"connect_domain={host}", f"router_host={host}",
              f"maker_host={host}"]
    settings = home / "settings.ini"
    settings.write_text("\n".join(lines) + "\n")
    settings.chmod(0o600)
    return env, settings


def run_measured(args, env):
    """CPU seconds (user + system of the process and everything it waited for, from wait4 on
    this one child), wall seconds, and its output."""
    wall0 = time.perf_counter()
    process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL)
    output = process.stdout.read()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    wall = time.perf_counter() - wall0
    if process.returncode != 0:
        raise RuntimeError(f"{args[0]} ended with {process.returncode}")
    return usage.ru_utime + usage.ru_stime, wall, output


def compare_cli(build, work, runs):
    sim = Simulator(build / "tools/router-sim/korvo-router-sim", work)
    try:
        env, settings = private_home(work, "cli", sim.host)
        cli = [str(build / "cli/korvo-wimax"), "--settings", str(settings), "status", "--json"]
        python = "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable
        pipeline = [
            "sh", "-c",
            f"curl -s -u {REMOTE_USER}:{REMOTE_USER} http://{sim.host}{STATUS_PATH}"
            f" | iconv -f EUC-JP -t UTF-8 | {python} {HERE / 'pipeline_scrape.py'}"]
        # Both must report the same status, or the comparison means nothing.
        ours = json.loads(run_measured(cli, env)[2])
        theirs = json.loads(run_measured(pipeline, env)[2])
        ours.pop("result", None)
        if ours != theirs:
            raise RuntimeError(f"the pipeline reads another status:\n{ours}\n{theirs}")
        commands = {"cli": cli, "pipeline": pipeline, "true": ["/bin/true"],
                    "cli_version": cli[:1] + ["--version"]}
        one_get = build / "bench/one_get"
        if one_get.exists():
            commands["one_get"] = [str(one_get), sim.host, STATUS_PATH,
                                   f"{REMOTE_USER}:{REMOTE_USER}"]
            page = run_measured(commands["one_get"], env)[2]
            if b"</html>" not in page.lower():
                raise RuntimeError("one_get did not print the whole status page")
        samples = {name: [] for name in commands}
        for _ in range(runs):  # interleaved, so every command of a round sees the same machine
            for name, command in commands.items():
                samples[name].append(run_measured(command, env)[:2])
    finally:
        sim.stop()
    result = {"runs": runs}
    for name, values in samples.items():
        result[name] = {"cpu_ms": statistics.median(c for c, _ in values) * 1e3,
                        "wall_ms": statistics.median(w for _, w in values) * 1e3}
    cli_cpu = [c for c, _ in samples["cli"]]
    result["pipeline_ratios"] = [p / c for (p, _), c in zip(samples["pipeline"], cli_cpu)]
    if "one_get" in samples:
        result["one_get_ratios"] = [c / g for c, (g, _) in zip(cli_cpu, samples["one_get"])]
    return result


class Display:
    """Xvfb on a display it picks itself (-displayfd), with trayer as its notification area."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.processes = [subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)]
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        env = dict(os.environ, DISPLAY=self.name)
        wait_for(lambda: subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL).returncode == 0,
                 10, "Xvfb")
        self.processes.append(subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
             "120", "--height", "24"], env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL))
        time.sleep(0.5)  # the tray takes its selection
        return self

    def __exit__(self, *exc):
        for p in reversed(self.processes):
            p.terminate()
            p.wait(10)


def child_named(parent_pid, name):
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        comm = text[text.index("(") + 1:text.rindex(")")]
        ppid = int(text[text.rindex(")") + 2:].split()[1])
        if ppid == parent_pid and comm == name[:15]:
            return int(stat.parent.name)
    return None


class Desktop:
    """KorvoWiMaxTool on `display`, in a D-Bus session of its own as on a desktop."""

    def __init__(self, build, work, display, host, reload_cycle, name):
        env, settings = private_home(work, name, host, reload_cycle)
        self.first_paint = Path(env["HOME"]) / "first-paint"
        env.update(DISPLAY=display.name, KORVO_REPORT_FIRST_PAINT=str(self.first_paint))
        env.pop("QT_QPA_PLATFORM", None)
        program = [str(build / "app/KorvoWiMaxTool"), "--settings", str(settings)]
        if shutil.which("dbus-run-session"):
            program = ["dbus-run-session", "--"] + program
        self.process = subprocess.Popen(program, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        if program[0] == "dbus-run-session":
            self.pid = wait_for(lambda: child_named(self.process.pid, "KorvoWiMaxTool"), 10,
                                "the program's process")
        else:
            self.pid = self.process.pid

    def first_paint_ms(self):
        text = wait_for(lambda: self.first_paint.exists() and self.first_paint.read_text().strip(),
                        15, "the first painted window")
        return float(text)

    def status(self, key):
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
        return 0

    def switches(self):
        """Per live thread: its name and its voluntary plus involuntary context switches."""
        result = {}
        for task in Path(f"/proc/{self.pid}/task").iterdir():
            try:
                fields = dict(line.split(":", 1) for line in
                              (task / "status").read_text().splitlines() if ":" in line)
            except OSError:
                continue  # ended meanwhile
            result[task.name] = (fields["Name"].strip(),
                                 int(fields["voluntary_ctxt_switches"]) +
                                 int(fields["nonvoluntary_ctxt_switches"]))
        return result

    def thread_names(self):
        names = []
        for task in Path(f"/proc/{self.pid}/task").iterdir():
            try:
                names.append((task / "comm").read_text().strip())
            except OSError:
                continue  # ended meanwhile
        return sorted(names)

    def alive(self):
        return Path(f"/proc/{self.pid}/status").exists()

    def stop(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass  # it ended by itself: the run says how far it came
        self.process.wait(10)


# What perf counts, and under which name the figures keep it. The filters: a switch away from
# a thread that is not runnable any more is one it sleeps from and later wakes up from (a
# preempted thread stays runnable and reads state 0, or the preemption bit 256); a connect
# with a 16-byte address is one to an IPv4 address, the router's (the X server and the D-Bus
# daemon are reached through local sockets).
PERF_EVENTS = [
    ("task-clock", None, "cpu_ms"),
    ("context-switches", None, "switches"),
    ("sched:sched_switch", "prev_state & 255", "wakeups"),
    ("sched:sched_process_fork", None, "threads_started"),
    ("syscalls:sys_enter_connect", "addrlen == 16", "polls"),
    ("raw_syscalls:sys_enter", None, "syscalls"),
]


class PerfCounter:
    """`perf stat -I` on every thread of a process, one row of counts per interval, read as
    perf prints them. The counters are inherited: threads started later count too, and a
    thread that ends adds its counts to its parent's."""

    def __init__(self, pid, interval_ms=1000):
        self.error = None
        self.intervals = []  # (seconds since perf started, {figure: count in the interval})
        self.sums = {name: 0.0 for _, _, name in PERF_EVENTS}
        self.sums["seconds"] = 0.0
        self.lock = threading.Lock()
        if not shutil.which("perf"):
            self.error = "perf is not installed"
            self.process = None
            return
        args = ["perf", "stat", "-I", str(interval_ms), "-x", ","]
        for event, event_filter, _ in PERF_EVENTS:
            args += ["-e", event]
            if event_filter:
                args += ["--filter", event_filter]
        self.process = subprocess.Popen(args + ["-p", str(pid)], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.other = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        names = {event: name for event, _, name in PERF_EVENTS}
        when, row = None, {}
        for line in self.process.stderr:
            parts = line.strip().split(",")
            try:
                at = float(parts[0])
                event = parts[3]
            except (ValueError, IndexError):
                self.other.append(line.strip())
                continue
            if event not in names:
                self.other.append(line.strip())
                continue
            value = parts[1]
            # "<not counted>": no thread of the process ran in the interval.
            count = float(value) if value[:1].isdigit() else 0.0
            if when is not None and at != when:
                self._add(when, row)
                row = {}
            when = at
            row[names[event]] = count
            if len(row) == len(PERF_EVENTS):
                self._add(when, row)
                when, row = None, {}
        if row:
            self._add(when, row)

    def _add(self, when, row):
        with self.lock:
            self.intervals.append((when, dict(row)))
            for name, count in row.items():
                self.sums[name] += count
            self.sums["seconds"] = when

    def totals(self):
        """The counts since perf started; "seconds" is the end of the last interval."""
        with self.lock:
            return dict(self.sums)

    def stop(self):
        """Ends perf (the counts up to now are printed) and returns the intervals."""
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        self.process.wait(30)
        self.reader.join(30)
        if not self.intervals:
            self.error = "perf counted nothing: " + " / ".join(self.other[-3:])
            return None
        return list(self.intervals)


def timeline(intervals):
    """Splits the wake-ups of per-second intervals into those of the seconds around a poll
    (the second before the router is reached, its own and the next: timer, worker, publish
    and paint) and the others, with the times of the others."""
    near = set()
    for i, (_, row) in enumerate(intervals):
        if row.get("polls"):
            near.update((i - 1, i, i + 1))
    outside = [(round(at), int(row.get("wakeups", 0))) for i, (at, row) in enumerate(intervals)
               if i not in near and row.get("wakeups")]
    return {"poll_seconds": sorted(round(at) for at, row in intervals if row.get("polls")),
            "wakeups_outside_polls": sum(n for _, n in outside),
            "seconds_with_wakeups_outside_polls": len(outside),
            "first_outside": outside[:12]}


def window_run(build, work, name, reload_cycle, seconds, settle):
    """The program polling at `reload_cycle` (None: the default), counted by perf over
    `seconds` from `settle` seconds after its first paint (start-up is over by then)."""
    with Display() as display:
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work)
        program = Desktop(build, work, display, sim.host, reload_cycle, name)
        try:
            program.first_paint_ms()
            time.sleep(settle)
            threads_before = program.thread_names()
            perf = PerfCounter(program.pid)
            switches_before = program.switches()
            time.sleep(seconds)
            switches_after = program.switches()
            intervals = perf.stop()
            threads_after = program.thread_names()
        finally:
            program.stop()
            reads = sim.stop()
    result = {"reload_cycle": reload_cycle, "settle_seconds": settle,
              "threads_before": threads_before, "threads_after": threads_after,
              "status_reads_whole_run": reads, "error": perf.error,
              # A check on perf: the threads alive at both ends switched this often by their
              # own counts, a part of what perf must have counted.
              "lasting_threads": {f"{name}[{tid}]": n - switches_before[tid][1]
                                  for tid, (name, n) in switches_after.items()
                                  if tid in switches_before}}
    result["proc_switches_of_lasting_threads"] = sum(result["lasting_threads"].values())
    if intervals is not None:
        result["totals"] = perf.totals()
        result["timeline"] = timeline(intervals)
        result["per_second"] = [(round(at, 1), row) for at, row in intervals]
    return result


def memory_run(build, work, polls, samples=50):
    """reload_cycle 200 (an interval of 0 seconds: a poll at every one-second tick) until
    `polls` polls: resident memory after 200 of them, at `samples` points after that and at
    the end, and the process's CPU time between the 200th poll and the last."""
    first = min(200, polls)
    step = max(1, (polls - first) // samples)
    checkpoints = sorted({first, polls, *range(first, polls, step)})
    with Display() as display:
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work)
        program = Desktop(build, work, display, sim.host, 200, "memory")
        points = []
        try:
            program.first_paint_ms()
            time.sleep(3)  # the first poll and its painting are over
            # perf attached to a process still starting can count none of its system calls;
            # attached now, it counts from the next poll on.
            perf = PerfCounter(program.pid)
            rss_first = program.status("VmRSS")
            deadline = time.monotonic() + polls * 1.5 + 120
            while checkpoints and perf.process is not None and perf.process.poll() is None \
                    and time.monotonic() < deadline:
                totals = perf.totals()
                if totals["polls"] >= checkpoints[0]:
                    points.append({"polls": int(totals["polls"]), "rss_kb": program.status("VmRSS"),
                                   "cpu_ms": totals["cpu_ms"], "seconds": totals["seconds"]})
                    while checkpoints and checkpoints[0] <= totals["polls"]:
                        checkpoints.pop(0)
                time.sleep(0.25)
            alive = program.alive()
            hwm = program.status("VmHWM") if alive else 0
            # Frozen while perf prints its last counts, so that the program's connects can be
            # held against the status pages the simulator served.
            if alive:
                os.kill(program.pid, signal.SIGSTOP)
            perf.stop()
            connects = perf.totals()["polls"]
            if alive:
                os.kill(program.pid, signal.SIGCONT)
            elif not perf.error:
                perf.error = "the program ended during the run"
        finally:
            program.stop()
            reads = sim.stop()
    return {"wanted_polls": polls, "points": points, "rss_first_kb": rss_first, "hwm_kb": hwm,
            "status_reads_whole_run": reads, "connects_whole_run": connects, "error": perf.error}


def first_paints(build, work, starts):
    with Display() as display:
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work)
        paints = []
        for i in range(starts):
            program = Desktop(build, work, display, sim.host, None, f"start{i}")
            paints.append(program.first_paint_ms())
            program.stop()
        sim.stop()
    return paints


def slope_per_1000(points):
    """Least-squares slope of resident memory over polls, in KB per 1000 polls."""
    if len(points) < 2:
        return None
    xs = [p["polls"] for p in points]
    ys = [p["rss_kb"] for p in points]
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    if sxx == 0:
        return None
    return sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx * 1000


def load_repetitions(path, name):
    data = json.loads(Path(path).read_text())
    runs = [b for b in data["benchmarks"]
            if b["name"].split("/")[0] == name and b.get("run_type", "iteration") == "iteration"]
    if not runs:
        raise RuntimeError(f"{name} missing in {path}")
    return runs


def verdict(ok, full=True):
    if ok is None:
        return "n/a"
    text = "yes" if ok else "**no**"
    return text if full else f"{text} (short run)"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--page-json", required=True)
    parser.add_argument("--poll-json", required=True)
    parser.add_argument("--syscalls", required=True, help="output of count_syscalls.sh")
    parser.add_argument("--runs", type=int, default=50, help="paired korvo-wimax runs")
    parser.add_argument("--starts", type=int, default=5, help="starts timed to the first paint")
    parser.add_argument("--polls", type=int, default=FULL_POLLS,
                        help="polls of the memory run (one a second)")
    parser.add_argument("--wake-seconds", type=float, default=FULL_WAKE_SECONDS,
                        help="window at the default reload_cycle")
    parser.add_argument("--idle-seconds", type=float, default=FULL_IDLE_SECONDS,
                        help="window with a long reload_cycle")
    parser.add_argument("--idle-cycle", type=int, default=300000,
                        help="the long reload_cycle, in milliseconds")
    parser.add_argument("--settle", type=float, default=35,
                        help="seconds from the first paint to a window (Qt's thread pool, "
                        "which drew the first pictures, lets its idle threads go after 30 s)")
    parser.add_argument("--quick", action="store_true", help="say that the windows are short")
    parser.add_argument("--details", help="write every figure as JSON to this file")
    args = parser.parse_args()
    build = args.build.resolve()

    page_runs = load_repetitions(args.page_json, "BM_ReadStatusPage")
    page_rates = sorted(b["bytes_per_second"] for b in page_runs)
    poll = load_repetitions(args.poll_json, "BM_FetchStatus")
    syscalls, by_name = None, []
    for line in Path(args.syscalls).read_text().splitlines():
        if line.startswith("system calls per poll:"):
            syscalls = float(line.split(":")[1].split()[0])
        elif line.startswith("  ") and len(line.split()) == 2:
            name, count = line.split()
            by_name.append(f"{name} {float(count):g}")

    with tempfile.TemporaryDirectory(prefix="korvo-bench.") as work:
        print(f"korvo-wimax: {args.runs} paired runs...", file=sys.stderr)
        cli = compare_cli(build, work, args.runs)
        print("desktop: first paints...", file=sys.stderr)
        paints = first_paints(build, work, args.starts)
        longest = max(args.polls * 1.0 + 40, args.wake_seconds + args.settle + 5,
                      args.idle_seconds + args.settle + 5)
        print(f"desktop: memory, wake-up and idle runs side by side, each on its own display "
              f"(about {longest / 60:.0f} minutes)...", file=sys.stderr)
        with concurrent.futures.ThreadPoolExecutor(3) as pool:
            memory_job = pool.submit(memory_run, build, work, args.polls)
            wake_job = pool.submit(window_run, build, work, "wake", None, args.wake_seconds,
                                   args.settle)
            idle_job = pool.submit(window_run, build, work, "idle", args.idle_cycle,
                                   args.idle_seconds, args.settle)
            memory, wake, idle = memory_job.result(), wake_job.result(), idle_job.result()

    rows = []
    short_note = " (short run)"

    # Memory.
    points = memory["points"]
    full_memory = args.polls >= FULL_POLLS and not args.quick
    if len(points) >= 2 and points[0]["polls"] >= min(200, args.polls):
        start, end = points[0], points[-1]
        growth = end["rss_kb"] - start["rss_kb"]
        slope = slope_per_1000(points)
        reached = end["polls"] >= args.polls
        cpu_fast = (end["cpu_ms"] - start["cpu_ms"]) / max(1, end["polls"] - start["polls"])
        memory_text = (f"{growth:+d} KB ({start['rss_kb'] / 1024:.1f} MB after {start['polls']}, "
                       f"{end['rss_kb'] / 1024:.1f} MB after {end['polls']}); slope "
                       f"{slope:+.1f} KB per 1000 polls" +
                       ("" if reached else f"; stopped at {end['polls']} of {args.polls}") +
                       (f" ({memory['error']})" if memory["error"] and not reached else ""))
        memory_ok = abs(growth) <= GOAL_RSS_KB and reached
    else:
        memory_text = "n/a: " + (memory["error"] or f"{len(points)} readings, two needed")
        memory_ok, cpu_fast = None, None
    rows.append((f"Desktop: resident memory growth, {args.polls} polls at one a second "
                 f"against 200" + ("" if full_memory else short_note),
                 memory_text, f"within {GOAL_RSS_KB} KB of RSS after 200 "
                 f"(over {FULL_POLLS} polls)", verdict(memory_ok, full_memory)))

    # Wake-ups and CPU at the default period.
    full_wake = args.wake_seconds >= FULL_WAKE_SECONDS and not args.quick
    totals = wake.get("totals")
    if totals and totals["seconds"] > 0:
        seconds = totals["seconds"]
        rate = totals["switches"] / seconds
        voluntary = totals["wakeups"] / seconds
        tl = wake["timeline"]
        wake_text = (f"{rate:.2f}/s: {totals['switches']:.0f} switches in {seconds:.0f} s, "
                     f"{totals['wakeups']:.0f} of them sleeps ({voluntary:.2f}/s), "
                     f"{tl['wakeups_outside_polls']} away from the {totals['polls']:.0f} polls; "
                     f"{totals['threads_started']:.0f} threads started")
        wake_ok = rate <= GOAL_WAKEUPS_PER_S
        cpu_per_poll = totals["cpu_ms"] / totals["polls"] if totals["polls"] else None
    else:
        wake_text, wake_ok, cpu_per_poll, seconds = "n/a: " + str(wake["error"]), None, None, 0
    rows.append((f"Desktop: wake-ups at the default reload_cycle ({DEFAULT_RELOAD_CYCLE}), all "
                 f"threads, {args.wake_seconds:.0f} s" + ("" if full_wake else short_note),
                 wake_text, f"<= {GOAL_WAKEUPS_PER_S} /s over {FULL_WAKE_SECONDS} s",
                 verdict(wake_ok, full_wake)))
    if cpu_per_poll is not None:
        cpu_text = (f"{cpu_per_poll:.2f} ms ({totals['cpu_ms']:.1f} ms of CPU over "
                    f"{totals['polls']:.0f} polls in {seconds:.0f} s)")
        if cpu_fast is not None:
            cpu_text += f"; at one poll a second: {cpu_fast:.2f} ms"
        cpu_ok = cpu_per_poll <= GOAL_CPU_MS_PER_POLL
    else:
        cpu_text, cpu_ok = "n/a: no poll counted", None
    rows.append(("Desktop: CPU per poll at the default reload_cycle, whole process" +
                 ("" if full_wake else short_note), cpu_text,
                 f"<= {GOAL_CPU_MS_PER_POLL} ms", verdict(cpu_ok, full_wake)))

    # Sleep with no poll due.
    full_idle = args.idle_seconds >= FULL_IDLE_SECONDS and not args.quick
    itotals = idle.get("totals")
    if itotals and itotals["seconds"] > 0:
        tl = idle["timeline"]
        away = ", ".join(f"{n} at {at} s" for at, n in tl["first_outside"][:4])
        if tl["seconds_with_wakeups_outside_polls"] > 4:
            away += ", ..."
        away = (f"in {tl['seconds_with_wakeups_outside_polls']} seconds: {away}"
                if away else "none")
        idle_text = (f"{itotals['switches'] / itotals['seconds']:.3f}/s: "
                     f"{itotals['switches']:.0f} switches in {itotals['seconds']:.0f} s with "
                     f"{itotals['polls']:.0f} polls (at {tl['poll_seconds']} s); wake-ups "
                     f"away from them: {tl['wakeups_outside_polls']} ({away})")
        idle_ok = tl["wakeups_outside_polls"] == 0
    else:
        idle_text, idle_ok = "n/a: " + str(idle["error"]), None
    rows.append((f"Desktop: sleep with no poll due, reload_cycle {args.idle_cycle}, "
                 f"{args.idle_seconds:.0f} s" + ("" if full_idle else short_note),
                 idle_text, "no wake-up away from the polls due", verdict(idle_ok, full_idle)))

    # korvo-wimax one-shot.
    ratio = statistics.median(cli["pipeline_ratios"])
    rows.append((f"`korvo-wimax status --json` one-shot CPU against curl \\| iconv \\| python3 "
                 f"(median of {cli['runs']} paired runs)",
                 f"{ratio:.1f}x less ({cli['cli']['cpu_ms']:.2f} ms against "
                 f"{cli['pipeline']['cpu_ms']:.2f} ms)", f">= {GOAL_PIPELINE_RATIO}x less",
                 verdict(ratio >= GOAL_PIPELINE_RATIO)))
    if "one_get" in cli:
        one = statistics.median(cli["one_get_ratios"])
        rows.append((f"`korvo-wimax status --json` one-shot CPU against one_get, a static C "
                     f"GET (median of {cli['runs']} paired runs)",
                     f"{one:.2f}x ({cli['cli']['cpu_ms']:.2f} ms against "
                     f"{cli['one_get']['cpu_ms']:.2f} ms)", f"<= {GOAL_ONE_GET_RATIO}x",
                     verdict(one <= GOAL_ONE_GET_RATIO)))
    else:
        rows.append(("`korvo-wimax status --json` one-shot CPU against one_get, a static C GET",
                     "n/a (bench/one_get not built)", f"<= {GOAL_ONE_GET_RATIO}x", "n/a"))

    # Page work and system calls.
    median_rate = statistics.median(page_rates)
    rows.append((f"Page work: decode + tokenize + scrape of the full status page, "
                 f"{len(page_rates)} runs",
                 f"min {page_rates[0] / 1e6:.0f} / median {median_rate / 1e6:.0f} / max "
                 f"{page_rates[-1] / 1e6:.0f} MB/s", ">= 1000 MB/s median",
                 verdict(median_rate >= GOAL_PAGE_BYTES_S)))
    if syscalls is not None and totals and totals["polls"]:
        whole = f"; whole desktop process: {totals['syscalls'] / totals['polls']:.0f} per poll"
    else:
        whole = ""
    rows.append(("System calls per status poll (polling thread of poll_bench)",
                 (f"{syscalls:.1f} ({', '.join(by_name)})" if syscalls is not None else "n/a")
                 + whole,
                 f"<= {GOAL_SYSCALLS}",
                 verdict(None if syscalls is None else syscalls <= GOAL_SYSCALLS)))

    # Figures kept from before, with the goals they had.
    rows.append((f"Desktop: first painted window (median, max of {len(paints)} starts)",
                 f"{statistics.median(paints):.0f} ms, {max(paints):.0f} ms", "<= 300 ms",
                 verdict(max(paints) <= 300)))
    rows.append(("Desktop: resident memory after the first poll",
                 f"{memory['rss_first_kb'] / 1024:.1f} MB (peak of the memory run "
                 f"{memory['hwm_kb'] / 1024:.1f} MB)", "<= 60 MB",
                 verdict(memory["hwm_kb"] <= 60 * 1024)))
    poll_wall = statistics.median(b["real_time"] for b in poll)
    poll_cpu = statistics.median(b["cpu_time"] for b in poll)
    rows.append(("One status poll over loopback (poll_bench): wall, CPU of the polling thread",
                 f"{poll_wall:.0f} us, {poll_cpu:.0f} us", "", ""))

    if args.quick or not (full_memory and full_wake and full_idle):
        print(f"**Short run** (QUICK=1 or shorter durations): {args.polls} polls instead of "
              f"{FULL_POLLS}, windows of {args.wake_seconds:.0f} s and {args.idle_seconds:.0f} s "
              f"instead of {FULL_WAKE_SECONDS} s. Rows marked \"short run\" are not the full "
              f"method: their Met column only hints at the full run's.")
        print()
    print("| Measurement | Result | Goal | Met |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print(f"Threads of the desktop program at the default reload_cycle: "
          f"{', '.join(wake['threads_before'])} at the window's start, "
          f"{', '.join(wake['threads_after'])} at its end. Status page reads the simulator "
          f"served: {memory['status_reads_whole_run']} in the memory run, "
          f"{wake['status_reads_whole_run']} in the default-period run, "
          f"{idle['status_reads_whole_run']} in the idle run.")
    for name, run in (("default-period", wake), ("idle", idle)):
        lasting = ", ".join(f"{k} {v}" for k, v in sorted(run["lasting_threads"].items()))
        print()
        print(f"Switches in the {name} window of the threads alive throughout it (/proc): "
              f"{lasting or 'none'}.")
    print()
    if memory["status_reads_whole_run"] is not None and \
            abs(memory["connects_whole_run"] - memory["status_reads_whole_run"]) > 2:
        # Two apart at most: the first poll may come before perf is counting, and one more
        # after the count ends.
        print(f"Warning: the memory run made {memory['connects_whole_run']:.0f} IPv4 connects "
              f"but the simulator served {memory['status_reads_whole_run']} status pages: "
              "connects do not count polls here, and the poll figures are off.")
        print()
    for name, run in (("default-period", wake), ("idle", idle)):
        if run.get("totals") and run["totals"]["switches"] < run["proc_switches_of_lasting_threads"]:
            print(f"Warning: in the {name} run perf counted {run['totals']['switches']:.0f} "
                  f"switches, fewer than the {run['proc_switches_of_lasting_threads']} that "
                  "/proc shows for the threads alive throughout: its figures are too low.")
            print()
    print("How each figure is taken:")
    print()
    for item in how(args, cli):
        print(f"- {item}")
    if args.details:
        Path(args.details).write_text(json.dumps(
            {"args": {k: str(v) for k, v in vars(args).items()}, "page_bytes_per_second":
             page_rates, "poll": poll, "syscalls": syscalls, "cli": cli, "first_paint_ms": paints,
             "memory": memory, "wake": wake, "idle": idle}, indent=2))


def how(args, cli):
    perf = ("`perf stat -p PID` with its counters inherited, so threads started in the window "
            "count and a thread that ends adds its counts to its parent")
    return [
        "The desktop program runs under Xvfb (a display of its own for each run) with trayer as "
        "its notification area and its own D-Bus session (`dbus-run-session`), against a "
        "router simulator of its own on 127.0.0.1, with a home, runtime and temporary folder "
        "of its own (so no other instance on the machine is seen by its single-instance "
        "guard); the three desktop runs go side by side.",
        f"Memory: `reload_cycle=200` gives an interval of 0 seconds, so a poll starts at every "
        f"one-second tick. Polls are the program's IPv4 `connect` calls, counted by {perf}; "
        f"`VmRSS` is read after the 200th poll, at 50 points after it and after the "
        f"{args.polls}th (the first poll may come before perf counts, so the numbering can be "
        f"one short). Growth is the last reading less the first; the slope is the "
        f"least-squares line through all readings.",
        f"Wake-ups: the settings file has no `reload_cycle` (the default, {DEFAULT_RELOAD_CYCLE} "
        f"ms), the window of {args.wake_seconds:.0f} s opens {args.settle:.0f} s after the first "
        f"paint. Counted by {perf}: `context-switches` (every switch away from a thread of the "
        f"process, preemptions by other work on the machine included: the figure judged), "
        f"`sched:sched_switch` with a state that is not runnable (the sleeps: each is one "
        f"wake-up), `sched:sched_process_fork` (threads started). \"Away from the polls\" are "
        f"sleeps in per-second intervals that are not the one of a poll's `connect`, the one "
        f"before or the one after.",
        "CPU per poll: `task-clock` of the whole process over the same default-period window "
        "divided by the polls in it (everything the process does between polls is charged to "
        "them); the figure at one poll a second is the memory run's, from the 200th poll on.",
        f"Sleep with no poll due: as the wake-up window, with `reload_cycle={args.idle_cycle}` "
        f"and {args.idle_seconds:.0f} s; met when no thread sleeps and wakes in a second that "
        "has no poll due (by the rule of the paragraph above).",
        f"korvo-wimax: {cli['runs']} rounds, each running `korvo-wimax status --json`, the "
        "pipeline `sh -c 'curl | iconv | python3 bench/pipeline_scrape.py'`, `/bin/true`, "
        "`korvo-wimax --version` and, where built, `bench/one_get` (one plain HTTP/1.0 GET with "
        "Basic auth from a static C program) against one simulator; CPU is user + system time "
        "of the process and all it waited for (`wait4`). The ratio is taken in each round and "
        "the median of the rounds is shown. Both must report the same ten values first. "
        f"Medians: `--version` {cli['cli_version']['cpu_ms']:.2f} ms, `/bin/true` "
        f"{cli['true']['cpu_ms']:.2f} ms; wall: korvo-wimax {cli['cli']['wall_ms']:.1f} ms, "
        f"pipeline {cli['pipeline']['wall_ms']:.1f} ms.",
        "Page work: `page_bench --benchmark_filter=BM_ReadStatusPage` with 11 repetitions, the "
        "full status page read line by line as the router client reads it (decode, tokenize, "
        "scrape); min, median and max of the repetitions.",
        "System calls: `bench/count_syscalls.sh` traces `poll_bench --polls=20` and `--polls=220` "
        "with `strace -f -ff` and divides the difference on the polling thread by 200. The whole "
        "desktop process's count is `raw_syscalls:sys_enter` over the default-period window "
        "divided by its polls.",
        "First paint: `KORVO_REPORT_FIRST_PAINT=FILE` makes the window write the milliseconds "
        "since its process was created at its first paint.",
    ]


if __name__ == "__main__":
    main()
