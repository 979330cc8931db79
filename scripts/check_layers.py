#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own or a dependency's header
outside the area that wraps it, or when a source of the tree names one of its headers by a path
relative to its own folder rather than from a root.

Usage: check_layers.py [TREE]   (the project's root by default)
"""

import re
import sys
from pathlib import Path

# The folders that the build puts on the include path.
INCLUDE_ROOTS = ("src", "tests", "bench", "examples")

# Lowest first. The areas on one line may include one another.
LAYERS = [
    ["platform"],
    ["model"],
    ["core"],
    ["sql", "formats"],
    ["catalog"],
    ["serialize"],
    ["quality", "linearref", "rules", "networks", "replication"],
    ["inmemory", "workspace", "datasets", "objectclass"],
    ["components"],
    ["storage"],
]
HEIGHT = {area: height for height, areas in enumerate(LAYERS) for area in areas}
INCLUDE = re.compile(r'^#include "morvath/(\w+)/[^"]*"', re.MULTILINE)

# Each dependency is included by the one area that wraps it.
WRAPPED = {"sqlite3.h": "platform"}
SYSTEM_INCLUDE = re.compile(r"^#include <([^>]+)>", re.MULTILINE)
QUOTED_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def sources(folder):
    return sorted([*folder.rglob("*.h"), *folder.rglob("*.cpp")])


def complaints(tree):
    root = tree / "src" / "morvath"
    for path in sources(root):
        name = path.relative_to(root)
        area = name.parts[0]
        if area not in HEIGHT:
            yield f"{name}: {area}/ is in no layer"
            continue
        text = path.read_text()
        for include in INCLUDE.finditer(text):
            if HEIGHT.get(include[1], 0) > HEIGHT[area]:
                yield f"{name}: {include[0]} points up; move what is needed down"
        for include in SYSTEM_INCLUDE.finditer(text):
            wrapper = WRAPPED.get(include[1])
            if wrapper and wrapper != area:
                yield f"{name}: {include[0]} belongs in {wrapper}/, which wraps it"



def relative_includes(tree):
    """A header found only beside the source, or through "..", moves with it and hides its area; one
    found under two roots is whichever the compiler happens to look in first."""
    roots = [tree / name for name in INCLUDE_ROOTS]
    for path in (path for root in roots for path in sources(root)):
        for include in QUOTED_INCLUDE.finditer(path.read_text()):
            header = include[1]
            found = [root for root in roots if (root / header).is_file()]
            beside = (path.parent / header).is_file()
            if header.startswith(".") or (beside and not found):
                yield (f"{path.relative_to(tree)}: {include[0]} is relative; name it by its path "
                       "from src/, tests/, bench/ or examples/")
            elif len(found) > 1:
                yield (f"{path.relative_to(tree)}: {include[0]} names a header in each of "
                       + " and ".join(f"{root.name}/" for root in found) + "; rename one")


if __name__ == "__main__":
    TREE = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    sys.exit("\n".join([*complaints(TREE), *relative_includes(TREE)]) or None)
