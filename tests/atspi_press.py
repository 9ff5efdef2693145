#!/usr/bin/python3
"""Works a running program's controls through AT-SPI as a screen reader's user does: each
step waits for the control of that role and name to be showing and enabled in any of the
program's windows, then does its first action (a button's Press, a menu item's Click).

Usage: atspi_press.py PID STEP ... on the session bus the program was started on. A step
is "ROLE:NAME" (the role as pyatspi names it, e.g. "push button", "menu item"; an empty
NAME takes any), with "@WINDOW" after it to look only in the window of that title, and
before it "?" to only wait for the control, "=" to print its text, "!" to click it with
the pointer ("^" with the right button). "key:K" types K with xdotool, as into a popup
menu, which AT-SPI does not list. Prints one line a step; ends with 1 when a control
never came.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi

sys.dont_write_bytecode = True  # nothing written into the source tree
from screenreader_walk import application, text_of, walk as nodes  # noqa: E402


def ready(node, role, name):
    try:
        if node.getRoleName() != role or (name and node.name != name):
            return False
        s = node.getState()
        return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_ENABLED)
    except Exception:
        return False


def windows(app, title):
    if not title:
        return [app]
    found = []
    for i in range(app.childCount):
        try:
            w = app.getChildAtIndex(i)
            if w is not None and w.name == title:
                found.append(w)
        except Exception:
            pass
    return found


def press(app, role, name, title, timeout, mode):
    end = time.time() + timeout
    while time.time() < end:
        for node in (n for w in windows(app, title) for n in nodes(w)):
            if ready(node, role, name):
                if mode == "?":
                    return True
                if mode == "=":
                    print("text: " + (text_of(node) or node.name or ""))
                    return True
                if mode in ("!", "^"):
                    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                    # Near its left end: a long entry reaches past the screen.
                    subprocess.run(["xdotool", "mousemove", str(e.x + min(e.width // 2, 20)), str(e.y + e.height // 2), "click",
                                    "1" if mode == "!" else "3"], check=False)
                    return True
                a = node.queryAction()
                if a.nActions > 0:
                    try:
                        a.doAction(0)
                    except Exception:
                        pass  # a button that opens a modal box answers only once it closes
                    return True
        time.sleep(0.5)
    return False


def main():
    Atspi.set_timeout(3000, 15000)
    pid = int(sys.argv[1])
    app = application(pid, 60)
    if app is None:
        print("the program never appeared on the accessibility bus")
        return 1
    for step in sys.argv[2:]:
        if step.startswith("key:"):
            time.sleep(1)  # the popup the step before opens is drawn
            subprocess.run(["xdotool", "key", "--delay", "150"] + step[4:].split(), check=False)
            print("typed " + step[4:])
            time.sleep(0.5)
            continue
        mode = step[0] if step[:1] in ("?", "=", "!", "^") else ""
        step, _, title = step[len(mode):].partition("@")
        role, _, name = step.partition(":")
        if not press(app, role, name, title, 60, mode):
            print("no %s '%s' to press" % (role, name))
            return 1
        print("%s %s '%s'" % ({"?": "found", "=": "read", "!": "clicked", "^": "right-clicked"}.get(mode, "pressed"), role, name))
        sys.stdout.flush()
        time.sleep(0.5)
    return 0


if __name__ == "__main__":
    sys.exit(main())
