#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a layer above its own."""

import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent / "src" / "morvath"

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


if __name__ == "__main__":
    sys.exit("\n".join(complaints()) or None)
