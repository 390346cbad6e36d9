#!/usr/bin/env python3
"""The measurements of bench/run.sh that need whole programs: korvo-wimax against a shell
pipeline, and the desktop program under Xvfb (first paint, memory, idle cost). Prints one
markdown table, with the figures of the page and poll benchmarks handed in as files.

Everything talks to the router simulator on 127.0.0.1 only; every program gets a settings
file pointing all its hosts at the simulator, and a home of its own in a temporary folder.
"""
import argparse
import json
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REMOTE_USER = "quiet-fawn"  # the router's remote-control account, as the program knows it
ADMIN_PASSWORD = "bench-admin"
STATUS_PATH = "/index.cgi/info_remote_main"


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

    def __init__(self, program, work, log=False):
        self.work = Path(tempfile.mkdtemp(dir=work))
        port_file = self.work / "port"
        self.log = self.work / "requests.log"
        args = [program, "--listen", "127.0.0.1:0", "--port-file", str(port_file),
                "--admin-password", ADMIN_PASSWORD]
        if log:
            args += ["--log", str(self.log)]
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        text = wait_for(lambda: port_file.exists() and port_file.read_text().strip(), 10,
                        "the simulator's port")
        self.port = int(text)
        self.host = f"127.0.0.1:{self.port}"

    def stop(self):
        """Ends the simulator; the number of status page reads when it kept a log."""
        self.process.send_signal(signal.SIGTERM)
        self.process.wait(10)
        if not self.log.exists():
            return None
        return sum(STATUS_PATH in line for line in self.log.read_text().splitlines())


def private_home(work, name, host, reload_cycle=None):
    """A home, config, data and runtime folder of its own and a settings file for `host`."""
    home = Path(work) / name
    env = dict(os.environ)
    for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                     ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "runtime"),
                     ("XDG_CACHE_HOME", "cache")):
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


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def run_measured(args, env):
    """Wall and CPU seconds (user+sys of the process and all it waited for), and its output."""
    cpu0, wall0 = children_cpu(), time.perf_counter()
    done = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wall, cpu = time.perf_counter() - wall0, children_cpu() - cpu0
    if done.returncode != 0:
        raise RuntimeError(f"{args[0]} ended with {done.returncode}")
    return wall, cpu, done.stdout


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
        # What starting a process costs here, and what korvo-wimax's start costs before it
        # reads anything: they tell the fixed cost apart from the poll's.
        commands = {"cli": cli, "pipeline": pipeline, "true": ["/bin/true"],
                    "cli_version": cli[:1] + ["--version"]}
        times = {name: [] for name in commands}
        for _ in range(runs):  # interleaved, so all see the same machine
            for name, command in commands.items():
                times[name].append(run_measured(command, env)[:2])
    finally:
        sim.stop()
    result = {}
    for name, samples in times.items():
        result[name] = {"wall_ms": statistics.median(w for w, _ in samples) * 1e3,
                        "cpu_ms": statistics.median(c for _, c in samples) * 1e3}
    return result


class Display:
    """Xvfb on the first free display from :90, with trayer as its notification area."""

    def __enter__(self):
        number = 90
        while Path(f"/tmp/.X11-unix/X{number}").exists() or Path(f"/tmp/.X{number}-lock").exists():
            number += 1
        self.name = f":{number}"
        self.processes = [subprocess.Popen(
            ["Xvfb", self.name, "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)]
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
        self.started = time.monotonic()

    def first_paint_ms(self):
        text = wait_for(lambda: self.first_paint.exists() and self.first_paint.read_text().strip(),
                        15, "the first painted window")
        return float(text)

    def status(self, key):
        for line in Path(f"/proc/{self.pid}/status").read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
        return 0

    def threads(self):
        """Per thread: name, voluntary and involuntary switches, nanoseconds on a CPU."""
        result = {}
        for task in Path(f"/proc/{self.pid}/task").iterdir():
            try:
                fields = {}
                for line in (task / "status").read_text().splitlines():
                    key, _, value = line.partition(":")
                    fields[key] = value.strip()
                run_ns = int((task / "schedstat").read_text().split()[0])
            except OSError:
                continue  # ended meanwhile
            result[task.name] = (fields["Name"], int(fields["voluntary_ctxt_switches"]),
                                 int(fields["nonvoluntary_ctxt_switches"]), run_ns)
        return result

    def ticks(self):
        text = Path(f"/proc/{self.pid}/stat").read_text()
        fields = text[text.rindex(")") + 2:].split()
        return int(fields[11]) + int(fields[12])  # utime + stime (fields 14 and 15)

    def stop(self):
        os.kill(self.pid, signal.SIGTERM)
        self.process.wait(10)


def perf_stat(pid, seconds):
    """`perf stat` on the process for `seconds`, started now; None when perf cannot."""
    if not shutil.which("perf"):
        return None
    return subprocess.Popen(
        ["perf", "stat", "-x", ",", "-e", "task-clock,context-switches", "-p", str(pid), "--",
         "sleep", str(seconds)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def perf_result(process):
    if process is None:
        return None
    _, err = process.communicate()
    values = {}
    for line in err.splitlines():
        parts = line.split(",")
        if len(parts) > 2 and parts[0].replace(".", "").isdigit():
            values[parts[2]] = float(parts[0])
    if "task-clock" not in values:
        return None
    return values


def measure_desktop(build, work, starts, idle_seconds, idle_settle, hour_polls):
    result = {}
    with Display() as display:
        # Time to the first painted window, over several starts (the first one also loads the
        # libraries from disk).
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work)
        paints = []
        for i in range(starts):
            program = Desktop(build, work, display, sim.host, None, f"start{i}")
            paints.append(program.first_paint_ms())
            program.stop()
        sim.stop()
        result["first_paint_ms"] = paints

        # Idle between polls: the first poll at start, the next one two minutes later. The
        # window starts IDLE_SETTLE seconds after the first paint: by then Qt's thread pool,
        # which drew the first pictures, has let its idle threads go (after 30 s).
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work, log=True)
        program = Desktop(build, work, display, sim.host, 120000, "idle")
        program.first_paint_ms()
        time.sleep(3)  # the first poll and its painting are over
        result["rss_first_kb"] = program.status("VmRSS")
        threads_at_start = program.threads()
        time.sleep(max(0.0, idle_settle - 3))
        perf = perf_stat(program.pid, idle_seconds)
        before, ticks0, wall0 = program.threads(), program.ticks(), time.monotonic()
        time.sleep(idle_seconds)
        after, ticks1, wall1 = program.threads(), program.ticks(), time.monotonic()
        perf_values = perf_result(perf)
        program.stop()
        idle_polls = sim.stop()
        span = wall1 - wall0
        # A thread wakes up once for every time it went to sleep: its voluntary switches.
        # Involuntary ones are preemptions by other work on this machine. A thread that ended
        # in the window woke up once at least, to end.
        per_thread = {}
        cpu_ns = 0
        preempted = 0
        for tid, (name, vol, invol, run) in after.items():
            _, vol0, invol0, run0 = before.get(tid, (name, 0, 0, 0))
            cpu_ns += run - run0
            preempted += invol - invol0
            if vol - vol0:
                per_thread[f"{name}[{tid}]"] = vol - vol0
        ended = [f"{name}[{tid}]" for tid, (name, *_) in before.items() if tid not in after]
        for thread in ended:
            per_thread[thread] = per_thread.get(thread, 0) + 1
        result["idle"] = {
            "settle_seconds": idle_settle,
            "seconds": span,
            "polls": idle_polls,
            "threads": len(after),
            "threads_after_first_poll": sorted(name for name, *_ in threads_at_start.values()),
            "thread_names": sorted({name for name, *_ in after.values()}),
            "ended_in_window": ended,
            "cpu_ms": cpu_ns / 1e6,
            "ticks": ticks1 - ticks0,
            "wakeups": sum(per_thread.values()),
            "preempted": preempted,
            "per_thread": per_thread,
            "perf": perf_values,
        }

        # An hour of polls in a few minutes: reload_cycle 200 gives an interval of 0 seconds,
        # so a poll starts at every one-second tick.
        sim = Simulator(build / "tools/router-sim/korvo-router-sim", work, log=True)
        program = Desktop(build, work, display, sim.host, 200, "hour")
        program.first_paint_ms()
        time.sleep(3)
        rss0 = program.status("VmRSS")
        time.sleep(hour_polls)
        rss1 = program.status("VmRSS")
        hwm = program.status("VmHWM")
        program.stop()
        result["hour"] = {"polls": sim.stop(), "rss_start_kb": rss0, "rss_end_kb": rss1,
                          "hwm_kb": hwm}
    return result


def load_benchmark(path, name):
    """The median of the benchmark's repetitions (others share this machine), or its one run."""
    data = json.loads(Path(path).read_text())
    runs = [b for b in data["benchmarks"] if b["name"].startswith(name)]
    for b in runs:
        if b.get("aggregate_name") == "median":
            return b
    if runs:
        return runs[0]
    raise RuntimeError(f"{name} missing in {path}")


def verdict(ok):
    return "yes" if ok else "**no**"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--page-json", required=True)
    parser.add_argument("--poll-json", required=True)
    parser.add_argument("--syscalls", required=True, help="output of count_syscalls.sh")
    parser.add_argument("--runs", type=int, default=50)
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--idle-seconds", type=float, default=60)
    parser.add_argument("--idle-settle", type=float, default=35,
                        help="seconds from the first paint to the idle window")
    parser.add_argument("--hour-polls", type=int, default=180)
    parser.add_argument("--details", help="write every figure as JSON to this file")
    args = parser.parse_args()
    build = args.build.resolve()

    page = load_benchmark(args.page_json, "BM_ReadStatusPage")
    poll = load_benchmark(args.poll_json, "BM_FetchStatus")
    syscalls = None
    for line in Path(args.syscalls).read_text().splitlines():
        if line.startswith("system calls per poll:"):
            syscalls = float(line.split(":")[1].split()[0])

    with tempfile.TemporaryDirectory(prefix="korvo-bench.") as work:
        cli = compare_cli(build, work, args.runs)
        desktop = measure_desktop(build, work, args.starts, args.idle_seconds, args.idle_settle,
                                  args.hour_polls)

    mb_s = page["bytes_per_second"] / 1e6
    cpu_ratio = cli["pipeline"]["cpu_ms"] / cli["cli"]["cpu_ms"]
    wall_ratio = cli["pipeline"]["wall_ms"] / cli["cli"]["wall_ms"]
    paints = desktop["first_paint_ms"]
    idle = desktop["idle"]
    hour = desktop["hour"]
    growth_kb = hour["rss_end_kb"] - hour["rss_start_kb"]
    rss_max = max(desktop["rss_first_kb"], hour["rss_end_kb"])
    perf = idle["perf"]
    perf_text = (f"perf stat: {perf['task-clock']:.1f} ms task-clock, "
                 f"{perf.get('context-switches', 0):.0f} context switches"
                 if perf else "perf stat: not available here")
    woke = ", ".join(f"{k} {v}" for k, v in sorted(idle["per_thread"].items())) or "none"

    rows = [
        ("Page work: decode + tokenize + scrape of the full status page (median)",
         f"{mb_s:.0f} MB/s", ">= 200 MB/s", verdict(mb_s >= 200)),
        ("One status poll over loopback: wall time (median)",
         f"{poll['real_time']:.0f} us", "", ""),
        ("One status poll: CPU time of the polling thread",
         f"{poll['cpu_time']:.0f} us", "", ""),
        ("One status poll: system calls",
         f"{syscalls:.1f}" if syscalls is not None else "n/a", "<= 40",
         verdict(syscalls is not None and syscalls <= 40)),
        (f"`korvo-wimax status --json`: CPU / wall (median of {args.runs})",
         f"{cli['cli']['cpu_ms']:.1f} ms / {cli['cli']['wall_ms']:.1f} ms", "", ""),
        (f"curl \\| iconv \\| python3 scrape: CPU / wall (median of {args.runs})",
         f"{cli['pipeline']['cpu_ms']:.1f} ms / {cli['pipeline']['wall_ms']:.1f} ms", "", ""),
        ("Start-up alone: `korvo-wimax --version`, `/bin/true`: CPU",
         f"{cli['cli_version']['cpu_ms']:.1f} ms, {cli['true']['cpu_ms']:.1f} ms", "", ""),
        ("Pipeline / korvo-wimax: CPU ratio, wall ratio",
         f"{cpu_ratio:.1f}x, {wall_ratio:.1f}x", "CPU >= 10x", verdict(cpu_ratio >= 10)),
        (f"Desktop: first painted window (median, max of {len(paints)} starts)",
         f"{statistics.median(paints):.0f} ms, {max(paints):.0f} ms", "<= 300 ms",
         verdict(max(paints) <= 300)),
        ("Desktop: resident memory after the first poll",
         f"{desktop['rss_first_kb'] / 1024:.1f} MB", "<= 60 MB", verdict(rss_max <= 60 * 1024)),
        (f"Desktop: resident memory after {hour['polls']} polls (one a second)",
         f"{hour['rss_end_kb'] / 1024:.1f} MB ({growth_kb / 1024:+.2f} MB; peak "
         f"{hour['hwm_kb'] / 1024:.1f} MB)", "growth <= 1 MB",
         verdict(abs(growth_kb) <= 1024)),
        (f"Desktop idle between polls, {idle['seconds']:.0f} s from {idle['settle_seconds']:.0f} s "
         "after start: CPU time",
         f"{idle['cpu_ms']:.1f} ms ({idle['ticks']} clock ticks utime+stime); {perf_text}",
         "", ""),
        (f"Desktop idle: wake-ups per second, all {idle['threads']} threads",
         f"{idle['wakeups'] / idle['seconds']:.2f} ({woke}; preempted {idle['preempted']})",
         "<= 1",
         # A once-a-second timer may land one more time than there are whole seconds.
         verdict(idle["wakeups"] <= idle["seconds"] + 1)),
    ]
    print("| Measurement | Result | Target | Met |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print()
    print(f"Threads of the desktop program after its first poll: "
          f"{', '.join(idle['threads_after_first_poll'])}; in the idle window: "
          f"{', '.join(idle['thread_names'])}. "
          f"Status page reads in the whole idle run: {idle['polls']} (the first poll only).")
    if args.details:
        Path(args.details).write_text(json.dumps(
            {"page": page, "poll": poll, "syscalls": syscalls, "cli": cli, "desktop": desktop},
            indent=2))


if __name__ == "__main__":
    main()
