#!/usr/bin/env python3
"""Reads every test, fuzz target and test helper with clang, syntax only, so that the fuzz build,
which clang compiles without precompiled headers, can't go stale while the everyday build uses GCC.
Each file is read with the flags of the GCC build but without its precompiled headers, so a file
that leans on them for an include fails here. Only errors fail the pass; warnings are left to the
everyday build.

Usage: clang_syntax.py BUILD_DIR [JOBS [FILE...]]   (BUILD_DIR holds compile_commands.json; the
files, when given, are the only ones read)
"""

import json
import os
import shlex
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The folder whose sources are read; the library itself is compiled by clang in the fuzz build.
AREA = ROOT / "tests"
# Newest first; the fuzz build's own compiler leads.
COMPILERS = ["clang++-19", "clang++-18", "clang++-17", "clang++-16", "clang++-15", "clang++-14",
             "clang++"]
# Options of the GCC build that mean nothing to a syntax pass, with whether each takes a value.
DROPPED = {"-o": True, "-c": False, "-MD": False, "-MT": True, "-MF": True, "-Werror": False,
           "-Winvalid-pch": False}
ADDED = ["-fsyntax-only", "-Wno-overloaded-virtual"]


def Compiler():
    for name in COMPILERS:
        found = shutil.which(name)
        if found:
            return found
    sys.exit("clang_syntax.py: no clang++ found; scripts/install_packages.sh clang installs one")


def SyntaxCommand(compiler, entry):
    """The clang command that reads the entry's file with its flags, or None for another area."""
    source = Path(entry["directory"], entry["file"]).resolve()
    if AREA not in source.parents:
        return None
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = [compiler]
    rest = iter(words[1:])
    for word in rest:
        if word in DROPPED:
            if DROPPED[word]:
                next(rest, None)
        elif word == "-include":
            header = next(rest, "")
            if not header.endswith("cmake_pch.hxx"):
                kept += [word, header]
        elif Path(word).name == source.name:
            continue
        else:
            kept.append(word)
    return source, entry["directory"], kept + ADDED + [str(source)]


def Read(job):
    source, directory, command = job
    done = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    return source, done.returncode, done.stderr


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1])
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count()
    only = {Path(name).resolve() for name in sys.argv[3:]}
    compiler = Compiler()
    entries = json.loads((build / "compile_commands.json").read_text())
    work = {}
    for entry in entries:
        job = SyntaxCommand(compiler, entry)
        if job and (not only or job[0] in only):
            work.setdefault(job[0], job)  # a file built by two targets is read once

    start = time.monotonic()
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        failed = [(source, errors) for source, code, errors in pool.map(Read, work.values())
                  if code != 0]
    for source, errors in sorted(failed):
        print(errors, end="", file=sys.stderr)
    print(f"{Path(compiler).name} read {len(work)} files in {time.monotonic() - start:.0f} s; "
          f"{len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
