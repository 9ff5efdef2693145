#!/usr/bin/env python3
"""The soak's figures as one PNG: memory, CPU, threads and descriptors, drift, event
lateness, decoded audio per minute and the remote API's answer times. Usage: plot.py OUTDIR"""
import csv
import os
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def column(rows, key):
    xs, ys = [], []
    for r in rows:
        if r.get(key) not in (None, ""):
            xs.append(float(r["minute"]))
            ys.append(float(r[key]))
    return xs, ys


def main():
    out = sys.argv[1]
    with open(os.path.join(out, "soak.csv"), newline="") as f:
        rows = list(csv.DictReader(f))
    events = []
    if os.path.exists(os.path.join(out, "events.csv")):
        with open(os.path.join(out, "events.csv"), newline="") as f:
            events = [r for r in csv.DictReader(f) if r["late_s"] != ""]
    fig, ax = plt.subplots(4, 2, figsize=(14, 14))
    ax = ax.ravel()
    panels = [
        ("resident memory (MiB)", ["player_rss_mib", "player_anon_mib", "guard_rss_mib"]),
        ("CPU (% of a core)", ["player_cpu_pct", "guard_cpu_pct"]),
        ("threads", ["player_threads", "guard_threads"]),
        ("open descriptors", ["player_fds", "guard_fds"]),
        ("worst transition drift in the minute (ms)", ["max_drift_ms"]),
        ("decoded audio per minute (s); lead over the wall clock (s)",
         ["decoded_s_mp3", "decoded_s_ogg", "lead_s_mp3", "lead_s_ogg"]),
        ("remote API answer (ms)", ["remote_p50_ms", "remote_p99_ms"]),
    ]
    for a, (title, keys) in zip(ax, panels):
        for k in keys:
            xs, ys = column(rows, k)
            if xs:
                a.plot(xs, ys, marker=".", label=k)
        a.set_title(title)
        a.set_xlabel("minute")
        a.grid(True, alpha=0.3)
        if a.lines:
            a.legend(fontsize=8)
    a = ax[7]
    if events:
        kinds = sorted({e["kind"] for e in events})
        for k in kinds:
            es = [e for e in events if e["kind"] == k]
            a.plot(range(len(es)), [float(e["late_s"]) for e in es], "o", label=k)
    a.axhline(1.0, color="red", linewidth=0.8)
    a.set_title("event start against its time (s)")
    a.set_xlabel("occurrence")
    a.grid(True, alpha=0.3)
    if events:
        a.legend(fontsize=8)
    fig.tight_layout()
    fig.savefig(os.path.join(out, "soak.png"), dpi=80)


if __name__ == "__main__":
    main()
