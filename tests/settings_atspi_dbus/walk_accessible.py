#!/usr/bin/env python3
"""Walks one application's accessible tree through the AT-SPI registry and
prints each shown, focusable object as one JSON line: its role, its name, the
labels that name it, for a value control its value, the text it shows where
it offers one, and what a screen reader
makes of where it stands: the window it takes it to be in (the nearest
frame, dialog or window above it, as Orca looks for one) with that window's
states, and the named groups around it.

    walk_accessible.py <application name> [seconds to wait for it]
"""
import json
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from atspi_registry import find_application  # noqa: E402


def labels_of(node):
    names = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            for index in range(relation.getNTargets()):
                names.append(relation.getTarget(index).name)
    return names


def value_of(node):
    try:
        value = node.queryValue()
    except NotImplementedError:
        return None
    return {"current": value.currentValue, "minimum": value.minimumValue, "maximum": value.maximumValue}


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_WINDOW, pyatspi.ROLE_ALERT)


def state_names(node):
    return sorted(pyatspi.stateToString(s) for s in node.getState().getStates())


def walk(node, depth, out, ancestors):
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    if states.contains(pyatspi.STATE_FOCUSABLE):
        window = next((a for a in reversed(ancestors) if a.getRole() in WINDOW_ROLES), None)
        out.append({"depth": depth, "role": node.getRoleName(), "name": node.name, "labelledBy": labels_of(node),
                    "value": value_of(node), "text": text_of(node), "states": state_names(node),
                    "window": None if window is None else
                    {"role": window.getRoleName(), "name": window.name, "states": state_names(window)},
                    "groups": [a.name for a in ancestors if a.getRole() == pyatspi.ROLE_PANEL and a.name]})
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, out, ancestors + [node])


def main():
    name = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    app = find_application(name, seconds)
    found = []
    for index in range(app.childCount):
        walk(app.getChildAtIndex(index), 0, found, [])
    for entry in found:
        print(json.dumps(entry, ensure_ascii=False))
    return 0


if __name__ == "__main__":
    sys.exit(main())
