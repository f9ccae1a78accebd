#!/usr/bin/env python3
"""Runs "vexil bench" in an empty directory and compares its node count with the committed one.

Usage: check-signature.py ENGINE SIGNATURE_FILE WORKDIR

The count is the search's signature: a change meant to leave the search alone must keep it, and
one that moves it updates the file and says "Bench: N" in its commit message. The run must also
leave the directory as empty as it found it. A cross-built engine runs under the command in
VEXIL_EMULATOR (wine, qemu-aarch64).
"""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys


def main():
    engine, signature_path, workdir = sys.argv[1:4]
    engine = str(pathlib.Path(engine).resolve())
    expected = pathlib.Path(signature_path).read_text().strip()
    work = pathlib.Path(workdir)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    emulator = shlex.split(os.environ.get("VEXIL_EMULATOR", ""))
    run = subprocess.run(emulator + [engine, "bench"], stdin=subprocess.DEVNULL,
                         capture_output=True, cwd=work, timeout=1800, text=True)
    found = re.findall(r"^Nodes searched: (\d+)$", run.stdout, re.MULTILINE)
    problems = []
    if run.returncode != 0:
        problems.append(f"exit status {run.returncode}")
    if found != [expected]:
        problems.append(f"Nodes searched: expected {expected}, got {', '.join(found) or 'none'}")
    written = sorted(p.name for p in work.iterdir())
    if written:
        problems.append(f"bench wrote into its working directory: {' '.join(written)}")
    if problems:
        print("\n".join(problems))
        print("--- engine output ---")
        print(run.stdout, run.stderr, sep="")
        sys.exit(1)
    print(f"Nodes searched: {expected}")


if __name__ == "__main__":
    main()
