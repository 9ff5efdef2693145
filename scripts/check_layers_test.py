#!/usr/bin/env python3
"""Tests of the layer check on small source trees made here: a check that always passes
would let every wrong include through."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

# Folders every tree has, so that includes resolve.
FOLDERS = ["platform/winapi", "platform/audiolib", "core", "ui", "controls", "data", "data/ui",
           "audio", "playback", "playback/ui", "player/playout", "player/scheduler",
           "player/scheduler/ui", "player/panels", "testsupport", "helper"]

GOOD_LINKS = """vc_core|core|Qt6::Core;Qt6::Gui;vc_winapi
vc_winapi|platform/winapi|Qt6::Core
vc_ui|ui|vc_core;Qt6::Widgets
vc_controls|controls|vc_core;vc_ui;Qt6::Widgets
vc_data|data|vc_core;$<LINK_ONLY:PkgConfig::SQLITE3>
vc_audio|audio|vc_core
vc_playback|playback|vc_audio;vc_data
vc_player_panels|player/panels|vc_playback;vc_controls;Qt6::Widgets
vc_testmain_gui|testsupport|Qt6::Widgets
"""


class LayerCheck(unittest.TestCase):
    def check(self, includes, links=GOOD_LINKS):
        """Faults for a tree where each (file, included header) pair is one include."""
        with tempfile.TemporaryDirectory() as root:
            for folder in FOLDERS:
                os.makedirs(os.path.join(root, folder), exist_ok=True)
                with open(os.path.join(root, folder, "x.h"), "w") as f:
                    f.write("#pragma once\n")
            files = {}
            for source, header in includes:
                files.setdefault(source, []).append(header)
            for source, headers in files.items():
                path = os.path.join(root, source)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write("".join(f'#include "{h}"\n' for h in headers) + '#include <QWidget>\n#include "x.moc"\n')
            links_file = os.path.join(root, "links.txt")
            with open(links_file, "w") as f:
                f.write(links)
            return check_layers.run(root, links_file)[0]

    def test_includes(self):
        cases = [
            # (including file, included header, expected fault text or None)
            ("core/a.cpp", "platform/winapi/x.h", None),
            ("core/a.cpp", "ui/x.h", "core runs without a window and may not include window code (ui)"),
            ("core/a.cpp", "data/x.h", "data stands above core"),
            ("ui/a.cpp", "controls/x.h", "controls stands above ui"),
            ("controls/a.cpp", "ui/x.h", None),
            ("controls/a.cpp", "data/x.h", "controls and data are siblings"),
            ("data/a.cpp", "ui/x.h", "data runs without a window"),
            ("data/ui/a.cpp", "data/x.h", None),
            ("data/ui/a.cpp", "controls/x.h", None),
            ("data/a.cpp", "data/ui/x.h", "data runs without a window"),
            ("data/a.cpp", "playback/x.h", "playback stands above data"),
            ("audio/a.cpp", "controls/x.h", "audio runs without a window"),
            ("playback/a.cpp", "audio/x.h", None),
            ("playback/ui/a.cpp", "data/ui/x.h", None),
            ("player/scheduler/a.cpp", "player/playout/x.h", None),
            ("player/scheduler/a.cpp", "player/scheduler/ui/x.h", "player/scheduler runs without a window"),
            ("player/scheduler/a.cpp", "player/panels/x.h", "player/scheduler runs without a window"),
            ("player/scheduler/ui/a.cpp", "player/scheduler/x.h", None),
            ("player/panels/a.cpp", "player/scheduler/ui/x.h", None),
            ("helper/a.cpp", "player/panels/x.h", None),
            ("core/a.cpp", "testsupport/x.h", "test support is for tests only"),
            ("core/tests/a_test.cpp", "testsupport/x.h", None),
            ("core/tests/a_test.cpp", "ui/x.h", "core runs without a window"),
            ("newfolder/a.cpp", "core/x.h", "folder not in the layer order"),
        ]
        for source, header, expected in cases:
            with self.subTest(source=source, header=header):
                faults = self.check([(source, header)])
                if expected is None:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertIn(expected, faults[0])
                    self.assertTrue(faults[0].startswith(f"{source}:1: "), faults[0])

    def test_cycle_between_folders(self):
        faults = self.check([("player/playout/a.h", "player/scheduler/x.h"),
                             ("player/scheduler/b.h", "player/playout/x.h")])
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("include cycle between folders player/playout, player/scheduler", faults[0])
        # Tests do not make cycles: they may include what their folder may.
        self.assertEqual(self.check([("player/playout/tests/a_test.cpp", "player/scheduler/x.h"),
                                     ("player/scheduler/b.h", "player/playout/x.h")]), [])

    def test_widgets_linked_under_playout(self):
        self.assertEqual(self.check([]), [])
        faults = self.check([], GOOD_LINKS.replace("vc_audio|audio|vc_core", "vc_audio|audio|vc_core;vc_controls"))
        self.assertEqual(len(faults), 2, faults)  # audio, and playback through audio
        self.assertIn("vc_audio (audio) runs without a window but links Qt Widgets: "
                      "vc_audio -> vc_controls -> Qt6::Widgets", faults)
        self.assertIn("vc_playback (playback) runs without a window but links Qt Widgets: "
                      "vc_playback -> vc_audio -> vc_controls -> Qt6::Widgets", faults)
        faults = self.check([], GOOD_LINKS + "vc_player_playout|player/playout|vc_playback;$<LINK_ONLY:Qt6::Widgets>\n")
        self.assertEqual(len(faults), 1, faults)
        self.assertIn("vc_player_playout", faults[0])

    def test_web_engine_only_in_its_module(self):
        module = "vellacast_webengine|player/panels/web|Qt6::WebEngineWidgets;Qt6::PrintSupport\n"
        self.assertEqual(self.check([], GOOD_LINKS + module), [])
        faults = self.check([], GOOD_LINKS.replace("vc_controls|controls|vc_core;vc_ui;Qt6::Widgets",
                                                   "vc_controls|controls|vc_core;vc_ui;Qt6::Widgets;"
                                                   "$<LINK_ONLY:Qt6::WebEngineCore>") + module)
        self.assertEqual(len(faults), 2, faults)  # the library, and the panels through it
        self.assertIn("vc_controls (controls) links Qt WebEngine, which only the web engine module "
                      "(player/panels/web) may: vc_controls -> Qt6::WebEngineCore", faults)
        self.assertIn("vc_player_panels (player/panels) links Qt WebEngine, which only the web engine module "
                      "(player/panels/web) may: vc_player_panels -> vc_controls -> Qt6::WebEngineCore", faults)
        with tempfile.TemporaryDirectory() as root:
            for folder, name in (("player/panels/web", "module.cpp"), ("player/panels", "frame.cpp"),
                                 ("trackvault", "print.cpp")):
                os.makedirs(os.path.join(root, folder), exist_ok=True)
                with open(os.path.join(root, folder, name), "w") as f:
                    f.write("#include <QWidget>\n#include <QWebEngineView>\n#include <QtWebEngineCore/QWebEnginePage>\n")
            links_file = os.path.join(root, "links.txt")
            with open(links_file, "w") as f:
                f.write(GOOD_LINKS + module)
            faults = check_layers.run(root, links_file)[0]
        self.assertEqual(sorted(faults), [
            "player/panels/frame.cpp:2: includes <QWebEngineView>: only the web engine module (player/panels/web) "
            "uses Qt WebEngine",
            "player/panels/frame.cpp:3: includes <QWebEnginePage>: only the web engine module (player/panels/web) "
            "uses Qt WebEngine",
            "trackvault/print.cpp:2: includes <QWebEngineView>: only the web engine module (player/panels/web) "
            "uses Qt WebEngine",
            "trackvault/print.cpp:3: includes <QWebEnginePage>: only the web engine module (player/panels/web) "
            "uses Qt WebEngine",
        ])

    def test_empty_link_interface_fails(self):
        self.assertIn("no libraries listed", " ".join(self.check([], "")))


if __name__ == "__main__":
    unittest.main()
