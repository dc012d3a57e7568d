#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not see.

The program is built in layers, each a static library linked one way only:
    mivo_data <- mivo_widgets <- the areas <- mivo_shell
A folder may include its own headers and those of the folders listed for it below.
Headers are found by their file name; a name found in the includer's own folder or in one
it may see is fine (the connector and the data layer each have a session.h); generated headers (ui_*.h, *.moc, versao.h) and system headers are not checked.

    checklayers.py [ROOT]      check the tree at ROOT (default: this checkout)
    checklayers.py --self-test show that a forbidden include is caught
"""
import os
import re
import shutil
import sys
import tempfile

# What each folder may include besides itself. Keep in step with CONTRIBUTING.md and the
# target_link_libraries of each CMakeLists.txt.
ALLOWED = {
    "common": set(),
    "connector": {"common"},
    "data": {"common"},
    "widgets": {"data"},
    "images": {"data", "widgets"},
    "registers": {"data", "widgets"},
    "orders": {"data", "widgets", "statements"},
    "catalog": {"data", "widgets", "images"},
    "statements": {"data", "widgets"},
    "app": {"data", "widgets", "images", "registers", "orders", "catalog", "statements"},
}
SOURCE = re.compile(r"\.(h|hpp|cpp)$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
GENERATED = re.compile(r"^(ui_.*\.h|.*\.moc|versao\.h)$")


def sources(root):
    for folder in ALLOWED:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in files:
                if SOURCE.search(name):
                    yield folder, os.path.join(dirpath, name)


def check(root):
    owners = {}  # header name -> folders holding one
    for folder, path in sources(root):
        if path.endswith((".h", ".hpp")):
            owners.setdefault(os.path.basename(path), set()).add(folder)
    problems = []
    for folder, path in sources(root):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            name = os.path.basename(header)
            if GENERATED.match(name):
                continue
            found = owners.get(name)
            visible = ALLOWED[folder] | {folder}
            if not found or found & visible:
                continue
            target = ", ".join(sorted(found))
            rel = os.path.relpath(path, root)
            problems.append(f"{rel}: includes {header} of {target}/ ({folder}/ may include "
                            f"{', '.join(sorted(ALLOWED[folder] | {folder}))})")
    return problems


def self_test(root):
    with tempfile.TemporaryDirectory() as tmp:
        for folder in ALLOWED:
            src = os.path.join(root, folder)
            if os.path.isdir(src):
                shutil.copytree(src, os.path.join(tmp, folder),
                                ignore=shutil.ignore_patterns("*.ui", "*.svg", "*.wav", "*.jpg"))
        if check(tmp):
            print("self-test: the clean copy already fails")
            return 1
        with open(os.path.join(tmp, "data", "session.cpp"), "a") as f:
            f.write('\n#include "untPrincipal.h"\n')
        found = check(tmp)
        if not found:
            print("self-test: an include of the shell from the data layer went unnoticed")
            return 1
        print("self-test: caught", found[0])
        return 0


def main():
    args = sys.argv[1:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if args and args[0] == "--self-test":
        return self_test(root)
    if args:
        root = args[0]
    problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) against the layers (see CONTRIBUTING.md)")
        return 1
    print("layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
