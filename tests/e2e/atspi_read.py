#!/usr/bin/env python3
"""Reads the programs' windows through the accessibility bus, as a screen reader does.

  atspi_read.py calculator   prints the display and the last line of the tally roll
  atspi_read.py meter        prints the installer's meter value
  atspi_read.py names APP    prints role and name of every object of APP (for debugging)

Waits up to 30 seconds for the object; exits 1 when it does not appear.
"""
import sys
import time

import pyatspi


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for i in range(node.childCount):
        try:
            child = node.getChildAtIndex(i)
        except Exception:  # an object that went away while we looked
            continue
        yield from walk(child, depth + 1)


def applications(name):
    """The running applications of that name (any name when it is None)."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (name is None or (app.name or "").lower() == name.lower()):
            yield app


def find(app_name, predicate, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for app in applications(app_name):
            for node in walk(app):
                try:
                    if predicate(node):
                        return node
                except Exception:
                    pass
        time.sleep(0.3)
    return None


def calculator():
    display = find("tabulon", lambda n: n.description == "Display" and n.getRoleName() == "label")
    roll = find("tabulon", lambda n: n.name == "Tally roll")
    if display is None or roll is None:
        print("no display or no tally roll on the accessibility bus", file=sys.stderr)
        return 1
    text = roll.queryText()
    lines = text.getText(0, text.characterCount).split("\n")
    print("display=" + display.name)
    print("last-roll-line=" + lines[-1])
    return 0


def meter():
    # The installer names itself after the script's title.
    bar = find(None, lambda n: n.getRoleName() == "progress bar")
    if bar is None:
        print("no progress bar on the accessibility bus; it holds:", file=sys.stderr)
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            for node in walk(app):
                print("  %s | %s" % (node.getRoleName(), node.name), file=sys.stderr)
        return 1
    print("meter-name=" + bar.name)
    print("meter-value=%d" % round(bar.queryValue().currentValue))
    return 0


def names(app_name):
    app = find(app_name, lambda n: True)
    for node in walk(app):
        print("%s | %s | %s" % (node.getRoleName(), node.name, node.description))
    return 0


if __name__ == "__main__":
    what = sys.argv[1] if len(sys.argv) > 1 else ""
    if what == "calculator":
        sys.exit(calculator())
    if what == "meter":
        sys.exit(meter())
    if what == "names" and len(sys.argv) > 2:
        sys.exit(names(sys.argv[2]))
    print(__doc__, file=sys.stderr)
    sys.exit(2)
