#!/usr/bin/env python3
"""Load of korvo-wimax serve: ROUTERS simulated routers (korvo-router-sim in demo mode on
127.0.0.1), each polled every second by one serve that exports metrics (scraped every second,
as Prometheus would) and publishes over MQTT (a mosquitto on a loopback port). Samples the
serve process's CPU time, resident memory, open files and threads every few seconds and
prints a markdown table: the figures must stay flat (no growth past the first minute).

    bench/serve_load.py --build build --routers 50 --seconds 120
"""
import argparse
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def proc_sample(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    rss_kb = 0
    threads = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss_kb = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    fds = len(os.listdir(f"/proc/{pid}/fd"))
    return {"cpu": ticks / os.sysconf("SC_CLK_TCK"), "rss_kb": rss_kb, "fds": fds,
            "threads": threads}


def polls_total(port):
    body = urllib.request.urlopen(f"http://127.0.0.1:{port}/metrics", timeout=5).read().decode()
    total = {}
    for line in body.splitlines():
        if line.startswith("korvo_polls_total{"):
            result = line.split('result="')[1].split('"')[0]
            total[result] = total.get(result, 0) + float(line.rsplit(" ", 1)[1])
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--routers", type=int, default=50)
    parser.add_argument("--seconds", type=int, default=120)
    parser.add_argument("--sample", type=int, default=5, help="seconds between samples")
    parser.add_argument("--details", help="every sample as JSON in this file")
    args = parser.parse_args()

    sim = os.path.join(args.build, "tools/router-sim/korvo-router-sim")
    companion = os.path.join(args.build, "cli/korvo-wimax")
    mosquitto = shutil.which("mosquitto") or "/usr/sbin/mosquitto"
    for program in (sim, companion, mosquitto):
        if not os.access(program, os.X_OK):
            sys.exit(f"serve_load: {program} is missing")

    work = tempfile.mkdtemp(prefix="korvo-serve-load-")
    children = []
    try:
        env = {"HOME": work, "XDG_CONFIG_HOME": work + "/config", "XDG_DATA_HOME": work + "/data",
               "PATH": "/usr/bin:/bin"}
        settings = []
        for i in range(args.routers):
            port_file = f"{work}/sim{i}.port"
            children.append(subprocess.Popen(
                [sim, "--listen", "127.0.0.1:0", "--demo", "--admin-password", "x",
                 "--port-file", port_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            settings.append((port_file, f"{work}/router-{i:02d}.ini"))
        for port_file, path in settings:
            for _ in range(200):
                if os.path.exists(port_file) and open(port_file).read().strip():
                    break
                time.sleep(0.02)
            host = "127.0.0.1:" + open(port_file).read().strip()
            with open(path, "w") as f:
                f.write(f"[application_info]\nreload_cycle=1000\n[router_info]\n"
                        f"connect_domain={host}\nrouter_host={host}\nmaker_host={host}\n")

        broker_port = free_port()
        with open(f"{work}/mosquitto.conf", "w") as f:
            f.write(f"listener {broker_port} 127.0.0.1\nallow_anonymous true\npersistence false\n")
        broker = subprocess.Popen([mosquitto, "-c", f"{work}/mosquitto.conf"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        children.append(broker)
        time.sleep(0.5)

        command = [companion]
        for _, path in settings:
            command += ["--settings", path]
        command += ["serve", "--metrics", "127.0.0.1:0", "--mqtt", f"127.0.0.1:{broker_port}"]
        log = open(f"{work}/serve.log", "w+")
        serve = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=log)
        children.append(serve)
        metrics = None
        for _ in range(500):
            log.seek(0)
            text = log.read()
            if "metrics at http://127.0.0.1:" in text:
                metrics = int(text.split("metrics at http://127.0.0.1:")[1].split("/")[0])
                break
            time.sleep(0.02)
        if metrics is None:
            sys.exit("serve_load: serve did not start:\n" + text)

        start = time.monotonic()
        samples = []
        next_sample = start
        next_scrape = start
        scrapes = 0
        while time.monotonic() - start < args.seconds:
            now = time.monotonic()
            if now >= next_scrape:
                polls_total(metrics)  # a scraper every second, as Prometheus
                scrapes += 1
                next_scrape += 1
            if now >= next_sample:
                sample = proc_sample(serve.pid)
                sample["t"] = round(now - start, 1)
                sample["polls"] = polls_total(metrics)
                samples.append(sample)
                next_sample += args.sample
            time.sleep(max(0.0, min(next_scrape, next_sample) - time.monotonic()))
        final = proc_sample(serve.pid)
        final["t"] = round(time.monotonic() - start, 1)
        final["polls"] = polls_total(metrics)
        samples.append(final)

        serve.send_signal(signal.SIGTERM)
        stopped_at = time.monotonic()
        status = serve.wait(10)
        stop_ms = (time.monotonic() - stopped_at) * 1000
    finally:
        for child in children:
            if child.poll() is None:
                child.terminate()
        for child in children:
            try:
                child.wait(5)
            except subprocess.TimeoutExpired:
                child.kill()
        shutil.rmtree(work, ignore_errors=True)

    # Windows of a minute's length: the first after a warm-up minute... or what there is.
    def at(t):
        return min(samples, key=lambda s: abs(s["t"] - t))
    warm = at(min(30, args.seconds / 4))
    mid = at((warm["t"] + final["t"]) / 2)
    first_half = (mid["cpu"] - warm["cpu"]) / max(mid["t"] - warm["t"], 1e-9)
    second_half = (final["cpu"] - mid["cpu"]) / max(final["t"] - mid["t"], 1e-9)
    ok_polls = final["polls"].get("0", 0) - warm["polls"].get("0", 0)
    all_polls = sum(final["polls"].values()) - sum(warm["polls"].values())
    span = final["t"] - warm["t"]
    rss_max = max(s["rss_kb"] for s in samples if s["t"] >= warm["t"])

    print(f"| serve load: {args.routers} routers, 1 poll/s each, scraped every second, MQTT, "
          f"{args.seconds} s | Result |")
    print("|---|---|")
    print(f"| polls per second (all / successful), from {warm['t']:.0f} s | "
          f"{all_polls / span:.1f} / {ok_polls / span:.1f} |")
    print(f"| CPU, first and second half after warm-up | {first_half * 100:.2f} % / "
          f"{second_half * 100:.2f} % of one core |")
    print(f"| CPU per poll | {second_half / max(ok_polls / span, 1e-9) * 1e6:.0f} us |")
    print(f"| resident memory at {warm['t']:.0f} s, at the end, highest | "
          f"{warm['rss_kb'] / 1024:.1f} MB, {final['rss_kb'] / 1024:.1f} MB "
          f"({(final['rss_kb'] - warm['rss_kb']) / 1024:+.2f} MB), {rss_max / 1024:.1f} MB |")
    print(f"| open files at {warm['t']:.0f} s and at the end | {warm['fds']}, {final['fds']} |")
    print(f"| threads | {final['threads']} |")
    print(f"| SIGTERM to exit (status {status}) | {stop_ms:.0f} ms |")
    if args.details:
        with open(args.details, "w") as f:
            json.dump(samples, f, indent=1)


if __name__ == "__main__":
    main()
