#!/usr/bin/env python3
"""Shows that check_layers.py fails on each fault that it is there to catch, and passes a tree that
has none. `make check` runs it with the other checks."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).with_name("check_layers.py")

# Every tree has these headers, one in a low layer and one in a high one, and a test fixture.
HEADERS = ["src/morvath/core/names.h", "src/morvath/workspace/workspace.h",
           "tests/catalog/fixture.h"]

# Each case adds one file to the tree: (what it shows, path, text, the fault's words or None), and
# at times more headers.
CASES = [
    ("an include that points down passes", "src/morvath/workspace/open.cpp",
     '#include "morvath/core/names.h"\n', None),
    ("an include within a line of areas passes", "src/morvath/rules/rule.cpp",
     '#include "morvath/networks/network.h"\n', None),
    ("an include that points up fails", "src/morvath/core/lookups.cpp",
     '#include "morvath/workspace/workspace.h"\n', "points up"),
    ("an area in no layer fails", "src/morvath/misc/odd.cpp", "", "is in no layer"),
    ("a dependency's header in its wrapping layer passes", "src/morvath/platform/db/file.cpp",
     "#include <sqlite3.h>\n", None),
    ("a dependency's header elsewhere fails", "src/morvath/core/store.cpp",
     "#include <sqlite3.h>\n", "which wraps it"),
    ("a header named from its root passes", "tests/catalog/items_test.cpp",
     '#include "catalog/fixture.h"\n', None),
    ("a header named through .. fails", "tests/catalog/deeper/items_test.cpp",
     '#include "../fixture.h"\n', "is relative"),
    ("a header named bare beside the source fails", "tests/catalog/lookups_test.cpp",
     '#include "fixture.h"\n', "is relative"),
    ("a bare header of another library passes", "src/morvath/core/scripts.cpp",
     '#include "engine.h"\n', None),
    ("a header that two roots hold fails", "bench/catalog/run.cpp",
     '#include "catalog/fixture.h"\n', "names a header in each", ["bench/catalog/fixture.h"]),
]


def main():
    failures = []
    for what, path, text, fault, *more in CASES:
        with tempfile.TemporaryDirectory() as folder:
            tree = Path(folder)
            for header in [*HEADERS, *(more[0] if more else []), path]:
                (tree / header).parent.mkdir(parents=True, exist_ok=True)
                (tree / header).write_text(text if header == path else "#pragma once\n")
            result = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
            if fault is None and (result.returncode != 0 or result.stderr):
                failures.append(f"{what}: it failed with\n{result.stderr}")
            elif fault is not None and (result.returncode == 0 or fault not in result.stderr):
                failures.append(f"{what}: expected a fault with '{fault}', got code "
                                f"{result.returncode} and\n{result.stderr}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
