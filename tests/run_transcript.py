#!/usr/bin/env python3
"""Feeds a transcript to the engine in a fresh working directory and compares its output.

Usage: run_transcript.py ENGINE INPUT EXPECTED WORKDIR

Each expected line must equal the engine's line, except lines starting with "<regex>", whose
remainder is a regular expression the whole engine line must match (timings, node rates).
"""
import pathlib
import re
import shutil
import subprocess
import sys


def main():
    engine, input_path, expected_path, workdir = sys.argv[1:5]
    work = pathlib.Path(workdir)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    for data in pathlib.Path(engine).parent.glob("*"):
        # Data files the engine reads from its working directory (book, tables) come along.
        if data.suffix.lower() in (".bk", ".ftw", ".ftb", ".bbw", ".bbb"):
            shutil.copy(data, work / data.name)
        elif data.suffix.lower() in (".dtw", ".dtb"):
            # The distance files are large and only ever read: linked, not copied.
            (work / data.name).symlink_to(data.resolve())
    with open(input_path, "rb") as stdin:
        run = subprocess.run([engine], stdin=stdin, capture_output=True, cwd=work, timeout=300)
    actual = run.stdout.decode(errors="replace").splitlines()
    expected = pathlib.Path(expected_path).read_text().splitlines()
    failures = []
    if run.returncode != 0:
        failures.append(f"exit status {run.returncode}")
    for i in range(max(len(actual), len(expected))):
        want = expected[i] if i < len(expected) else "<missing>"
        got = actual[i] if i < len(actual) else "<missing>"
        if want.startswith("<regex>"):
            ok = re.fullmatch(want[len("<regex>"):], got) is not None
        else:
            ok = want == got
        if not ok:
            failures.append(f"line {i + 1}: expected {want!r}, got {got!r}")
    if failures:
        print("\n".join(failures[:20]))
        print("--- engine output ---")
        print("\n".join(actual))
        sys.exit(1)


if __name__ == "__main__":
    main()
