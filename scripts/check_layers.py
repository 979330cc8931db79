#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own, or when a source of
the tree names one of its headers by a path relative to its own folder rather than from a root."""

import re
import sys
from pathlib import Path

TREE = Path(__file__).resolve().parent.parent
ROOT = TREE / "src" / "morvath"
# The folders that the build puts on the include path.
INCLUDE_ROOTS = [TREE / name for name in ("src", "tests", "bench", "examples")]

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
QUOTED_INCLUDE = re.compile(r'^#include "([^"]+)"', re.MULTILINE)


def complaints():
    for path in sorted([*ROOT.rglob("*.h"), *ROOT.rglob("*.cpp")]):
        name = path.relative_to(ROOT)
        area = name.parts[0]
        if area not in HEIGHT:
            yield f"{name}: {area}/ is in no layer"
            continue
        for include in INCLUDE.finditer(path.read_text()):
            if HEIGHT.get(include[1], 0) > HEIGHT[area]:
                yield f"{name}: {include[0]} points up; move what is needed down"



def relative_includes():
    """A header found only beside the source, or through "..", moves with it and hides its area."""
    for root in INCLUDE_ROOTS:
        for path in sorted([*root.rglob("*.h"), *root.rglob("*.cpp")]):
            for include in QUOTED_INCLUDE.finditer(path.read_text()):
                header = include[1]
                from_a_root = any((other / header).is_file() for other in INCLUDE_ROOTS)
                beside = (path.parent / header).is_file()
                if header.startswith(".") or (beside and not from_a_root):
                    name = path.relative_to(TREE)
                    yield f"{name}: {include[0]} is relative; name it by its path from src/, tests/, bench/ or examples/"


if __name__ == "__main__":
    sys.exit("\n".join([*complaints(), *relative_includes()]) or None)
