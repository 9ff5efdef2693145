#!/usr/bin/env python3
"""The soak run's own checks, on two short real runs side by side: a clean one passes, and
one whose MP3 listener is paused for a while must report the gap and exit 1.
Usage: soak_test.py BUILD_DIR"""
import csv
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HOURS = "0.05"  # three minutes on air
SHORT = ["--tracks", "30", "--track-seconds", "20-40", "--event-every", "0.4"]
PAUSE_S = 25  # longer than the server's burst holds


def listener_pids(port, mount):
    url = "127.0.0.1:%d%s" % (port, mount)
    out = []
    for d in os.listdir("/proc"):
        if not d.isdigit():
            continue
        try:
            args = open("/proc/%s/cmdline" % d, "rb").read().split(b"\0")
        except OSError:
            continue
        if args and os.path.basename(args[0]) == b"ffmpeg" and any(url.encode() in a for a in args):
            out.append(int(d))
    return out


def start(build, folder):
    env = dict(os.environ, VC_BUILD_DIR=build)
    return subprocess.Popen([os.path.join(ROOT, "scripts", "soak"), HOURS, "--dir", folder] + SHORT, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def collect(p, lines, on_line=None):
    for line in p.stdout:
        lines.append(line)
        if on_line:
            on_line(line)


def main():
    build = os.path.abspath(sys.argv[1])
    for tool in ("ffmpeg", "sox", "icecast2"):
        if not shutil.which(tool):
            print("skipped: %s missing" % tool)
            return 0
    tmp = tempfile.mkdtemp(prefix="vellacast-soaktest.")
    failures = []
    try:
        clean_dir, fault_dir = os.path.join(tmp, "clean"), os.path.join(tmp, "fault")
        clean, fault = start(build, clean_dir), start(build, fault_dir)
        clean_out, fault_out = [], []
        paused = {}

        def pause_listener(line):
            # Once on air, the MP3 listener is stopped for a while, then let go.
            m = re.search(r"icecast port (\d+)", line)
            if m:
                paused["port"] = int(m.group(1))
            if "on air" in line and "port" in paused:
                def later():
                    time.sleep(60)
                    pids = listener_pids(paused["port"], "/soak.mp3")
                    paused["pids"] = pids
                    for pid in pids:
                        os.kill(pid, signal.SIGSTOP)
                    time.sleep(PAUSE_S)
                    for pid in pids:
                        os.kill(pid, signal.SIGCONT)
                threading.Thread(target=later, daemon=True).start()

        readers = [threading.Thread(target=collect, args=(clean, clean_out)),
                   threading.Thread(target=collect, args=(fault, fault_out, pause_listener))]
        for t in readers:
            t.start()
        rc_clean, rc_fault = clean.wait(600), fault.wait(600)
        for t in readers:
            t.join()
        clean_text, fault_text = "".join(clean_out), "".join(fault_out)

        # The clean run passes, with every figure written.
        if rc_clean != 0 or "\nPASS" not in clean_text:
            failures.append("the clean run did not pass (exit %s):\n%s" % (rc_clean, clean_text))
        rows = []
        if os.path.exists(os.path.join(clean_dir, "out", "soak.csv")):
            with open(os.path.join(clean_dir, "out", "soak.csv"), newline="") as f:
                rows = list(csv.DictReader(f))
        if len(rows) < 2:
            failures.append("%d CSV rows in a three-minute run" % len(rows))
        for key in ("player_rss_mib", "guard_rss_mib", "player_cpu_pct", "player_threads", "player_fds",
                    "decoded_s_mp3", "decoded_s_ogg", "remote_p50_ms", "remote_p99_ms"):
            if not any(r.get(key) for r in rows):
                failures.append("no %s in the CSV" % key)
        # A minute of a listener holds about a minute of decoded audio.
        for r in rows[1:]:
            for key in ("decoded_s_mp3", "decoded_s_ogg"):
                if r.get(key) and not 50 <= float(r[key]) <= 70:
                    failures.append("%s %s at minute %s" % (key, r[key], r["minute"]))
        events = []
        if os.path.exists(os.path.join(clean_dir, "out", "events.csv")):
            with open(os.path.join(clean_dir, "out", "events.csv"), newline="") as f:
                events = list(csv.DictReader(f))
        if not events or any(e["late_s"] == "" or abs(float(e["late_s"])) > 1 for e in events):
            failures.append("events not started on time: %s" % events)
        png = os.path.join(clean_dir, "out", "soak.png")
        if not os.path.exists(png) or open(png, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            failures.append("no plot at %s" % png)
        else:
            try:
                from PIL import Image
                with Image.open(png) as im:
                    if im.size[0] < 500 or im.size[1] < 500:
                        failures.append("plot of %s" % (im.size,))
            except ImportError:
                pass
        for fig in ("transitions:", "events:", "listener /soak.mp3", "listener /soak.ogg", "titles:",
                    "watchdog restarts: 0", "remote API:"):
            if fig not in clean_text:
                failures.append("the summary lacks %r" % fig)

        # The paused listener is a gap, reported, and the run fails.
        if not paused.get("pids"):
            failures.append("no listener of the fault run found to pause:\n" + fault_text)
        if rc_fault != 1:
            failures.append("the run with a paused listener exited %s:\n%s" % (rc_fault, fault_text))
        m = re.search(r"breach: listener /soak.mp3 heard nothing for ([0-9.]+) s", fault_text)
        if not m or not 5 <= float(m.group(1)) <= PAUSE_S + 2:
            failures.append("the %d s pause is not reported as a gap:\n%s" % (PAUSE_S, fault_text))
        if "breach: listener /soak.ogg" in fault_text:
            failures.append("the Ogg listener, never paused, had a gap:\n" + fault_text)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
