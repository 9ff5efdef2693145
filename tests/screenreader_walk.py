#!/usr/bin/python3
"""Walks a running program through AT-SPI as a screen reader does and prints what it met as
one JSON object: focusable controls without a name or with a generic role, painted controls
without their text or value, the on-air bars' texts, the master volume's range, and whether
toggles invoked through their actions acted as clicks.

Usage: screenreader_walk.py PID [--frame TITLE] [--window TITLE] [--act] [--list NAME --keys N]
(on the session bus the program was started on; --frame waits for the program's main
window, a frame whose name starts with TITLE, before the walk; --window walks only the
showing window named TITLE, a dialog the program has open; --list focuses the list
named NAME and presses Down N times with xdotool, recording the rows the focus events name)
"""
import json
import subprocess
import sys
import time

from gi.repository import GLib

import pyatspi

GENERIC = {pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_REDUNDANT_OBJECT}
# Parts of another control or entries a list names itself: not controls of their own.
SKIPPED = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM,
           pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_SEPARATOR, pyatspi.ROLE_TABLE_CELL,
           pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_TABLE_ROW_HEADER,
           pyatspi.ROLE_TABLE_COLUMN_HEADER, pyatspi.ROLE_COLUMN_HEADER, pyatspi.ROLE_ROW_HEADER,
           pyatspi.ROLE_SCROLL_BAR}
READABLE = {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
            pyatspi.ROLE_PROGRESS_BAR, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY}


def application(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.5)
    return None


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        n = node.childCount
    except Exception:
        return
    if n > 2000:  # a long table: its rows are not controls
        return
    for i in range(n):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def text_of(node):
    try:
        t = node.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return None


def value_of(node):
    try:
        v = node.queryValue()
        return {"min": v.minimumValue, "max": v.maximumValue, "now": v.currentValue}
    except NotImplementedError:
        return None


def describe(node):
    """Role and name, with the window it is in and the nearest named container."""
    where, frame = "", ""
    try:
        p = node.parent
        while p is not None and p.getRole() != pyatspi.ROLE_APPLICATION:
            if not where and p.name:
                where = "%s '%s'" % (p.getRoleName(), p.name)
            if p.getRole() in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW):
                frame = p.name
            p = p.parent
    except Exception:
        pass
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        at = " at %d,%d %dx%d" % (e.x, e.y, e.width, e.height)
    except Exception:
        at = ""
    return "%s '%s' in %s of window '%s'%s" % (node.getRoleName(), node.name, where, frame, at)


def find(app, role, name):
    for node in walk(app):
        if node.getRole() == role and node.name == name:
            return node
    return None


def act(node, action):
    a = node.queryAction()
    for i in range(a.nActions):
        if a.getName(i) == action:
            return a.doAction(i)
    return False


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def wait_for(pred, timeout=5.0):
    end = time.time() + timeout
    while time.time() < end:
        if pred():
            return True
        time.sleep(0.1)
    return pred()


def main():
    pid = int(sys.argv[1])
    app = application(pid, 60)
    if app is None:
        print(json.dumps({"error": "the program never appeared on the accessibility bus"}))
        return 1
    found = {}
    for option, find_window, missing in (("--frame", main_window, "no main window"), ("--window", window, "no such window")):
        if option in sys.argv:
            found[option] = find_window(app, sys.argv[sys.argv.index(option) + 1], 60)
            if found[option] is None:
                print(json.dumps({"error": missing, "windows": windows_of(app)}))
                return 1
    frame = found.get("--frame")
    root = found.get("--window", app)
    time.sleep(2)  # the window's start-up fills its panes
    out = {"focusable": 0, "unnamed": [], "generic": [], "unreadable": [], "bars": {}, "volume": None}
    for node in walk(root):
        try:
            role = node.getRole()
            states = node.getState()
        except Exception:
            continue
        if role == pyatspi.ROLE_SLIDER:
            v = value_of(node)
            if v and v["max"] == 999:
                out["volume"] = {"name": node.name, **v}
        if role in SKIPPED or not states.contains(pyatspi.STATE_FOCUSABLE):
            continue
        try:  # a drop-down's or number box's own list and edit field are parts of it
            if node.parent.getRole() in (pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON):
                continue
        except Exception:
            pass
        out["focusable"] += 1
        if not node.name.strip():
            out["unnamed"].append(describe(node))
        if role in GENERIC:
            out["generic"].append(describe(node))
        if role in READABLE and text_of(node) is None and value_of(node) is None:
            out["unreadable"].append(describe(node))
        for caption in ("Now playing", "Last track", "Coming up next"):
            if node.name.startswith(caption + " ") and role == pyatspi.ROLE_LABEL:
                out["bars"][caption] = {"name": node.name, "text": text_of(node)}
    if "--act" in sys.argv:
        shuffle = find(app, pyatspi.ROLE_TOGGLE_BUTTON, "Shuffle") or find(app, pyatspi.ROLE_PUSH_BUTTON, "Shuffle")
        repeat = find(app, pyatspi.ROLE_TOGGLE_BUTTON, "Repeat list") or find(app, pyatspi.ROLE_PUSH_BUTTON, "Repeat list")
        res = {"found": shuffle is not None and repeat is not None}
        if res["found"]:
            act(shuffle, "Toggle")
            res["shuffle_on"] = wait_for(lambda: checked(shuffle))
            # Repeat list's click puts Shuffle up: only a click runs that.
            act(repeat, "Toggle")
            res["repeat_on"] = wait_for(lambda: checked(repeat))
            res["shuffle_up_after_repeat"] = wait_for(lambda: not checked(shuffle))
        out["toggles"] = res
    if "--list" in sys.argv:
        out["list"] = list_events(app, pid, sys.argv[sys.argv.index("--list") + 1],
                                  int(sys.argv[sys.argv.index("--keys") + 1]))
    if frame is not None:
        out["frame"] = frame.name
    print(json.dumps(out))
    return 0


def windows_of(app):
    out = []
    for i in range(app.childCount):
        try:
            w = app.getChildAtIndex(i)
            out.append("%s '%s'" % (w.getRoleName(), w.name))
        except Exception:
            pass
    return out


def main_window(app, title, timeout):
    return showing_window(app, lambda w: w.getRole() == pyatspi.ROLE_FRAME and w.name.startswith(title), timeout)


def window(app, title, timeout):
    return showing_window(app, lambda w: w.name == title, timeout)


def showing_window(app, pred, timeout):
    end = time.time() + timeout
    while time.time() < end:
        for i in range(app.childCount):
            try:
                w = app.getChildAtIndex(i)
                if pred(w) and w.getState().contains(pyatspi.STATE_SHOWING):
                    return w
            except Exception:
                pass
        time.sleep(0.5)
    return None


def click(node):
    """A click on the middle of the node: with no window manager here, that is what gives
    the window the keyboard."""
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"],
                   check=False)


def list_events(app, pid, name, keys):
    """The rows the focus events name while Down walks the list, and the rows in order."""
    target = None
    for node in walk(app):
        if node.getRole() == pyatspi.ROLE_LIST and node.name.startswith(name):
            target = node
            break
    if target is None:
        return {"error": "no list named " + name}
    rows = [target.getChildAtIndex(i).name for i in range(target.childCount)]
    heard = []

    def on_focus(event):
        if event.detail1 == 1 and event.source is not None:
            try:
                if event.source.getRole() == pyatspi.ROLE_LIST_ITEM:
                    heard.append(event.source.name)
            except Exception:
                pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    steps = ["focus"] + ["Down"] * keys + ["end"]

    def step():
        what = steps.pop(0)
        if what == "focus":
            click(target.getChildAtIndex(0))
            target.queryComponent().grabFocus()
        elif what == "Down":
            subprocess.run(["xdotool", "key", "Down"], check=False)
        else:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(700, step)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    return {"rows": rows, "heard": heard}


if __name__ == "__main__":
    sys.exit(main())
