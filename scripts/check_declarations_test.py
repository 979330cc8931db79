#!/usr/bin/env python3
"""Shows that check_declarations.py fails on each fault that it is there to catch, and passes a tree
that has none. `make check` runs it with the other checks."""
import subprocess
import sys
import tempfile
from pathlib import Path

CHECK = Path(__file__).with_name("check_declarations.py")

DECLARATIONS = """\
#pragma once
namespace morvath {
struct ITable : IUnknown {
  static constexpr GUID kId = "{11111111-2222-3333-4444-555555555555}"_guid;
};
/// The row was not found.
inline constexpr HRESULT kErrorRowNotFound = AsResult(0x80040952);
}  // namespace morvath
"""

# Each case adds one file to the tree above: (what it shows, path, text, the fault's words or None).
CASES = [
    ("names used by name pass", "core/use.cpp",
     "bool Found(HRESULT code) { return code == kErrorRowNotFound; }\n", None),
    ("an alias passes", "core/alias.h",
     "inline constexpr GUID kTableId = ITable::kId;\n"
     "inline constexpr HRESULT kErrorNoRow = kErrorRowNotFound;\n", None),
    ("a literal in a comment passes", "core/note.cpp",
     "// {11111111-2222-3333-4444-555555555555} and 0x80040952 are as the database sent them.\n",
     None),
    ("a GUID under a second name fails", "core/again.h",
     'inline constexpr GUID kTableAgain = "{11111111-2222-3333-4444-555555555555}"_guid;\n',
     "repeats {11111111-2222-3333-4444-555555555555}"),
    ("a GUID written in lower case is the same GUID", "core/lower.h",
     'inline constexpr GUID kTableLower = "{aaaaaaaa-2222-3333-4444-555555555555}"_guid;\n'
     'inline constexpr GUID kTableUpper = "{AAAAAAAA-2222-3333-4444-555555555555}"_guid;\n',
     "kTableUpper repeats {AAAAAAAA-2222-3333-4444-555555555555}"),
    ("a bare GUID fails", "core/bare.cpp",
     'bool IsTable(const GUID& id) { return id == "{11111111-2222-3333-4444-555555555555}"_guid; }\n',
     "write ITable::kId"),
    ("a GUID with no name at all fails", "core/nameless.cpp",
     'bool IsOther(const GUID& id) { return id == "{99999999-2222-3333-4444-555555555555}"_guid; }\n',
     "has no name"),
    ("an error code under a second name fails", "core/code.h",
     "/// Not found.\ninline constexpr HRESULT kErrorMissingRow = AsResult(0x80040952);\n",
     "repeats 0x80040952"),
    ("a bare error code fails", "core/bare_code.cpp",
     "HRESULT Missing() { return AsResult(0x80040952); }\n", "write kErrorRowNotFound"),
    ("a code with no name at all fails", "core/nameless_code.cpp",
     "HRESULT Odd() { return AsResult(0x80041234); }\n", "has no name"),
    ("an interface declared twice fails", "model/table_again.h",
     "struct ITable : IUnknown {\n};\n", "ITable is already declared"),
    ("an interface that derives without Extends fails", "model/table2.h",
     "struct ITable2 : ITable {\n};\n", "must derive from IUnknown or from Extends<ITable>"),
]


def run(tree):
    result = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
    return result.returncode, result.stderr


def main():
    failures = []
    for what, path, text, fault in CASES:
        with tempfile.TemporaryDirectory() as folder:
            tree = Path(folder) / "src"
            (tree / "model").mkdir(parents=True)
            (tree / "core").mkdir()
            (tree / "model" / "tables.h").write_text(DECLARATIONS)
            (tree / path).write_text(text)
            code, report = run(tree)
            if fault is None and (code != 0 or report):
                failures.append(f"{what}: it failed with\n{report}")
            elif fault is not None and (code == 0 or fault not in report):
                failures.append(f"{what}: expected a fault with '{fault}', got code {code} and\n"
                                f"{report}")
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
