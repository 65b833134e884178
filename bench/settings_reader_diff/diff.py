"""Generates settings files with defects and sets the settings store's verdict
on each (the tarnwick-settings-verdict program) beside Python's strict json
module's. Usage: diff.py <verdict program> <files> <seed>; see run.sh."""

import base64
import collections
import hashlib
import json
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

verdict_program, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(seed)
MB = 1 << 20
# Nesting the store reads: a top-level value of this many levels inside
# the file's object, an item of a top-level list one less.
VALUE_DEPTH = 1023

PIECES = ["copy ", "na\u00efve ", "\u65e5\u672c\u8a9e ", "smile \U0001F600 ", 'say "hi" ', "C:\\src\\x ",
          "tab\there ", "line\nbreak ", "caf\u00e9 ", "a/b ", "\u0000 ", "\u2028 "]


def text(size):
    unit = "".join(rng.choice(PIECES) for _ in range(12))
    return (unit * (size // len(unit) + 1))[:size]


def nested(depth, inner=b"1", opening=b"[", closing=b"]"):
    return opening * depth + inner + closing * depth


# Defects put in place of a marker inside a text ("@@Sn@@"), of a whole
# value ('"@@Vn@@"'), or worked on the whole file. Each: name, bytes or a
# function of the file's bytes.
IN_TEXT = [
    ("half pair, high", b"\\ud800"), ("half pair, low", b"\\udc01"), ("half pair before a letter", b"\\ud83dx"),
    ("whole pair", b"\\ud83d\\ude00"), ("escape the grammar lacks", b"\\x41"),
    ("backslash before a character of several bytes", b"\\\xc3\xa9"), ("short \\u", b"\\u12g"),
    ("byte that is not UTF-8", b"\xe9"), ("two bytes that are not UTF-8", b"\xff\xfe"),
    ("overlong UTF-8", b"\xc0\xaf"), ("UTF-8 of a surrogate", b"\xed\xa0\x80"),
    ("control character", b"\x01"), ("raw tab", b"\t"),
]
IN_KEY = [("half pair in a key", b"\\udbff"), ("byte that is not UTF-8 in a key", b"\xff"),
          ("bad escape in a key", b"\\q")]
AS_VALUE = [
    ("nesting as deep as read", lambda: nested(VALUE_DEPTH)),
    ("nesting one deeper", lambda: nested(VALUE_DEPTH + 1)),
    ("nesting 100,000 deep", lambda: nested(100000)),
    ("nesting 300,000 deep", lambda: nested(300000)),
    ("objects nested 50,000 deep", lambda: b'{"k":' * 50000 + b"1" + b"}" * 50000),
    ("deep nesting cut short", lambda: nested(100000)[:-1]),
    ("deep nesting closed wrong", lambda: b"[" * 50000 + b"}" + b"]" * 49999),
    ("deep nesting with a bad item", lambda: nested(60000, b"1 2")),
    ("number beyond a double", lambda: b"1e400"), ("negative number beyond a double", lambda: b"-1e999"),
    ("integer of 400 digits", lambda: b"1" + b"0" * 400),
    ("NaN", lambda: b"NaN"), ("Infinity", lambda: b"Infinity"), ("leading zero", lambda: b"01"),
    ("plus sign", lambda: b"+1"), ("single quotes", lambda: b"'x'"), ("literal cut short", lambda: b"tru"),
    ("a value of every kind", lambda: b'{"a": [null, true, false, -0.5e-3, {"b": {}}], "c": ""}'),
]
WHOLE = [
    ("cut anywhere past its first half MB", lambda b: b[:rng.randrange(min(len(b) - 1, MB // 2), len(b))]),
    ("comma before the last brace", lambda b: b.rstrip()[:-1] + b",}"),
    ("byte order mark", lambda b: b"\xef\xbb\xbf" + b),
    ("comment", lambda b: b"{// x\n" + b[1:]),
    ("trailing bytes", lambda b: b + b" x"),
    ("trailing blanks", lambda b: b + b"\n \t\r\n"),
    ("a key given twice", lambda b: b.rstrip()[:-1] + b', "gameHighScore": 7}'),
    ("not an object", lambda b: b"[" + b + b"]"),
]


def generate(size):
    """A file of about `size` bytes and the names of its defects."""
    defects, texts, values, keys, whole = [], {}, {}, {}, []
    history_bytes = max(0, size - 4096)
    entries = rng.randint(1, 50)
    # Characters of several bytes and escapes make it larger than its characters.
    history = [text(max(1, history_bytes * 2 // 3 // entries)) for _ in range(entries)]
    pinned = [text(rng.randint(1, 200)) for _ in range(rng.randint(0, 5))]
    unknown = {"window": {"x": rng.randint(0, 2000), "tags": [text(10) for _ in range(3)]}, "ratio": rng.random()}
    settings = {
        "hasCompletedOnboarding": True,
        "gameHighScore": rng.randint(0, 999),
        "menubarIcon": rng.random() < 0.5,
        "clipboardPinned": pinned,
        "clipboardTextHistory": history,
        "shelfBookmarks": [{"$data": base64.b64encode(os.urandom(48)).decode()} for _ in range(rng.randint(0, 20))],
        "otherTool.preferences": unknown,
    }
    for n in range(rng.choice([0, 0, 1, 1, 1, 2, 3])):
        kind = rng.choice(["text", "text", "value", "value", "key", "whole"])
        if kind == "text":
            name, defect = rng.choice(IN_TEXT)
            where = rng.choice(["history", "pinned", "unknown"])
            marker = "@@S%d@@" % n
            if where == "history":
                history[rng.randrange(len(history))] += marker
            elif where == "pinned":
                pinned.append("pin " + marker)
            else:
                unknown["window"]["tags"].append(marker)
            texts[marker] = defect
            defects.append("%s (%s)" % (name, where))
        elif kind == "value":
            name, make = rng.choice(AS_VALUE)
            where = rng.choice(["unknown key", "known key", "history item", "unknown list item"])
            marker = "@@V%d@@" % n
            if where == "unknown key":
                settings["otherTool.value%d" % n] = marker
            elif where == "known key":
                settings["focusMinutesTotal"] = marker
            elif where == "history item":
                history.insert(rng.randrange(len(history) + 1), marker)
            else:
                unknown["window"]["tags"].append(marker)
            values[marker] = make()
            defects.append("%s (%s)" % (name, where))
        elif kind == "key":
            name, defect = rng.choice(IN_KEY)
            marker = "@@K%d@@" % n
            settings["otherTool.key" + marker] = n
            keys[marker] = defect
            defects.append(name)
        else:
            name, change = rng.choice(WHOLE)
            whole.append(change)
            defects.append(name)
    data = json.dumps(settings, ensure_ascii=rng.random() < 0.3, indent=rng.choice([None, 2, 4])).encode()
    for marker, defect in list(texts.items()) + list(keys.items()):
        data = data.replace(marker.encode(), defect)
    for marker, value in values.items():
        data = data.replace(b'"' + marker.encode() + b'"', value)
    for change in whole:
        data = change(data)
    return data, defects or ["none"]


# --- Python's verdict -------------------------------------------------------

def reject_constant(name):
    raise ValueError("not JSON: " + name)


def strict(data):
    """The object Python's json module reads from the bytes, read with U+FFFD
    for bytes that are not UTF-8; None where it reads none."""
    result = {}

    def parse():
        try:
            value = json.loads(data.decode("utf-8", errors="replace"), parse_constant=reject_constant)
            result["value"] = value if isinstance(value, dict) else None
        except (ValueError, RecursionError) as error:
            result["error"] = repr(error)[:200]
            result["value"] = None

    thread = threading.Thread(target=parse)
    thread.start()
    thread.join()
    return result["value"]


HALVES = re.compile("[\ud800-\udfff]")


def mended(s):
    return HALVES.sub("\ufffd", s)


def digest(texts):
    return hashlib.sha1("\0".join(mended(t) for t in texts).encode("utf-8")).hexdigest()


def depth_and_readable(value):
    """Its nesting, and whether each number in it fits a double."""
    deepest, readable, stack = 0, True, [(value, 0)]
    while stack:
        v, d = stack.pop()
        if isinstance(v, (list, dict)):
            deepest = max(deepest, d + 1)
            stack.extend((item, d + 1) for item in (v.values() if isinstance(v, dict) else v))
        elif isinstance(v, bool):
            pass
        elif isinstance(v, float) and not math.isfinite(v):
            readable = False
        elif isinstance(v, int) and abs(v) > sys.float_info.max:
            readable = False
    return deepest, readable


def expected(value):
    """What the store should make of a top-level value: its kind (with a
    digest of its texts), and whether a list of it drops items."""
    if isinstance(value, list):
        if all(isinstance(item, str) for item in value):
            return ["texts", digest(value)], False
        drops = False
        for item in value:
            depth, readable = depth_and_readable(item)
            drops = drops or depth > VALUE_DEPTH - 1 or not readable
        return ["array"], drops
    depth, readable = depth_and_readable(value)
    if depth > VALUE_DEPTH or not readable:
        return ["unreadable"], False
    if isinstance(value, str):
        return ["string", digest([value])], False
    if isinstance(value, dict):
        return ["object"], False
    if isinstance(value, bool):
        return ["bool"], False
    if value is None:
        return ["null"], False
    return ["number"], False


def compare(reference, ours):
    """Where the two disagree, in words; empty when they agree."""
    said = []
    if reference is None:
        if ours["verdict"] != "set aside":
            said.append("Python reads none, the store: " + ours["verdict"])
        return said
    if ours["verdict"] != "read":
        return ["Python reads it, the store: %s (%s)" % (ours["verdict"], ours.get("error", ""))]
    keys = {mended(k): v for k, v in reference.items()}
    if set(keys) != set(ours["keys"]):
        said.append("keys differ: %s" % sorted(set(keys) ^ set(ours["keys"]))[:5])
    for key in set(keys) & set(ours["keys"]):
        kind, drops = expected(keys[key])
        theirs = ours["keys"][key]
        if key in ours["notUtf8"]:
            kind, theirs = kind[:1], theirs[:1]
        if kind != theirs:
            said.append("%s: Python %s, the store %s" % (key, kind, theirs))
        if drops != (key in ours["unreadableItems"]):
            said.append("%s: items dropped: Python %s, the store %s" % (key, drops, not drops))
    if not ours.get("written") or not ours.get("keptAsItStood"):
        said.append("not written back as it stood")
    return said


# --- The run ----------------------------------------------------------------

sys.setrecursionlimit(10 ** 7)
threading.stack_size(1 << 30)
work = tempfile.mkdtemp(prefix="tarnwick-settings-diff-")
outcomes = collections.Counter()
by_defect = collections.defaultdict(collections.Counter)
disagreements, crashes, total_bytes, slowest = [], [], 0, (0, "")
try:
    for n in range(count):
        size = int(math.exp(rng.uniform(math.log(0.5 * MB), math.log(30 * MB))))
        data, defects = generate(size)
        while not 0.5 * MB <= len(data) <= 30 * MB:
            size = int(size * 0.8) if len(data) > 30 * MB else size * 2
            data, defects = generate(size)
        total_bytes += len(data)
        folder = os.path.join(work, "f%03d" % n)
        os.mkdir(folder)
        path = os.path.join(folder, "defaults.json")
        with open(path, "wb") as f:
            f.write(data)
        reference = strict(data)
        run = subprocess.run([verdict_program, path], capture_output=True)
        if run.returncode != 0 or not run.stdout.strip():
            crashes.append("file %d (%s, %.1f MB): status %d %s" % (n, ", ".join(defects), len(data) / MB,
                                                                   run.returncode, run.stderr[-300:]))
            outcomes["crashed"] += 1
            shutil.rmtree(folder)
            continue
        ours = json.loads(run.stdout)
        if ours["verdict"] == "set aside":
            outcome = "set aside"
        elif ours["unreadableItems"] or ["unreadable"] in ours["keys"].values():
            outcome = "read, some values at their defaults"
        elif ours["notUtf8"] or ours["halfPairs"]:
            outcome = "read, U+FFFD in place of what cannot be read"
        else:
            outcome = "read whole"
        outcomes[outcome] += 1
        if len(defects) == 1:
            by_defect[defects[0]][outcome] += 1
        if ours["readMs"] > slowest[0]:
            slowest = (ours["readMs"], "%.1f MB" % (len(data) / MB))
        said = compare(reference, ours)
        if said:
            disagreements.append("file %d (%s, %.1f MB): %s" % (n, ", ".join(defects), len(data) / MB, "; ".join(said)))
        shutil.rmtree(folder)
        why = "  [%s]" % ours["error"][:70] if ours.get("error") else ""
        print("%3d/%d %-45s %6.1f MB  %s%s%s" % (n + 1, count, outcome, len(data) / MB, ", ".join(defects), why,
                                                 "  DISAGREES" if said else ""), flush=True)
finally:
    shutil.rmtree(work, ignore_errors=True)

print()
print("%d files, %.0f MB in all (seed %d); slowest read %.0f ms (%s, this build)" % (
    count, total_bytes / MB, seed, slowest[0], slowest[1]))
for outcome, n in sorted(outcomes.items()):
    print("  %-48s %d" % (outcome, n))
print("files with one defect, by defect:")
for defect in sorted(by_defect):
    print("  %-60s %s" % (defect, ", ".join("%s %d" % kv for kv in sorted(by_defect[defect].items()))))
print("crashes: %d" % len(crashes))
for line in crashes:
    print("  " + line)
print("disagreements with Python's json: %d" % len(disagreements))
for line in disagreements:
    print("  " + line)
sys.exit(1 if crashes or disagreements else 0)
