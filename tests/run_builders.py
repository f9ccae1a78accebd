#!/usr/bin/env python3
"""The data builders under faults: vexil-book and egtbgen must never leave a partial file in
place of a good one, never report a file as written that is not, and refuse what they cannot
do before doing any work.

Usage: run_builders.py VEXIL_BOOK EGTBGEN BOOK_SOURCE WORKDIR
"""
import os
import pathlib
import resource
import shutil
import subprocess
import sys

failures = []
checks = 0


def check(condition, what):
    global checks
    checks += 1
    if not condition:
        failures.append(what)


def run(command, cwd, file_limit=None, megabytes=None):
    def limit():
        if file_limit:
            # A full disk, as far as the writer can tell: writes past the limit fail with EFBIG.
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
        if megabytes:
            resource.setrlimit(resource.RLIMIT_AS, (megabytes << 20, megabytes << 20))

    return subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=120,
                          preexec_fn=limit if file_limit or megabytes else None)


def fresh(work, name):
    place = work / name
    shutil.rmtree(place, ignore_errors=True)
    place.mkdir(parents=True)
    return place


def main():
    book_tool, egtbgen, source = (str(pathlib.Path(p).resolve()) for p in sys.argv[1:4])
    workdir = sys.argv[4]
    work = pathlib.Path(workdir)

    # vexil-book replacing a book on a disk that fills up.
    place = fresh(work, "full-disk")
    old = bytes(range(256)) * 8
    (place / "book.bk").write_bytes(old)
    result = run([book_tool, "--quiet", "-o", "book.bk", source], place, file_limit=100000)
    check(result.returncode == 1, f"full disk: exit status {result.returncode}")
    check("cannot write book.bk: File too large" in result.stderr, f"full disk: {result.stderr!r}")
    check("lines written" not in result.stdout, f"full disk: stdout {result.stdout!r}")
    check((place / "book.bk").read_bytes() == old, "full disk: the old book was changed")
    check(sorted(p.name for p in place.iterdir()) == ["book.bk"], "full disk: files left behind")

    # vexil-book asked for a book larger than the engine reads.
    place = fresh(work, "too-large")
    (place / "book.bk").write_bytes(old)
    lines = ["e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 O-O Be7", "e4 e5 Nf3 Nc6 Bc4 Bc5 c3 Nf6 d3 d6",
             "e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6", "d4 d5 c4 e6 Nc3 Nf6 Bg5 Be7 e3 O-O"]
    (place / "lines.txt").write_text("".join(f"1000000: {line}\n" for line in lines))
    result = run([book_tool, "--quiet", "-o", "book.bk", "lines.txt"], place)
    check(result.returncode == 1, f"too large: exit status {result.returncode}")
    check("more than the engine reads" in result.stderr, f"too large: {result.stderr!r}")
    check((place / "book.bk").read_bytes() == old, "too large: the old book was changed")

    # Both builders out of memory (they used to abort on std::bad_alloc): one line, status 1,
    # the old book kept. A sanitizer needs far more address space than any limit here.
    if not os.environ.get("VEXIL_SANITIZED"):
        place = fresh(work, "no-memory")
        (place / "book.bk").write_bytes(old)
        result = run([book_tool, "--quiet", "-o", "book.bk", source], place, megabytes=16)
        check(result.returncode == 1 and result.stderr == "vexil-book: out of memory\n",
              f"vexil-book out of memory: {result.returncode} {result.stderr!r}")
        check((place / "book.bk").read_bytes() == old, "out of memory: the old book was changed")
        result = run([egtbgen, "-j", "1", "."], place, megabytes=30)
        check(result.returncode == 1 and result.stderr.endswith("egtbgen: out of memory\n"),
              f"egtbgen out of memory: {result.returncode} {result.stderr!r}")

    # egtbgen: usage, unknown options and an unusable directory, all before any solving.
    place = fresh(work, "egtbgen")
    result = run([egtbgen, "--help"], place)
    check(result.returncode == 0 and result.stdout.startswith("Usage: egtbgen"),
          f"--help: {result.returncode} {result.stdout!r}")
    for arguments in (["--bogus"], ["-j"], ["-j", "0"], ["one", "two"]):
        result = run([egtbgen] + arguments, place)
        check(result.returncode == 2 and "Usage: egtbgen" in result.stderr,
              f"{arguments}: {result.returncode} {result.stderr!r}")
    (place / "plain-file").write_text("")
    for directory in ("/proc/nope", "plain-file"):
        result = run([egtbgen, "-j", "1", directory], place)
        check(result.returncode == 1 and f"cannot write into {directory}" in result.stderr,
              f"{directory}: {result.returncode} {result.stderr!r}")
        check("Generating" not in result.stdout, f"{directory}: solved before the check")
    check(sorted(p.name for p in place.iterdir()) == ["plain-file"],
          f"egtbgen left {sorted(p.name for p in place.iterdir())}")

    for failure in failures:
        print(failure)
    print(f"{checks - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
