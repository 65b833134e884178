#!/usr/bin/python3
"""Keeps the modules' dependencies pointing one way.

The modules and what each may use are read from <root>/src/CMakeLists.txt
(the tw_module and add_executable calls), so the table lives in one place.
Fails when
  - a module depends on one declared below it (the order is the direction),
  - a source includes a header of a module that is neither its own nor among
    its dependencies (directly or through them),
  - a source includes a third-party header whose library its module does not
    link, directly or through a PUBLIC dependency,
  - a module declares one of ours, or a library whose headers are known here,
    that none of its files includes,
  - a source outside platform/ and shell/, and not an executable's own,
    includes a header of an adapter folder (any folder below platform/):
    everything above the platform reads the ports and the helpers at
    platform/'s root.

With --compile-commands <compile_commands.json> it checks the build too:
a source's compile flags show the include paths of GLib, Evolution or QtDBus
only when its module (or its test's LIBS, from tests/*/CMakeLists.txt) links
that library, directly or through a PUBLIC dependency.

Usage: check-includes.py [root] [--compile-commands <file>]
       (default root: the repository holding this script)
"""

import json
import os
import re
import sys

SOURCE_SUFFIXES = (".cpp", ".h")

# The ports and helpers stand at this folder's root, the adapters in folders
# below it; only these folders (and the executables) make or name adapters.
PLATFORM = "platform"
ADAPTER_USERS = (PLATFORM, "shell")

# Third-party headers by include prefix, and the link target that provides them.
LIBRARY_HEADERS = [
    (re.compile(r"(xcb|X11)/"), "PkgConfig::XCB"),
    (re.compile(r"(libecal|libedataserver|libical)/"), "PkgConfig::ECAL"),
    (re.compile(r"(glib|gio|gobject)[/.\-]"), "PkgConfig::GIO PkgConfig::ECAL"),
    (re.compile(r"(QtDBus/|QDBus)"), "Qt6::DBus"),
    (re.compile(r"(QtNetwork/|QNetwork|QHostAddress|QTcp|QUdp|QSsl)"), "Qt6::Network"),
    (re.compile(r"(QtSvg/|QSvg)"), "Qt6::Svg"),
    (re.compile(r"geocode-glib/"), "PkgConfig::GEOCODE"),
    (re.compile(r"(QtMultimedia/|QCamera|QMedia|QVideo)"), "Qt6::Multimedia"),
    (re.compile(r"pulse/"), "PkgConfig::PULSE"),
    (re.compile(r"unicode/"), "PkgConfig::ICU"),
    (re.compile(r"simdjson(\.h|/)"), "simdjson::simdjson"),
]


# Include paths in compile flags, and the link targets that may bring them
# (geocode-glib requires GIO, so its flags carry GLib's).
LIBRARY_PATHS = [
    (re.compile(r"/glib-2\.0\b|/gio-unix-2\.0\b"), "GLib", "PkgConfig::GIO PkgConfig::ECAL PkgConfig::GEOCODE"),
    (re.compile(r"/evolution-data-server\b|/libical\b"), "Evolution", "PkgConfig::ECAL"),
    (re.compile(r"/QtDBus\b"), "QtDBus", "Qt6::DBus"),
]


class Module:
    def __init__(self, name, folder, files, deps, private, order):
        self.name = name
        self.folder = folder  # relative to src/, or None for an executable
        self.files = files    # an executable's sources
        self.deps = deps      # linked PUBLIC
        self.private = private
        self.order = order
        self.sources = []


def calls(text, command):
    """The argument lists of every `command(...)` call, comments removed."""
    text = re.sub(r"#[^\n]*", "", text)
    for match in re.finditer(r"\b%s\s*\(" % re.escape(command), text):
        depth, i = 1, match.end()
        while depth and i < len(text):
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield text[match.end():i - 1].split()


def split_keywords(args, keywords):
    parts, current = {k: [] for k in keywords}, None
    positional = []
    for arg in args:
        if arg in keywords:
            current = arg
        elif current:
            parts[current].append(arg)
        else:
            positional.append(arg)
    return positional, parts


def read_modules(src):
    text = open(os.path.join(src, "CMakeLists.txt"), encoding="utf-8").read()
    modules = {}
    for args in calls(text, "tw_module"):
        (name, folder), parts = split_keywords(args, ("DEPS", "PRIVATE"))
        modules[name] = Module(name, os.path.normpath(folder), [], parts["DEPS"], parts["PRIVATE"], len(modules))
    links = {}
    for args in calls(text, "target_link_libraries"):
        target, parts = split_keywords(args, ("PUBLIC", "PRIVATE", "INTERFACE"))
        links.setdefault(target[0], []).extend(parts["PUBLIC"] + parts["PRIVATE"] + parts["INTERFACE"])
    for args in calls(text, "add_executable"):
        name, files = args[0], args[1:]
        modules[name] = Module(name, None, files, links.get(name, []), [], len(modules))
    return modules


def assign_sources(src, modules):
    """Every source file under src/ to the module that builds it: an
    executable's listed files, else the module of the innermost folder that
    holds it (a module's subfolder can be a module of its own)."""
    owner = {}
    folders = {m.folder: m for m in modules.values() if m.folder is not None}
    listed = {os.path.normpath(path): m for m in modules.values() if m.folder is None for path in m.files}
    for dirpath, _, names in os.walk(src):
        for n in names:
            if not n.endswith(SOURCE_SUFFIXES):
                continue
            rel = os.path.relpath(os.path.join(dirpath, n), src)
            if rel in listed:
                owner[rel] = listed[rel]
                continue
            if n == "main.cpp":
                continue
            folder = os.path.dirname(rel)
            while folder and folder not in folders:
                folder = os.path.dirname(folder)
            if folder:
                owner[rel] = folders[folder]
    return owner


def closure(modules, name, seen=None):
    seen = set() if seen is None else seen
    for dep in modules[name].deps:
        if dep in modules and dep not in seen:
            seen.add(dep)
            closure(modules, dep, seen)
    return seen


def visible_libraries(modules, name):
    """Link targets whose include paths reach this module's sources."""
    module = modules[name]
    seen = set(module.deps) | set(module.private)
    walked = set()

    def public(of):
        walked.add(of)
        for dep in modules[of].deps:
            if dep not in modules:
                seen.add(dep)
            elif dep not in walked:
                public(dep)

    for dep in module.deps:
        if dep in modules:
            public(dep)
    return seen


def read_tests(root, modules):
    """The test executables as modules: their LIBS plus the shared support."""
    tests = {}
    support = os.path.join(root, "tests", "support", "CMakeLists.txt")
    if os.path.exists(support):
        deps = []
        for args in calls(open(support, encoding="utf-8").read(), "target_link_libraries"):
            if args and args[0] == "tw_testsupport":
                deps += [a for a in args[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
        modules["tw_testsupport"] = Module("tw_testsupport", None, [], deps, [], len(modules))
        tests["support"] = "tw_testsupport"
    for folder in sorted(os.listdir(os.path.join(root, "tests"))):
        cmake = os.path.join(root, "tests", folder, "CMakeLists.txt")
        if folder == "support" or not os.path.exists(cmake):
            continue
        for args in calls(open(cmake, encoding="utf-8").read(), "tw_test"):
            _, parts = split_keywords(args, ("LIBS",))
            name = args[0]
            modules[name] = Module(name, None, [], parts["LIBS"] + ["tw_testsupport"], [], len(modules))
            tests[folder] = name
    return tests


def check_compile_commands(root, modules, owner, commands):
    tests = read_tests(root, modules)
    problems = []
    for entry in json.load(open(commands, encoding="utf-8")):
        path = os.path.relpath(os.path.realpath(entry["file"]), os.path.realpath(root))
        parts = path.split(os.sep)
        if parts[0] == "src":
            module = owner.get(os.path.join(*parts[1:]))
        elif parts[0] == "tests" and len(parts) > 2 and parts[1] in tests:
            module = modules[tests[parts[1]]]
        else:
            continue  # generated or outside the tree
        if module is None:
            continue
        flags = entry.get("command") or " ".join(entry.get("arguments", []))
        libraries = visible_libraries(modules, module.name)
        for pattern, what, providers in LIBRARY_PATHS:
            if pattern.search(flags) and not set(providers.split()) & libraries:
                problems.append("%s: compiled with %s include paths, but %s does not link %s"
                                % (path, what, module.name, " or ".join(providers.split())))
    return problems


def adapter_folder(path):
    """The adapter folder (below platform/) that holds `path`, else None."""
    parts = path.split(os.sep)
    if len(parts) > 2 and parts[0] == PLATFORM:
        return os.path.join(*parts[:-1])
    return None


def may_include_adapters(path, module):
    return module.folder is None or path.split(os.sep)[0] in ADAPTER_USERS


def check(root, commands=None):
    src = os.path.join(root, "src")
    modules = read_modules(src)
    owner = assign_sources(src, modules)
    problems = []

    for module in modules.values():
        for dep in module.deps + module.private:
            if dep in modules and modules[dep].order >= module.order:
                problems.append("src/CMakeLists.txt: %s depends on %s, which is declared below it"
                                % (module.name, dep))

    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
    used = {name: set() for name in modules}
    for path, module in sorted(owner.items()):
        allowed = closure(modules, module.name) | {module.name}
        libraries = visible_libraries(modules, module.name)
        text = open(os.path.join(src, path), encoding="utf-8", errors="replace").read()
        for kind, header in include.findall(text):
            if kind == '"':
                local = os.path.normpath(os.path.join(os.path.dirname(path), header))
                target = owner.get(local) or owner.get(os.path.normpath(header))
                folder = adapter_folder(local if local in owner else os.path.normpath(header))
                if folder and not may_include_adapters(path, module):
                    problems.append('src/%s: includes "%s" of the adapter folder %s/; only %s/ and the '
                                    "executables include adapters, the rest reads the ports"
                                    % (path, header, folder, "/, ".join(ADAPTER_USERS)))
                if target:
                    used[module.name].add(target.name)
                if target and target.name not in allowed:
                    problems.append('src/%s: includes "%s" of %s, which %s does not depend on'
                                    % (path, header, target.name, module.name))
            else:
                for pattern, providers in LIBRARY_HEADERS:
                    if pattern.match(header):
                        used[module.name].update(providers.split())
                    if pattern.match(header) and not set(providers.split()) & libraries:
                        problems.append("src/%s: includes <%s> but %s does not link %s"
                                        % (path, header, module.name, " or ".join(providers.split())))
    checkable = {p for _, providers in LIBRARY_HEADERS for p in providers.split()}
    for module in modules.values():
        for dep in module.deps + module.private:
            if (dep in modules or dep in checkable) and dep not in used[module.name]:
                problems.append("src/CMakeLists.txt: %s declares %s, but none of its files includes it"
                                % (module.name, dep))
    if commands:
        problems += check_compile_commands(root, modules, owner, commands)
    return problems


def main(argv):
    args = argv[1:]
    commands = None
    if "--compile-commands" in args:
        i = args.index("--compile-commands")
        commands = args[i + 1]
        del args[i:i + 2]
    root = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root, commands)
    for problem in problems:
        print(problem)
    if problems:
        print("check-includes: %d dependency problem(s); the allowed directions are the DEPS in src/CMakeLists.txt"
              % len(problems))
        return 1
    print("check-includes: every include follows the module dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
