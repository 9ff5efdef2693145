#!/usr/bin/env python3
"""A station on air for HOURS, measured: the real player under its guard on the no-sound
device, a private Icecast with an MP3 and an Ogg mount, a decoding listener on each, a
schedule of events, a track-list rotation and a remote client. Every minute a CSV row; at the
end a plot, the bounds checked, a summary, exit 1 on any breach. Loopback only."""
import argparse
import csv
import os
import random
import re
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request
import xml.etree.ElementTree as ET
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
REMOTE_PW = "soakpw"
SOURCE_PW = "soaksrc"
ADMIN_PW = "soakadm"
MOUNTS = ("/soak.mp3", "/soak.ogg")
CLK = os.sysconf("SC_CLK_TCK")

# The bounds of the issue.
MAX_DRIFT_MS = 50
MAX_EVENT_LATE_S = 1.0
MAX_TITLE_LAG_S = 5.0
MAX_MEM_GROWTH_MIB_H = 2.0
WARMUP_S = 600
MAX_CPU_CHANGE = 0.10
GAP_S = 0.5  # a listener with nothing to play for longer has a gap
PREBUFFER_S = 2.0  # what a listener's player holds before it starts playing
# A fixed amount of work at a fixed rate, measured beside the player: a shared machine's load
# changes what a core's cycles buy, for both alike, so the player's CPU is judged against it.
REFERENCE_WORK = "import time\nwhile True:\n    sum(range(20000))\n    time.sleep(0.02)\n"
SETTLE_S = 10  # the outputs connect: listeners come and titles count from then on
RECOVER_S = 45  # a fault is ridden out when every listener hears audio again within this


def log(msg):
    print(time.strftime("%H:%M:%S ") + msg, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        raise RuntimeError("%s failed: %s" % (cmd[0], r.stdout.decode(errors="replace")[-2000:]))
    return r.stdout


class Stop(Exception):
    pass


class Soak:
    def __init__(self, a):
        self.a = a
        self.t0 = time.time()
        self.end = self.t0 + a.hours * 3600
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.root = os.path.abspath(a.dir or tempfile.mkdtemp(prefix="vellacast-soak."))
        os.makedirs(self.root, exist_ok=True)
        self.out = os.path.abspath(a.out or os.path.join(self.root, "out"))
        os.makedirs(self.out, exist_ok=True)
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        # Icecast runs as "nobody" when this is root: its folder must be one nobody reaches.
        self.ice_dir = tempfile.mkdtemp(prefix="vellacast-soak-icecast.")
        os.chmod(self.ice_dir, 0o755)
        for d in (self.home, self.runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.data_home = os.path.join(self.home, "data")
        self.D = os.path.join(self.data_home, "vellacast", "Vellacast_build") + "/"
        os.makedirs(self.D, exist_ok=True)
        base = a.port_base
        self.ice_port = base if base else free_port()
        self.remote_port = base + 1 if base else free_port()
        self.player = os.path.join(a.build, "bin", "player")
        self.env = dict(os.environ)
        self.env.update(XDG_RUNTIME_DIR=self.runtime, XDG_DATA_HOME=self.data_home,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"), HOME=self.home,
                        QT_QPA_PLATFORM="offscreen")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.procs = []
        self.ice = None
        # measurements
        self.titles = {}  # file -> title
        self.transitions = []  # (wall, file, drift_ms or None)
        self.events_seen = {}  # name -> wall time seen
        self.event_plan = []  # (due wall, name, kind)
        self.title_changes = {m: [] for m in MOUNTS}  # (wall, title)
        self.remote_times = []  # (wall, seconds, ok, query)
        self.faults = []  # (wall start, kind)
        self.listeners = {}
        self.restarts_seen = []  # (wall, new pid)
        self.injected_kills = 0
        self.rows = []
        self.thread_rows = []
        self.errors = []
        self.requests = 0
        self.refused = 0  # song requests the station turned down by its own rules
        self.ref_proc = None

    # ---- set-up -----------------------------------------------------------------------

    def make_library(self):
        a = self.a
        lo, hi = a.track_seconds
        music = self.D + "Music/"
        basedir = os.path.join(self.root, "base")
        for d in (music, self.D + "Jingles", self.D + "Time", self.D + "Gen", self.D + "Playlist", basedir):
            os.makedirs(d, exist_ok=True)
        nbase = min(a.tracks, 24)
        lengths = [round(lo + (hi - lo) * i / max(1, nbase - 1)) for i in range(nbase)]

        def tone(path, secs, freq, fade=3):
            # A tone that fades out at its end, as songs do: the mix point is found in the fade.
            # The noise under it makes it as hard to encode as music: a pure tone fills an Ogg
            # page only every 2 s, and the stream's pages (and titles) would come that slowly.
            run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                 "aevalsrc=0.5*sin(2*PI*%d*t)+0.15*(2*random(0)-1):s=44100:d=%d" % (freq, secs), "-af",
                 "afade=t=out:st=%d:d=%d" % (secs - fade, fade), "-ac", "2", "-c:a", "libmp3lame", "-b:a", "64k",
                 path])

        def tagged(src, dst, title, artist):
            run(["ffmpeg", "-v", "error", "-y", "-i", src, "-c", "copy", "-metadata", "title=" + title,
                 "-metadata", "artist=" + artist, dst])

        with ThreadPoolExecutor(4) as ex:
            list(ex.map(lambda i: tone(os.path.join(basedir, "b%02d.mp3" % i), lengths[i], 180 + 37 * i),
                        range(nbase)))
            jobs = []
            for i in range(a.tracks):
                f = music + "song%03d.mp3" % (i + 1)
                t = "Soak Song %03d" % (i + 1)
                self.titles[f] = t
                jobs.append((os.path.join(basedir, "b%02d.mp3" % (i % nbase)), f, t, "Artist %02d" % (i % 37)))
            for i in range(6):
                f = self.D + "Gen/gen%d.mp3" % (i + 1)
                t = "Generated Song %d" % (i + 1)
                self.titles[f] = t
                jobs.append((os.path.join(basedir, "b%02d.mp3" % (i % nbase)), f, t, "Gen Artist %d" % i))
            list(ex.map(lambda j: tagged(*j), jobs))
            self.jingles = []
            for i in range(4):
                f = self.D + "Jingles/jingle%d.mp3" % (i + 1)
                self.jingles.append(f)
                ex.submit(tone, f, 5 + i, 1000 + 150 * i, 1)
        # The time announcement's parts: h00..h23, h00o..h23o, m01..m59.
        names = ["h%02d" % h for h in range(24)] + ["h%02do" % h for h in range(24)] + ["m%02d" % m for m in range(1, 60)]
        with ThreadPoolExecutor(4) as ex:
            list(ex.map(lambda n: run(["sox", "-n", "-r", "44100", "-c", "2", self.D + "Time/%s.wav" % n, "synth",
                                        "0.6", "sine", "660"]), names))
        self.songs = sorted(f for f in self.titles if "/Music/" in f)
        rnd = random.Random(104)
        for n in range(3):
            with open(self.D + "Playlist/block%d.m3u" % n, "w") as f:
                f.write("#EXTM3U\r\n" + "".join(s + "\r\n" for s in rnd.sample(self.songs, min(8, len(self.songs)))))
        # The rotation: track-list entries, each a random pick from the library folder.
        with open(self.D + "Playlist/rotation.m3u", "w") as f:
            f.write("#EXTM3U\r\n" + (music + "*1\r\n") * 6)

    def write_ini(self):
        outputs = ""
        for i, m in enumerate(MOUNTS):
            outputs += ("    item\r\n      bEnabled = True\r\n      sServer = '127.0.0.1:%d%s'\r\n"
                        "      sPassword = '%s'\r\n      iFormat = %d\r\n      iBitrate = 64\r\n    end%s\r\n"
                        % (self.ice_port, m, SOURCE_PW, i, ">" if i == len(MOUNTS) - 1 else ""))
        with open(self.D + "player.ini", "w", newline="") as f:
            f.write("object TPlayerIni\r\n  RemoteEnable = True\r\n  RemotePort = %d\r\n"
                    "  RemotePassword = '%s'\r\n  RemoteLocalhostOnly = True\r\n"
                    "  bEnableBroadcast = True\r\n  KeepBroadcastStateOnRestart = True\r\n"
                    "  PlaybackDebugLog = True\r\n  BOutputs = <\r\n%send\r\n"
                    % (self.remote_port, REMOTE_PW, outputs))

    def write_system_ini(self, watchdog):
        with open(self.D + "system.ini", "w", newline="") as f:
            f.write("object TSystemIni\r\n" + ("  IsWatchdog = True\r\n" if watchdog else "") +
                    "  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n      Method = 0\r\n"
                    "      DeviceID = ':decode'\r\n    end>\r\nend\r\n")

    def write_preset(self):
        os.makedirs(self.D + "Presets/ListsmithPro", exist_ok=True)
        with open(self.D + "Presets/ListsmithPro/Soak.genprs", "w", newline="") as f:
            f.write("object TGenSettings\r\n  OverlapAmount = 0\r\n  Categories = <\r\n    item\r\n"
                    "      CategoryID = '{soak}'\r\n      Name = 'Soak'\r\n      LengthType = 2\r\n"
                    "      SrcPlaylists = '%sGen/'\r\n      SrcInsertType = 1\r\n      SrcPos = 1\r\n    end>\r\n"
                    "  Parts = <\r\n    item\r\n      CatID = '{soak}'\r\n    end>\r\nend\r\n" % self.D)

    def write_schedule(self):
        # One event per slot, every few minutes from a minute or two in to the last half minute;
        # a run of more than a day meets each again on the next day.
        kinds = [("jingle", None), ("load", None), ("generate", "generate Soak"),
                 ("time", "saytime=" + self.D + "Time"), ("hourmarker", "Soak hour.hourmarker")]
        step = self.a.event_every * 60
        t = self.t0 + min(120, max(60, step))
        n = 0
        body = "\ufeff"
        last = min(self.end - 30, self.t0 + 86400)
        while t < last:
            kind, fn = kinds[n % len(kinds)]
            if kind == "jingle":
                fn = self.jingles[n % len(self.jingles)]
            elif kind == "load":
                fn = "load " + self.D + "Playlist/block%d.m3u" % (n % 3)
            due = int(t)
            name = "soak %s %04d" % (kind, n)
            stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(due))
            body += ("[event%d]\r\nEnabledEvent=True\r\nDateTime=%s\r\nFileName=%s\r\nTaskName=%s\r\n"
                     "Immediately=False\r\nEnqueue=True\r\nDelPrev=False\r\nTimeType=0\r\nUseDaysOfWeek=True\r\n"
                     "Days=1111111\r\nID=SOAKEVENT%011d\r\n" % (n, stamp, fn, name, n))
            day = 0
            while due + day * 86400 < self.end:
                self.event_plan.append((due + day * 86400, name, kind))
                day += 1
            t += step
            n += 1
        os.makedirs(self.D + "Presets/Schedule", exist_ok=True)
        with open(self.D + "Presets/Schedule/Default.sdl", "w", encoding="utf-8", newline="") as f:
            f.write(body)
        self.event_plan.sort()

    def add_cart_wall(self):
        # The profile's first cart panel, filled with the jingles.
        prf = self.D + "Profile/Default.prf"
        try:
            text = open(prf, encoding="utf-8-sig").read()
        except OSError:
            return
        carts = "".join("      item\r\n        FN = '%s'\r\n        Title = 'Cart %d'\r\n      end%s\r\n"
                        % (j, i + 1, ">" if i == len(self.jingles) - 1 else "") for i, j in enumerate(self.jingles))
        panel = ("  CartPanelSet = <\r\n    item\r\n      CartItems = <\r\n%s      Caption = 'Soak'\r\n"
                 "      Cols = 4\r\n      Rows = 1\r\n    end>\r\n" % carts)
        text = re.sub(r"  CartPanelSet = <.*?\r?\n    end>\r?\n", "", text, flags=re.S)
        text = re.sub(r"  CartPanelSet = <>\r?\n", "", text)
        text = text.replace("object TProfile\r\n", "object TProfile\r\n" + panel, 1)
        with open(prf, "w", encoding="utf-8", newline="") as f:
            f.write(text)

    def icecast_start(self):
        d = self.ice_dir
        os.makedirs(d + "/log", exist_ok=True)
        with open(d + "/icecast.xml", "w") as f:
            f.write("<icecast><location>soak</location><admin>soak@localhost</admin>"
                    "<limits><clients>20</clients><sources>4</sources><queue-size>524288</queue-size>"
                    "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
                    "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
                    "<burst-size>65535</burst-size></limits>"
                    "<authentication><source-password>%s</source-password><relay-password>soakrel</relay-password>"
                    "<admin-user>admin</admin-user><admin-password>%s</admin-password></authentication>"
                    "<hostname>127.0.0.1</hostname>"
                    "<listen-socket><port>%d</port><bind-address>127.0.0.1</bind-address></listen-socket>"
                    "<paths><basedir>%s</basedir><logdir>%s/log</logdir><webroot>/usr/share/icecast2/web</webroot>"
                    "<adminroot>/usr/share/icecast2/admin</adminroot><pidfile>%s/icecast.pid</pidfile></paths>"
                    "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>2</loglevel>"
                    "</logging><security><chroot>0</chroot></security></icecast>"
                    % (SOURCE_PW, ADMIN_PW, self.ice_port, d, d, d))
        cmd = ["icecast2", "-c", d + "/icecast.xml"]
        if os.geteuid() == 0:
            # icecast2 refuses to run as root.
            subprocess.run(["chown", "-R", "nobody", d])
            cmd = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"] + cmd
        self.ice = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                with socket.create_connection(("127.0.0.1", self.ice_port), 0.5):
                    return
            except OSError:
                time.sleep(0.1)
        raise RuntimeError("icecast2 did not listen on port %d" % self.ice_port)

    def icecast_stop(self):
        if self.ice and self.ice.poll() is None:
            self.ice.terminate()
            try:
                self.ice.wait(10)
            except subprocess.TimeoutExpired:
                self.ice.kill()
                self.ice.wait()

    def startup_log(self):
        try:
            raw = open(self.D + "startup.log", "rb").read()
        except OSError:
            return ""
        return raw.decode("utf-8", errors="replace").replace("\ufeff", "")

    def wait_all_done(self, count, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.startup_log().count("All done") >= count:
                return True
            time.sleep(0.3)
        return False

    def start_player(self):
        out = open(os.path.join(self.root, "player-output.txt"), "ab")
        p = subprocess.Popen([self.player], env=self.env, stdout=out, stderr=subprocess.STDOUT,
                             start_new_session=True)
        self.procs.append(p)
        return p

    def first_start(self):
        # The first start makes the data folder, the profile and the track database.
        self.write_system_ini(False)
        p = self.start_player()
        if not self.wait_all_done(1, 90):
            raise RuntimeError("the player did not start:\n" + self.startup_log()[-3000:])
        p.send_signal(signal.SIGTERM)
        p.wait(60)
        db = next((f for f in (self.data_home + "/vellacast/tracks.db", self.D + "tracks.db") if os.path.exists(f)), None)
        if db:
            c = sqlite3.connect(db, timeout=30)
            now = time.strftime("%Y-%m-%d %H:%M:%S")
            c.executemany("INSERT INTO tracks2 (fn, valid, playcount, dateadded) VALUES (?, 1, 0, ?)",
                          [(f, now) for f in self.songs])
            c.commit()
            c.close()

    # ---- the processes ------------------------------------------------------------------

    def own(self, name):
        mark = b"XDG_DATA_HOME=" + self.data_home.encode()
        out = []
        for d in os.listdir("/proc"):
            if not d.isdigit():
                continue
            try:
                if os.path.basename(os.readlink("/proc/%s/exe" % d)).replace(" (deleted)", "") != name:
                    continue
                if mark not in open("/proc/%s/environ" % d, "rb").read().split(b"\0"):
                    continue
                st = open("/proc/%s/stat" % d).read()
                if st[st.rindex(")") + 2] == "Z":
                    continue
                out.append(int(d))
            except OSError:
                continue
        return out

    def ask(self, query, timeout=10, refusal=None):
        # refusal: an answer (status, first bytes) that is the station's own rule speaking,
        # an answer and not a failure.
        url = "http://127.0.0.1:%d/?pass=%s&%s" % (self.remote_port, REMOTE_PW, query)
        t = time.time()
        try:
            with urllib.request.urlopen(url, timeout=timeout) as r:
                body = r.read()
            ok = True
        except urllib.error.HTTPError as e:
            body = e.read().lstrip(b"\xef\xbb\xbf")
            ok = refusal is not None and e.code == refusal[0] and body.startswith(refusal[1])
            if ok:
                body = b"REFUSED " + body
            else:
                log("remote %s answered %d: %s" % (query.split("&")[0], e.code, body[:200].decode(errors="replace")))
        except Exception as e:  # noqa: BLE001 - any failure is a failed answer
            body = str(e).encode()
            ok = False
            log("remote %s failed: %s" % (query.split("&")[0], e))
        return body.lstrip(b"\xef\xbb\xbf"), time.time() - t, ok

    def tracks(self, body):
        try:
            root = ET.fromstring(body)
        except ET.ParseError:
            return []
        return [e.attrib for e in root.iter("TRACK")]

    # ---- the loops ----------------------------------------------------------------------

    def sleep(self, s):
        if self.stop.wait(max(0.0, min(s, self.end - time.time()))) or time.time() >= self.end:
            raise Stop

    def loop(self, fn):
        def body():
            try:
                fn()
            except Stop:
                pass
            except Exception as e:  # noqa: BLE001 - reported in the summary
                self.errors.append("%s: %r" % (fn.__name__, e))
                log("error in %s: %r" % (fn.__name__, e))
        t = threading.Thread(target=body, daemon=True)
        t.start()
        return t

    def listener(self, mount):
        st = {"bytes": 0, "last": None, "gaps": [], "connects": 0, "proc": None}
        self.listeners[mount] = st
        url = "http://127.0.0.1:%d%s" % (self.ice_port, mount)
        # Listeners come to a station already on air, and get the server's burst.
        self.sleep(SETTLE_S)
        while True:
            p = subprocess.Popen(["ffmpeg", "-v", "quiet", "-nostdin", "-i", url, "-f", "s16le", "-ac", "1",
                                  "-ar", "8000", "pipe:1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            st["proc"] = p
            st["connects"] += 1
            held = 0  # bytes of this connection not yet played: a player fills its buffer first
            try:
                while not self.stop.is_set() and time.time() < self.end:
                    chunk = p.stdout.read1(16000)
                    if not chunk:
                        break
                    now = time.time()
                    with self.lock:
                        st["bytes"] += len(chunk)
                        held += len(chunk)
                        if held < PREBUFFER_S * 16000:
                            continue
                        # The audio decoded plays out in real time from what has come, as a
                        # listener's player holds it: a gap is time with nothing left to
                        # play. "last" is where the audio runs out.
                        if st["last"] is not None and now - st["last"] > GAP_S:
                            st["gaps"].append((st["last"], now))
                        st["last"] = max(st["last"] or now, now) + held / 16000
                        held = 0
            finally:
                p.kill()
                p.wait()
            self.sleep(0.5)

    def sampler(self):
        prev = {}
        prev_t = {}
        players_seen = set()
        next_row = self.t0 + 60
        lat_from = 0
        bytes_prev = {m: 0 for m in MOUNTS}
        while True:
            self.sleep(min(1.0, max(0.0, next_row - time.time())))
            pids = self.own("player")
            for pid in pids:
                if pid not in players_seen:
                    if players_seen:
                        self.restarts_seen.append((time.time(), pid))
                        log("player restarted: pid %d" % pid)
                    players_seen.add(pid)
            if time.time() < next_row:
                continue
            now = time.time()
            next_row += 60
            row = {"minute": round((now - self.t0) / 60, 2), "time": time.strftime("%H:%M:%S")}
            for name, key in (("player", "player"), ("vellacast_guard", "guard")):
                ps = self.own(name)
                pid = ps[0] if ps else None
                row[key + "_pid"] = pid or ""
                if not pid:
                    continue
                try:
                    status = open("/proc/%d/status" % pid).read()
                    row[key + "_rss_mib"] = round(int(re.search(r"VmRSS:\s+(\d+)", status).group(1)) / 1024, 2)
                    # Of it the heap and stacks: code pages mapped in as new paths run are not growth.
                    row[key + "_anon_mib"] = round(int(re.search(r"RssAnon:\s+(\d+)", status).group(1)) / 1024, 2)
                    row[key + "_fds"] = len(os.listdir("/proc/%d/fd" % pid))
                    tids = os.listdir("/proc/%d/task" % pid)
                    row[key + "_threads"] = len(tids)
                    total = 0
                    for tid in tids:
                        try:
                            s = open("/proc/%d/task/%s/stat" % (pid, tid)).read()
                            comm = s[s.index("(") + 1:s.rindex(")")]
                            f = s[s.rindex(")") + 2:].split()
                            ticks = int(f[11]) + int(f[12])
                        except (OSError, ValueError):
                            continue
                        total += ticks
                        k = (pid, tid)
                        if k in prev and key == "player":
                            self.thread_rows.append({"minute": row["minute"], "tid": tid, "name": comm,
                                                     "cpu_pct": round(100 * (ticks - prev[k]) / CLK / (now - prev_t[k]), 2)})
                        prev[k] = ticks
                        prev_t[k] = now
                    k = (pid, "all")
                    if k in prev:
                        row[key + "_cpu_pct"] = round(100 * (total - prev[k]) / CLK / (now - prev_t[k]), 2)
                    prev[k] = total
                    prev_t[k] = now
                except (OSError, AttributeError):
                    pass
            if self.ref_proc is not None and self.ref_proc.poll() is None:
                try:
                    f = open("/proc/%d/stat" % self.ref_proc.pid).read()
                    f = f[f.rindex(")") + 2:].split()
                    ticks = int(f[11]) + int(f[12])
                    k = ("reference", "all")
                    if k in prev:
                        row["reference_cpu_pct"] = round(100 * (ticks - prev[k]) / CLK / (now - prev_t[k]), 2)
                    prev[k] = ticks
                    prev_t[k] = now
                except (OSError, ValueError):
                    pass
            with self.lock:
                for m in MOUNTS:
                    st = self.listeners.get(m, {})
                    b = st.get("bytes", 0)
                    row["decoded_s" + m.replace("/soak.", "_")] = round((b - bytes_prev[m]) / 16000, 1)
                    bytes_prev[m] = b
                    row["gaps" + m.replace("/soak.", "_")] = len(st.get("gaps", []))
                    # Decoded audio ahead of the wall clock: a stream slower than real time
                    # drains it.
                    if st.get("last") is not None:
                        row["lead_s" + m.replace("/soak.", "_")] = round(st["last"] - now, 2)
                lat = [x[1] for x in self.remote_times[lat_from:] if x[2]]
                lat_from = len(self.remote_times)
                drifts = [d for (w, f, d) in self.transitions if d is not None and w > now - 60]
            if lat:
                lat.sort()
                row["remote_p50_ms"] = round(1000 * lat[len(lat) // 2], 1)
                row["remote_p99_ms"] = round(1000 * lat[min(len(lat) - 1, int(len(lat) * 0.99))], 1)
            row["transitions"] = len([1 for (w, f, d) in self.transitions if w > now - 60])
            row["max_drift_ms"] = max(drifts) if drifts else ""
            row["restarts"] = len(self.restarts_seen)
            self.rows.append(row)
            self.write_csv()

    def write_csv(self):
        cols = []
        for r in self.rows:
            for k in r:
                if k not in cols:
                    cols.append(k)
        with open(os.path.join(self.out, "soak.csv"), "w", newline="") as f:
            w = csv.DictWriter(f, cols)
            w.writeheader()
            w.writerows(self.rows)
        with open(os.path.join(self.out, "threads.csv"), "w", newline="") as f:
            w = csv.DictWriter(f, ["minute", "tid", "name", "cpu_pct"])
            w.writeheader()
            w.writerows(self.thread_rows)

    def tail(self, path, state, utf16=False):
        try:
            size = os.path.getsize(path)
        except OSError:
            return ""
        off = state.get(path, 0)
        if size < off:
            off = 0  # a new file in its place
        if size == off:
            return ""
        with open(path, "rb") as f:
            f.seek(off)
            raw = f.read(size - off)
        if utf16:
            raw = raw[:len(raw) // 2 * 2]
        else:
            raw = raw[:raw.rfind(b"\n") + 1]
        state[path] = off + len(raw)
        text = raw.decode("utf-16-le" if utf16 else "utf-8", errors="replace")
        return text.replace("\ufeff", "")

    def log_watch(self):
        # The playback's debug log: each start and how far from its point it began; the main
        # log (the day's play report): the events as they start. Stamped as they appear.
        st = {}
        dbg = self.D + "Log/playbackdebug.log"
        pending = None
        buf = ""
        while True:
            now = time.time()
            buf += self.tail(dbg, st)
            lines = buf.split("\n")
            buf = lines.pop()
            for line in lines:
                if "{Main}" not in line:
                    continue
                m = re.search(r"Next item starts on the main thread (\d+) ms after its point", line)
                if m:
                    pending = int(m.group(1))
                elif "Prepared stream started at its point" in line:
                    pending = 0
                m = re.search(r"DoStartPlayback \((.*)\)\s*$", line)
                if m:
                    with self.lock:
                        self.transitions.append((now, m.group(1), pending))
                    pending = None
            rep = self.D + "Report"
            if os.path.isdir(rep):
                for fn in sorted(os.listdir(rep)):
                    if fn.endswith(".csv"):
                        for ev in re.findall(r'Starting event "+(soak [a-z]+ \d+)', self.tail(os.path.join(rep, fn), st, True)):
                            self.events_seen.setdefault(ev, now)
            self.sleep(0.2)

    def title_watch(self):
        url = "http://127.0.0.1:%d/status-json.xsl" % self.ice_port
        import json
        last = {}
        while True:
            try:
                with urllib.request.urlopen(url, timeout=5) as r:
                    js = json.loads(r.read().decode("utf-8", errors="replace"))
                src = js.get("icestats", {}).get("source", [])
                src = src if isinstance(src, list) else [src]
                now = time.time()
                for s in src:
                    for m in MOUNTS:
                        if s.get("listenurl", "").endswith(m):
                            t = str(s.get("title", ""))
                            if last.get(m) != t:
                                last[m] = t
                                with self.lock:
                                    self.title_changes[m].append((now, t))
            except Exception:  # noqa: BLE001 - the server may be down for a fault
                pass
            self.sleep(0.5)

    def remote_client(self):
        rnd = random.Random(7)
        next_request = time.time() + 90
        while True:
            for q in ("action=status", "action=getplaylist2"):
                body, secs, ok = self.ask(q)
                with self.lock:
                    self.remote_times.append((time.time(), secs, ok, q))
                if q == "action=getplaylist2" and ok:
                    self.refill(self.tracks(body))
            if time.time() >= next_request:
                next_request = time.time() + rnd.uniform(180, 420)
                f = rnd.choice(self.songs)
                # A song requested again or played lately is refused (409, E008), as a station wants.
                body, secs, ok = self.ask("action=songrequest&filename=%s&message=%s"
                                          % (urllib.parse.quote(f), urllib.parse.quote("soak request")),
                                          refusal=(409, b"E008"))
                if body.startswith(b"REFUSED "):
                    self.refused += 1
                with self.lock:
                    self.remote_times.append((time.time(), secs, ok, "action=songrequest"))
                self.requests += 1
            self.sleep(3)

    def refill(self, items):
        # The rotation refills the playlist once fewer than four items wait; the played ones
        # beyond the last twenty go, as a station's playlist keeps its length.
        waiting = [t for t in items if t.get("ITEMTYPE") in ("TRACK", "SCHEDULE_NP")]
        if len(waiting) < 4:
            self.ask("action=playlistload&type=1&fn=" + urllib.parse.quote(self.D + "Playlist/rotation.m3u"))
        played = [t["INDEX"] for t in items if t.get("ITEMTYPE") in ("TRACK_PLAYED", "SCHEDULE")]
        if len(played) > 30:
            self.ask("action=delete&pos=" + ",".join(played[:len(played) - 20]))

    def faults_loop(self):
        a = self.a
        next_kill = self.t0 + a.kill_every * 60 if a.kill_every else None
        next_ice = self.t0 + a.icecast_restart_every * 60 if a.icecast_restart_every else None
        while True:
            self.sleep(1)
            now = time.time()
            if next_kill and now >= next_kill:
                next_kill += a.kill_every * 60
                for pid in self.own("player"):
                    log("fault: SIGKILL to the player (pid %d)" % pid)
                    os.kill(pid, signal.SIGKILL)
                    self.injected_kills += 1
                self.faults.append((now, "kill"))
            if next_ice and now >= next_ice:
                next_ice += a.icecast_restart_every * 60
                log("fault: icecast2 restarted")
                self.faults.append((now, "icecast"))
                self.icecast_stop()
                time.sleep(2)
                self.icecast_start()

    # ---- the run ------------------------------------------------------------------------

    def run(self):
        log("soak folder %s, %g h, icecast port %d, remote port %d" % (self.root, self.a.hours, self.ice_port,
                                                                        self.remote_port))
        self.make_library()
        log("library: %d tracks, %d jingles" % (len(self.songs), len(self.jingles)))
        self.icecast_start()
        self.write_ini()
        self.first_start()
        self.write_system_ini(True)
        self.write_preset()
        self.add_cart_wall()
        # The schedule and the run's hours count from the watched start.
        self.t0 = time.time()
        self.end = self.t0 + self.a.hours * 3600
        self.write_schedule()
        self.start_player()
        if not self.wait_all_done(2, 90):
            raise RuntimeError("the watched player did not start:\n" + self.startup_log()[-3000:])
        for _ in range(100):
            if self.ask("action=status")[2]:
                break
            time.sleep(0.3)
        self.ask("action=schedule&type=state&set=on")
        self.ask("action=playlistload&type=0&fn=" + urllib.parse.quote(self.D + "Playlist/block0.m3u"))
        self.ask("cmd=play")
        log("on air; events planned: %d; ends at %s" % (len(self.event_plan),
                                                        time.strftime("%H:%M:%S", time.localtime(self.end))))
        self.ref_proc = subprocess.Popen([sys.executable, "-c", REFERENCE_WORK])
        self.procs.append(self.ref_proc)
        threads = [self.loop(f) for f in (self.sampler, self.log_watch, self.title_watch, self.remote_client,
                                          self.faults_loop)]
        threads += [self.loop(lambda m=m: self.listener(m)) for m in MOUNTS]
        try:
            while time.time() < self.end:
                time.sleep(min(5, max(0.1, self.end - time.time())))
        except KeyboardInterrupt:
            log("interrupted")
            self.end = time.time()
        self.stop.set()
        with self.lock:
            for m, st in self.listeners.items():
                if st["last"] is not None and self.end - st["last"] > GAP_S:
                    st["gaps"].append((st["last"], self.end))
                if st["last"] is None:
                    st["gaps"].append((self.t0, self.end))
        for t in threads:
            t.join(15)
        self.write_csv()

    def shutdown(self):
        for pid in self.own("player"):
            try:
                os.kill(pid, signal.SIGTERM)
            except OSError:
                pass
        deadline = time.time() + 40
        while time.time() < deadline and (self.own("player") or self.own("vellacast_guard")):
            time.sleep(0.5)
        for name in ("player", "vellacast_guard", "Listsmith"):
            for pid in self.own(name):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
        for st in self.listeners.values():
            if st.get("proc") and st["proc"].poll() is None:
                st["proc"].kill()
        self.icecast_stop()
        shutil.rmtree(self.ice_dir, ignore_errors=True)

    # ---- the verdict --------------------------------------------------------------------

    def in_fault(self, t0, t1):
        return any(f - 5 <= t1 and t0 <= f + RECOVER_S for f, _ in self.faults)

    def near_fault(self, t):
        # An event due while the player was down starts when it is back.
        return any(f - 5 <= t <= f + RECOVER_S + 60 for f, _ in self.faults)

    def verdict(self):
        breaches = []
        lines = []
        hours = (self.end - self.t0) / 3600
        lines.append("soak of %.2f h (%s), faults injected: %d" % (hours, self.root, len(self.faults)))

        tr = [x for x in self.transitions if x[2] is not None]
        drifts = [d for (_, _, d) in tr]
        late_tr = [x for x in tr if x[2] > MAX_DRIFT_MS]
        lines.append("transitions: %d measured of %d, drift max %s ms, mean %s ms, over %d ms: %d"
                     % (len(tr), len(self.transitions), max(drifts) if drifts else "-",
                        round(statistics.mean(drifts), 1) if drifts else "-", MAX_DRIFT_MS, len(late_tr)))
        if late_tr:
            breaches.append("%d transitions more than %d ms from their point (worst %d ms)"
                            % (len(late_tr), MAX_DRIFT_MS, max(drifts)))
        if len(self.transitions) == 0:
            breaches.append("no transition at all")

        # Events: each due one seen within the bound.
        lates = []
        missing = []
        for due, name, kind in self.event_plan:
            if due > self.end - 5:
                continue
            seen = self.events_seen.get(name)
            if seen is None:
                missing.append(name)
                continue
            late = seen - due
            lates.append((late, name, kind))
        with open(os.path.join(self.out, "events.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["name", "kind", "due", "seen", "late_s"])
            for due, name, kind in self.event_plan:
                s = self.events_seen.get(name)
                w.writerow([name, kind, time.strftime("%H:%M:%S", time.localtime(due)),
                            time.strftime("%H:%M:%S", time.localtime(s)) if s else "", round(s - due, 2) if s else ""])
        bad = [x for x in lates if abs(x[0]) > MAX_EVENT_LATE_S and not self.near_fault(self.events_due(x[1]))]
        lines.append("events: %d due, %d started, lateness max %s s, mean %s s, missed %d"
                     % (len(lates) + len(missing), len(lates), round(max(l for l, _, _ in lates), 2) if lates else "-",
                        round(statistics.mean(l for l, _, _ in lates), 2) if lates else "-", len(missing)))
        for x in bad:
            breaches.append("event %s started %.2f s from its time" % (x[1], x[0]))
        for name in missing:
            if not self.near_fault(self.events_due(name)):
                breaches.append("event %s never started" % name)

        # Listeners.
        for m, st in sorted(self.listeners.items()):
            gaps = st["gaps"]
            counted = [g for g in gaps if not self.in_fault(*g)]
            lines.append("listener %s: %.0f s decoded in %.0f s, %d connects, gaps %d (%d during faults), longest %.1f s"
                         % (m, st["bytes"] / 16000, self.end - self.t0, st["connects"], len(gaps),
                            len(gaps) - len(counted), max((b - a for a, b in gaps), default=0)))
            for a, b in counted:
                breaches.append("listener %s heard nothing for %.1f s from %s" % (m, b - a, time.strftime(
                    "%H:%M:%S", time.localtime(a))))
            for f, kind in self.faults:
                if f + RECOVER_S < self.end and any(a < f + RECOVER_S < b for a, b in gaps):
                    breaches.append("listener %s not back within %d s of the %s fault" % (m, RECOVER_S, kind))

        # Titles follow tracks.
        lag_bad = 0
        lags = []
        for (w, f, _) in self.transitions:
            title = self.titles.get(f)
            if not title or w > self.end - MAX_TITLE_LAG_S - 1 or w < self.t0 + SETTLE_S or self.in_fault(w, w):
                continue
            for m in MOUNTS:
                ch = [t for (t, s) in self.title_changes[m] if t >= w - 1 and title in s]
                lag = (ch[0] - w) if ch else None
                if lag is None or lag > MAX_TITLE_LAG_S:
                    lag_bad += 1
                    breaches.append("title of %s on %s %s" % (os.path.basename(f), m, "never came" if lag is None
                                                               else "came after %.1f s" % lag))
                else:
                    lags.append(max(0.0, lag))
        lines.append("titles: %d checked, lag max %s s, late or missing %d"
                     % (len(lags) + lag_bad, round(max(lags), 1) if lags else "-", lag_bad))

        # Resources after the warm-up.
        warm = min(WARMUP_S, (self.end - self.t0) / 3)
        rows = [r for r in self.rows if r["minute"] * 60 >= warm and r.get("player_rss_mib") is not None]
        pid_rows = {}
        for r in rows:
            pid_rows.setdefault(r["player_pid"], []).append(r)
        seg = max(pid_rows.values(), key=len) if pid_rows else []
        span = (seg[-1]["minute"] - seg[0]["minute"]) / 60 if len(seg) > 1 else 0
        if span >= 1 / 3:
            xs = [r["minute"] / 60 for r in seg]
            ys = [r["player_rss_mib"] for r in seg]
            slope = statistics.linear_regression(xs, ys).slope
            anon = [r.get("player_anon_mib") for r in seg]
            anon_slope = statistics.linear_regression(xs, anon).slope if None not in anon else None
            lines.append("player memory: %.1f MiB after the warm-up, %.1f MiB at the end, growth %.2f MiB/h%s"
                         % (ys[0], ys[-1], slope, "" if anon_slope is None else
                            " (of it heap and stacks %.1f to %.1f MiB, %.2f MiB/h)" % (anon[0], anon[-1], anon_slope)))
            if slope >= MAX_MEM_GROWTH_MIB_H:
                breaches.append("player memory grew %.2f MiB an hour" % slope)
            g = [r["guard_rss_mib"] for r in seg if r.get("guard_rss_mib") is not None]
            if len(g) > 1:
                gs = statistics.linear_regression(xs[:len(g)], g).slope
                lines.append("guard memory: %.1f MiB, growth %.2f MiB/h" % (g[-1], gs))
                if gs >= MAX_MEM_GROWTH_MIB_H:
                    breaches.append("guard memory grew %.2f MiB an hour" % gs)
            third = max(1, len(seg) // 3)
            for key in ("player_fds", "player_threads", "guard_fds", "guard_threads"):
                a = [r[key] for r in seg[:third] if r.get(key) is not None]
                b = [r[key] for r in seg[-third:] if r.get(key) is not None]
                if a and b:
                    lines.append("%s: %d-%d at first, %d-%d at the end" % (key, min(a), max(a), min(b), max(b)))
                    if min(b) > max(a):
                        breaches.append("%s grew from %d to %d" % (key, max(a), min(b)))
            # CPU per hour (per third of a shorter run) within 10 % of the first.
            n = int(span) if span >= 2 else 3
            size = max(1, len(seg) // n)
            def part_means(key):
                parts = [[r.get(key) for r in seg[i * size:(i + 1) * size] if r.get(key) is not None] for i in range(n)]
                return [statistics.mean(p) for p in parts if p]

            means = part_means("player_cpu_pct")
            refs = part_means("reference_cpu_pct")
            if len(means) > 1:
                per = "hour" if span >= 2 else "third"
                lines.append("player CPU per %s: %s %%" % (per, ", ".join("%.1f" % x for x in means)))
                # Against the fixed work beside it when it ran all along: the machine's load moves both.
                against = len(refs) == len(means) and all(x > 0 for x in refs)
                if against:
                    ratios = [m / r for m, r in zip(means, refs)]
                    lines.append("reference work's CPU per %s: %s %%; the player's against it: %s"
                                 % (per, ", ".join("%.2f" % x for x in refs), ", ".join("%.2f" % x for x in ratios)))
                for i, x in enumerate(means[1:], 1):
                    # Below one per cent of a core the change says nothing.
                    if abs(x - means[0]) <= max(MAX_CPU_CHANGE * means[0], 1.0):
                        continue
                    if not against:
                        breaches.append("player CPU changed from %.1f %% to %.1f %%" % (means[0], x))
                    elif abs(ratios[i] - ratios[0]) > MAX_CPU_CHANGE * ratios[0]:
                        breaches.append("player CPU changed from %.1f %% to %.1f %% (%.2f to %.2f times the reference work)"
                                        % (means[0], x, ratios[0], ratios[i]))
        else:
            lines.append("memory, CPU, descriptors and threads: run too short to judge (under 20 minutes after the warm-up)")

        expected = len([1 for _, k in self.faults if k == "kill"])
        lines.append("watchdog restarts: %d (%d injected)" % (len(self.restarts_seen), expected))
        if len(self.restarts_seen) > expected:
            breaches.append("%d restarts by the watchdog" % (len(self.restarts_seen) - expected))
        if expected and len(self.restarts_seen) < expected:
            breaches.append("the watchdog brought the player back %d times of %d" % (len(self.restarts_seen), expected))

        lat = sorted(s for _, s, ok, _ in self.remote_times if ok)
        fails = len([1 for w, _, ok, _ in self.remote_times if not ok and not self.in_fault(w, w)])
        if lat:
            slow = sorted(self.remote_times, key=lambda x: -x[1])[:3]
            lines.append("remote API: %d answers, p50 %.1f ms, p99 %.1f ms, failed %d, song requests %d (%d refused "
                         "as already requested or played lately); slowest: %s"
                         % (len(lat), 1000 * lat[len(lat) // 2], 1000 * lat[min(len(lat) - 1, int(len(lat) * 0.99))],
                            fails, self.requests, self.refused, ", ".join("%s %.0f ms at %s" % (q, 1000 * t, time.strftime(
                                "%H:%M:%S", time.localtime(w))) for w, t, _, q in slow)))
        if fails:
            breaches.append("%d remote queries failed" % fails)
        for e in self.errors:
            breaches.append("soak error: " + e)
        return lines, breaches

    def events_due(self, name):
        return next((d for d, n, _ in self.event_plan if n == name), 0)


def main():
    ap = argparse.ArgumentParser(prog="soak", description="A station on air for HOURS, measured.")
    ap.add_argument("hours", type=float, help="how long the station is on air (a fraction is fine)")
    ap.add_argument("--build", required=True, help="the build folder (scripts/soak gives it)")
    ap.add_argument("--kill-every", type=float, default=0, metavar="MIN", help="SIGKILL the player every MIN minutes")
    ap.add_argument("--icecast-restart-every", type=float, default=0, metavar="MIN",
                    help="restart the stream server every MIN minutes")
    ap.add_argument("--dir", help="the run's folder (default: a new one under the temporary folder)")
    ap.add_argument("--out", help="where the CSV files, the plot and the summary go (default: DIR/out)")
    ap.add_argument("--port-base", type=int, default=0, help="icecast on this port, the remote API on the next")
    ap.add_argument("--tracks", type=int, default=300, help="library tracks (default 300)")
    ap.add_argument("--track-seconds", default="20-240", help="shortest-longest track, in seconds (default 20-240)")
    ap.add_argument("--event-every", type=float, default=3, metavar="MIN", help="an event every MIN minutes (default 3)")
    ap.add_argument("--keep", action="store_true", help="keep the station's folder of a run without --dir")
    a = ap.parse_args()
    if a.hours <= 0:
        ap.error("HOURS must be more than 0")
    if a.tracks < 1 or a.event_every <= 0 or a.kill_every < 0 or a.icecast_restart_every < 0:
        ap.error("--tracks and --event-every take a number above 0, the fault intervals 0 or more")
    try:
        lo, hi = (int(x) for x in a.track_seconds.split("-"))
        if not 10 <= lo <= hi:
            raise ValueError
        a.track_seconds = (lo, hi)
    except ValueError:
        ap.error("--track-seconds takes A-B with 10 <= A <= B")
    for tool in ("ffmpeg", "sox", "icecast2"):
        if not shutil.which(tool):
            sys.exit("soak: %s is missing (scripts/install-deps installs it)" % tool)
    s = Soak(a)
    if not os.access(s.player, os.X_OK):
        sys.exit("soak: no player at %s (build it first)" % s.player)
    signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt))
    try:
        s.run()
    except (Exception, KeyboardInterrupt) as e:  # noqa: BLE001 - set-up failed or was stopped
        s.shutdown()
        print("soak: %s" % e, file=sys.stderr)
        sys.exit(2)
    s.shutdown()
    lines, breaches = s.verdict()
    try:
        subprocess.run([sys.executable, os.path.join(HERE, "plot.py"), s.out], check=False)
    except OSError:
        pass
    lines.append("figures: %s/soak.csv, threads.csv, events.csv, soak.png" % s.out)
    lines.append("PASS" if not breaches else "FAIL: %d breaches" % len(breaches))
    text = "\n".join(lines + ["  breach: " + b for b in breaches])
    with open(os.path.join(s.out, "summary.txt"), "w") as f:
        f.write(text + "\n")
    # Of a long list the first of each kind.
    shown, kinds = [], {}
    for b in breaches:
        k = " ".join(b.split()[:2])
        kinds[k] = kinds.get(k, 0) + 1
        if kinds[k] <= 5:
            shown.append("  breach: " + b)
    print("\n".join(lines + shown))
    if len(shown) < len(breaches):
        print("  ... %d breaches in all: %s/summary.txt" % (len(breaches), s.out))
    if not a.keep and not a.dir:
        shutil.rmtree(os.path.join(s.root, "home"), ignore_errors=True)
        shutil.rmtree(os.path.join(s.root, "base"), ignore_errors=True)
    sys.exit(1 if breaches else 0)


if __name__ == "__main__":
    main()
