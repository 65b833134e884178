#!/usr/bin/env python3
"""Reads one application's accessible tree through the AT-SPI registry, or
acts on one of its objects, as a screen reader does.

    notch_accessible.py walk <application>
        prints every shown object below the application as one JSON line:
        depth, role, name, description, states (focusable, selected,
        checked, focused), value text and number, actions
    notch_accessible.py press <application> <role> <name> [<action>]
        runs the named action (else the first) of the first shown object
        with that role and name
"""
import json
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_registry import find_application  # noqa: E402


def describe(node, depth):
    states = node.getState()
    entry = {"depth": depth, "role": node.getRoleName(), "name": node.name, "description": node.description,
             "states": [s for s, v in (("focusable", pyatspi.STATE_FOCUSABLE), ("selected", pyatspi.STATE_SELECTED),
                                        ("checked", pyatspi.STATE_CHECKED), ("focused", pyatspi.STATE_FOCUSED))
                        if states.contains(v)]}
    try:
        value = node.queryValue()
        entry["value"] = value.currentValue
    except NotImplementedError:
        pass
    try:
        action = node.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        text = node.queryText()
        entry["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    entry["extents"] = [extents.x, extents.y, extents.width, extents.height]
    return entry


def walk(node, depth, out):
    if not node.getState().contains(pyatspi.STATE_SHOWING):
        return
    out.append((node, describe(node, depth)))
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    command, name = sys.argv[1], sys.argv[2]
    app = find_application(name, 20)
    found = []
    for index in range(app.childCount):
        walk(app.getChildAtIndex(index), 0, found)
    if command == "walk":
        for _, entry in found:
            print(json.dumps(entry, ensure_ascii=False))
        return 0
    role, wanted = sys.argv[3], sys.argv[4]
    action_name = sys.argv[5] if len(sys.argv) > 5 else None
    for node, entry in found:
        if entry["role"] == role and entry["name"] == wanted:
            actions = entry.get("actions", [])
            if action_name is not None and action_name not in actions:
                print(f"{role} {wanted!r} has no action {action_name!r}, only {actions}", file=sys.stderr)
                return 4
            node.queryAction().doAction(actions.index(action_name) if action_name is not None else 0)
            return 0
    print(f"no {role} named {wanted!r}", file=sys.stderr)
    return 3


if __name__ == "__main__":
    sys.exit(main())
