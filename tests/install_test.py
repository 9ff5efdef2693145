#!/usr/bin/env python3
"""The installed suite: `cmake --install` into a private prefix, the installed player started
from outside the build folder to "All done", the program folder left as installed, the
launchers, the icon and the AppStream file checked with the desktop's own validators, and
each launcher's StartupWMClass against the window class its program really maps.

Usage: install_test.py BUILD_DIR
"""
import configparser
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.getcwd()
PROGRAM_DIR = "usr/lib/vellacast"
LAUNCHED = {
    "vellacast": "player",
    "vellacast-trackvault": "Trackvault",
    "vellacast-spotwright": "Spotwright",
    "vellacast-listsmith": "Listsmith",
    "vellacast-cuebench": "Cuebench",
    "vellacast-fadecraft": "Fadecraft",
    "vellacast-voxtaker": "Voxtaker",
    "vellacast-logvista": "Logvista",
}
NO_SOUND_SYSTEM_INI = (
    b"object TSystemIni\r\n  OutputDevice = <\r\n    item\r\n      DevType = odMixer\r\n"
    b"      Method = 0\r\n      DeviceID = ':decode'\r\n    end>\r\nend\r\n")


def wait_until(pred, timeout):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.1)
    return pred()


def tree_state(root):
    """Every path below root with its kind, size and modification time."""
    out = {}
    for base, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(base, name)
            st = os.lstat(p)
            out[os.path.relpath(p, root)] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return out


def desktop_entry(path):
    cp = configparser.ConfigParser(interpolation=None, strict=True)
    cp.optionxform = str
    cp.read(path, encoding="utf-8")
    return cp["Desktop Entry"]


def start_xvfb():
    """A private X server on a display number no other server holds, ready once its socket is
    there: (process, ":N"), or (None, None)."""
    first = 300 + os.getpid() % 400
    for n in range(first, first + 40):
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        p = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # It ends at once when another server won the number.
        for _ in range(100):
            if p.poll() is not None:
                break
            if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                return p, f":{n}"
            time.sleep(0.05)
        if p.poll() is None:
            p.terminate()
            p.wait()
    return None, None


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vc-install-")
        cls.prefix = os.path.join(cls.tmp, "usr")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                           capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + r.stdout + r.stderr)
        cls.progdir = os.path.join(cls.tmp, PROGRAM_DIR)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def private_env(self, home):
        env = dict(os.environ)
        runtime = os.path.join(home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   PATH=os.path.join(self.prefix, "bin") + os.pathsep + env.get("PATH", ""))
        return env

    def data_folder(self, home):
        d = os.path.join(home, "data", "vellacast", "Vellacast_default")
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "system.ini"), "wb") as f:
            f.write(NO_SOUND_SYSTEM_INI)
        return d

    def test_program_folder_holds_the_programs_and_their_files(self):
        for link, program in LAUNCHED.items():
            path = os.path.join(self.prefix, "bin", link)
            self.assertTrue(os.path.islink(path), link)
            self.assertEqual(os.path.realpath(path), os.path.realpath(os.path.join(self.progdir, program)))
            self.assertTrue(os.access(path, os.X_OK), link)
        for name in ("vellacast_helper", "vellacast_guard", "vellacast_webengine.so",
                     "Lang/En/lang.ini", "Templates/PrintPlaylist.htm", "uid.ini"):
            self.assertTrue(os.path.isfile(os.path.join(self.progdir, name)), name)
        uid = configparser.ConfigParser()
        uid.read(os.path.join(self.progdir, "uid.ini"))
        self.assertEqual(uid["Settings"]["UID"], "default")

    def test_installed_player_starts_from_outside_the_build_and_writes_nothing_beside_itself(self):
        home = tempfile.mkdtemp(dir=self.tmp)
        data = self.data_folder(home)
        before = tree_state(self.prefix)
        env = self.private_env(home)
        env["QT_QPA_PLATFORM"] = "offscreen"
        log = open(os.path.join(home, "output.txt"), "wb")
        p = subprocess.Popen(["vellacast"], cwd=home, env=env, stdout=log, stderr=subprocess.STDOUT)
        try:
            startup = os.path.join(data, "startup.log")

            def all_done():
                try:
                    with open(startup, "rb") as f:
                        return "All done" in f.read().decode("utf-8", "replace")
                except OSError:
                    return False
            self.assertTrue(wait_until(all_done, 180), "the installed player did not reach All done")
            self.assertTrue(os.path.realpath(f"/proc/{p.pid}/exe").startswith(os.path.realpath(self.progdir)))
            p.send_signal(signal.SIGTERM)
            self.assertEqual(p.wait(60), 0)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            log.close()
        self.assertTrue(os.path.isfile(os.path.join(data, "player.ini")), "the settings go to the data folder")
        self.assertEqual(tree_state(self.prefix), before, "the installed tree changed while the player ran")

    def test_launchers_are_valid_and_name_installed_programs(self):
        apps = os.path.join(self.prefix, "share", "applications")
        files = sorted(f for f in os.listdir(apps) if f.endswith(".desktop"))
        self.assertEqual(len(files), len(LAUNCHED))
        seen = set()
        for f in files:
            path = os.path.join(apps, f)
            r = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, f + ": " + r.stdout + r.stderr)
            self.assertEqual(r.stdout.strip(), "", f + ": " + r.stdout)
            e = desktop_entry(path)
            program = e["Exec"].split()[0]
            self.assertIn(program, LAUNCHED, f)
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK), f)
            self.assertEqual(e["Icon"], "org.vellacast.Vellacast")
            seen.add(program)
        self.assertEqual(seen, set(LAUNCHED))

    def test_icon_in_every_size_and_the_metainfo_validate(self):
        icons = os.path.join(self.prefix, "share", "icons", "hicolor")
        self.assertTrue(os.path.isfile(os.path.join(icons, "scalable", "apps", "org.vellacast.Vellacast.svg")))
        for size in (48, 64, 128, 256):
            with open(os.path.join(icons, f"{size}x{size}", "apps", "org.vellacast.Vellacast.png"), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))
        meta = os.path.join(self.prefix, "share", "metainfo", "org.vellacast.Vellacast.metainfo.xml")
        r = subprocess.run(["appstreamcli", "validate", "--no-net", meta], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    @unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xprop") and shutil.which("xdotool"),
                         "needs Xvfb, xprop and xdotool (scripts/install-deps)")
    def test_each_program_maps_the_window_class_its_launcher_names(self):
        home = tempfile.mkdtemp(dir=self.tmp)
        self.data_folder(home)
        env = self.private_env(home)
        env.pop("QT_QPA_PLATFORM", None)
        xvfb, display = start_xvfb()
        self.assertTrue(xvfb, "Xvfb did not start on any free display number")
        try:
            env["DISPLAY"] = display
            apps = os.path.join(self.prefix, "share", "applications")
            for f in sorted(os.listdir(apps)):
                e = desktop_entry(os.path.join(apps, f))
                program = e["Exec"].split()[0]
                with self.subTest(launcher=f):
                    err = open(os.path.join(home, program + ".err"), "w+b")
                    p = subprocess.Popen([program], cwd=home, env=env, stdout=subprocess.DEVNULL, stderr=err)
                    try:
                        classes = []

                        def mapped():
                            if p.poll() is not None:
                                return True
                            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(p.pid)],
                                               capture_output=True, text=True, env=env)
                            for wid in r.stdout.split():
                                x = subprocess.run(["xprop", "-id", wid, "WM_CLASS"], capture_output=True,
                                                   text=True, env=env).stdout
                                if "=" in x:
                                    classes.append([c.strip().strip('"') for c in x.split("=", 1)[1].split(",")])
                            return bool(classes)
                        self.assertTrue(wait_until(mapped, 180), f"{program} mapped no window")
                        if not classes:
                            err.seek(0)
                            self.fail(f"{program} ended ({p.returncode}) before it mapped a window: "
                                      + err.read().decode("utf-8", "replace")[-2000:])
                        self.assertIn(e["StartupWMClass"], classes[0], f"{program}: WM_CLASS {classes[0]}")
                    finally:
                        p.terminate()
                        try:
                            p.wait(30)
                        except subprocess.TimeoutExpired:
                            p.kill()
                            p.wait()
                        err.close()
        finally:
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    unittest.main(verbosity=2)
