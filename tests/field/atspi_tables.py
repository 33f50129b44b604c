#!/usr/bin/python3
"""Reads tables of a running program through the accessibility bus, as a
screen reader does: `atspi_tables.py APP TABLE...` prints one JSON object
with, for each named table found, its rows of cell texts. Run with Debian's
/usr/bin/python3 (pyatspi)."""
import json
import sys

import pyatspi


def tables(node, wanted, found, depth=0):
    if node is None or depth > 40:
        return
    try:
        if node.getRole() == pyatspi.ROLE_TABLE and node.name in wanted:
            t = node.queryTable()
            found[node.name] = [
                [t.getAccessibleAt(r, c).name for c in range(t.nColumns)]
                for r in range(t.nRows)]
            return
        for child in node:
            tables(child, wanted, found, depth + 1)
    except Exception:  # an object that went away meanwhile
        pass


def main():
    app_name, wanted = sys.argv[1].lower(), set(sys.argv[2:])
    found = {}
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and (app.name or "").lower() == app_name:
            tables(app, wanted, found)
    print(json.dumps(found))


if __name__ == "__main__":
    main()
