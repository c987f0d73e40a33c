#!/usr/bin/python3
"""The window's text boxes as a screen reader meets them over AT-SPI.

Run by atspi_test.sh in a session with its own accessibility bus. Starts the
program, types into the "Url" page's input with xdotool and listens to the
events a screen reader listens to. Checks, each named on the command line:
  output  the output's text read over AT-SPI equals quorvane-cli's output
  delete  Backspace and Undo report the characters they delete, not blanks
  caret   a caret move with no selection sends no text-selection-changed
Usage: atspi_test.py QUORVANE QUORVANE_CLI CHECK...
"""
import os
import subprocess
import sys
import time

import pyatspi

quorvane, cli, checks = sys.argv[1], sys.argv[2], sys.argv[3:]
events = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def on_event(event):
    events.append((event.type, event.source, event.detail1, event.detail2,
                   event.any_data))


def pump(seconds, until=lambda: False):
    """Delivers events for up to `seconds`, or until `until()` holds."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def find(node, predicate):
    if predicate(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        found = find(child, predicate)
        if found is not None:
            return found
    return None


def text_of(box):
    text = box.queryText()
    return text.getText(0, -1)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


program = subprocess.Popen([quorvane], env=dict(os.environ,
                                                QT_QPA_PLATFORM="xcb"))
try:
    desktop = pyatspi.Registry.getDesktop(0)
    app = None
    def app_found():
        global app
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name.lower() == "quorvane":
                app = child
                return True
        return False
    if not pump(20, app_found):
        fail("quorvane did not appear on the accessibility bus")

    def editable(node):
        return (node.getRole() == pyatspi.ROLE_TEXT and
                node.getState().contains(pyatspi.STATE_EDITABLE) and
                node.getState().contains(pyatspi.STATE_SHOWING))
    def read_only_text(node):
        return (node.getRole() == pyatspi.ROLE_TEXT and
                not node.getState().contains(pyatspi.STATE_EDITABLE) and
                node.getState().contains(pyatspi.STATE_SHOWING))
    box = output = None
    def boxes_found():
        global box, output
        box = find(app, editable)
        output = find(app, read_only_text)
        return box is not None and output is not None
    if not pump(20, boxes_found):
        fail("no editable and read-only text boxes shown in the window")

    for kind in ("object:text-changed", "object:text-selection-changed",
                 "object:text-caret-moved"):
        pyatspi.Registry.registerEventListener(on_event, kind)

    window = subprocess.run(
        ["xdotool", "search", "--sync", "--pid", str(program.pid), "--name",
         "^Quorvane V1\\.01$"], capture_output=True, text=True,
        check=True).stdout.split()[0]
    xdotool("windowfocus", "--sync", window)

    def type_text(wanted):
        """Types `wanted` at the end of the input until it reads back."""
        for _ in range(3):
            xdotool("key", "ctrl+a", "BackSpace")
            xdotool("type", "--delay", "30", wanted)
            if pump(5, lambda: text_of(box) == wanted):
                return
        fail("typed %r, the input reads %r" % (wanted, text_of(box)))

    if "output" in checks:
        typed = "a+b%E4%B8%AD%41 x"
        type_text(typed)
        want = subprocess.run([cli, "url-decode"], input=typed.encode(),
                              capture_output=True, check=True).stdout.decode()
        if not pump(5, lambda: text_of(output) == want):
            fail("output read over AT-SPI is %r, want %r (quorvane-cli)"
                 % (text_of(output), want))

    def deletes(since):
        return [e for e in events[since:]
                if e[0].startswith("object:text-changed:delete")
                and e[1] == box]

    def removed(before, after):
        """What was cut out of `before` to leave `after` (one piece)."""
        start = 0
        while (start < len(after) and start < len(before)
               and before[start] == after[start]):
            start += 1
        end = 0
        while (end < len(after) - start
               and before[len(before) - 1 - end] == after[len(after) - 1 - end]):
            end += 1
        return before[start:len(before) - end]

    def check_deleted(action, key):
        """Presses `key` and checks its delete events carry what it cut."""
        before = text_of(box)
        since = len(events)
        xdotool("key", key)
        if not pump(5, lambda: text_of(box) != before):
            fail("%s on %r changed nothing" % (action, before))
        after = text_of(box)
        want = removed(before, after)
        if not want:
            return after  # an undo that put text back
        pump(5, lambda: "".join(e[4] for e in deletes(since)) == want)
        got = "".join(e[4] for e in deletes(since))
        if got != want:
            fail("%s on %r: text-changed:delete carries %r, want %r (what "
                 "it deleted)" % (action, before, got, want))
        return after

    if "delete" in checks:
        type_text("ab中文")
        check_deleted("Backspace", "BackSpace")
        # Undo puts 文 back, then takes the typing away, until nothing is
        # left to undo.
        for _ in range(4):
            if check_deleted("Undo", "ctrl+z") == "":
                break

    if "caret" in checks:
        def move_caret(key):
            """Presses `key` and waits for its text-caret-moved."""
            start = len(events)
            xdotool("key", key)
            if not pump(5, lambda: any(e[0] == "object:text-caret-moved"
                                       for e in events[start:])):
                fail("%s sent no text-caret-moved" % key)

        type_text("abc")
        since = len(events)
        move_caret("Left")
        # A selection change Left sent would come before Right's caret move.
        move_caret("Right")
        selections = [e for e in events[since:]
                      if e[0] == "object:text-selection-changed"]
        if selections:
            fail("Left and Right with no selection sent %d "
                 "text-selection-changed" % len(selections))
    print("ok: " + " ".join(checks))
finally:
    program.terminate()
    program.wait(10)
