#!/usr/bin/env python3
"""Feeds a transcript to the engine in a fresh working directory and compares its output.

Usage: run_transcript.py ENGINE INPUT EXPECTED WORKDIR

Each expected line must equal the engine's line, except lines starting with "<regex>", whose
remainder is a regular expression the whole engine line must match (timings, node rates), and
"<regex*>" and "<regex+>", which take as many engine lines in a row as match (none or more, one
or more): the lines of a think whose length depends on time.

Input lines are sent as they come, except these, which pace the conversation as an interface
would (the engine reads its input while it thinks, so a line sent too early may interrupt):
  <wait>REGEX       wait for the next engine line that matches REGEX as a whole
  <wait S>REGEX     the same, and it must come within S seconds of the last line sent
  <sleep>S          wait S seconds
  <bytes N>TEXT     send TEXT repeated to N bytes, without a newline (one endless line)
  <exit S>          the engine must end within S seconds of the last line sent, input still open
  <address-space M> (first line only) the engine runs with at most M megabytes of address
                    space; skipped (exit status 77) in a sanitizer build, which needs far more
  <file NAME>TEXT   (first lines only) a line TEXT of the file NAME in the working directory
  <release-speed>   (first line only) the bounds assume a release build's speed of work that
                    is not the think (a perft before a timed move); skipped in a sanitizer build
At the end of the file the input is closed and the engine must end by itself.

A cross-built engine runs under the command in VEXIL_EMULATOR (wine, qemu-aarch64): its bounds
are those of a sanitizer build, and what a sanitizer build skips is skipped (address-space
limits would hold the emulator too).

With VEXIL_THREADS=N in the environment the engine searches on N threads: "setoption name
Threads value N" follows every "uci" line and "cores N" every "protover" line (neither answers).
"""
import os
import pathlib
import re
import resource
import shlex
import shutil
import subprocess
import sys
import threading
import time

PATIENCE = 120  # seconds for any wait without a bound of its own
EMULATOR = shlex.split(os.environ.get("VEXIL_EMULATOR", ""))
# A sanitizer build searches ten or more times slower, so its bounds are wider; so are those of
# an emulated one, which also takes a while to start.
SLOWNESS = 5 if os.environ.get("VEXIL_SANITIZED") or EMULATOR else 1
THREADS = os.environ.get("VEXIL_THREADS", "")


class Engine:
    def __init__(self, engine, work, megabytes):
        def limit():
            if megabytes:
                size = megabytes << 20
                resource.setrlimit(resource.RLIMIT_AS, (size, size))
        self.process = subprocess.Popen(EMULATOR + [engine], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, cwd=work, preexec_fn=limit)
        self.lines = []
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.seen = 0  # output lines already matched by a wait
        self.sent = time.monotonic()

    def read(self):
        for raw in self.process.stdout:
            with self.changed:
                # Windows ends its lines with CR LF.
                self.lines.append(raw.decode(errors="replace").rstrip("\r\n"))
                self.changed.notify_all()
        with self.changed:
            self.changed.notify_all()

    def send(self, line):
        try:
            self.process.stdin.write(line)
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        self.sent = time.monotonic()

    def wait(self, pattern, bound):
        deadline = self.sent + (bound if bound is not None else PATIENCE)
        with self.changed:
            while True:
                for i in range(self.seen, len(self.lines)):
                    if re.fullmatch(pattern, self.lines[i]):
                        self.seen = i + 1
                        return time.monotonic() - self.sent
                left = deadline - time.monotonic()
                if left <= 0 or (not self.reader.is_alive() and self.process.poll() is not None):
                    return None
                self.changed.wait(min(left, 0.05))

    def ended_within(self, bound):
        try:
            self.process.wait(timeout=max(0.0, self.sent + bound - time.monotonic()))
            return True
        except subprocess.TimeoutExpired:
            return False


def converse(engine, script):
    failures = []
    for number, line in enumerate(script, 1):
        text = line.rstrip(b"\n").decode(errors="replace")
        directive = re.match(r"<(wait|sleep|exit|bytes)(?: ([0-9.]+))?>(.*)$", text)
        if not directive:
            engine.send(line)
            if THREADS and text.strip() == "uci":
                engine.send(f"setoption name Threads value {THREADS}\n".encode())
            elif THREADS and text.startswith("protover"):
                engine.send(f"cores {THREADS}\n".encode())
            continue
        kind, bound, rest = directive.groups()
        if kind == "bytes":
            count = int(bound)
            block = (rest.encode() * ((1 << 16) // max(1, len(rest)) + 1))[: 1 << 16]
            for start in range(0, count, len(block)):
                engine.send(block[: min(len(block), count - start)])
            continue
        bound = float(bound) * SLOWNESS if bound else None
        if kind == "sleep":
            time.sleep(float(rest))
        elif kind == "exit":
            if not engine.ended_within(bound):
                failures.append(f"input line {number}: engine still running after {bound} s")
        else:
            took = engine.wait(rest, bound)
            if took is None:
                what = f"within {bound} s" if bound is not None else "at all"
                failures.append(f"input line {number}: no line matching {rest!r} {what}")
                break
    return failures


def compare(actual, expected):
    failures = []
    a = 0
    for want in expected:
        repeat = re.match(r"<regex([*+])>(.*)$", want)
        if repeat:
            start = a
            while a < len(actual) and re.fullmatch(repeat.group(2), actual[a]):
                a += 1
            if repeat.group(1) == "+" and a == start:
                got = actual[a] if a < len(actual) else "<missing>"
                failures.append(f"line {a + 1}: expected {want!r}, got {got!r}")
            continue
        got = actual[a] if a < len(actual) else "<missing>"
        if want.startswith("<regex>"):
            ok = re.fullmatch(want[len("<regex>"):], got) is not None
        else:
            ok = want == got
        if not ok:
            failures.append(f"line {a + 1}: expected {want!r}, got {got!r}")
        a += 1
    for extra in range(a, len(actual)):
        failures.append(f"line {extra + 1}: expected '<missing>', got {actual[extra]!r}")
    return failures


def main():
    engine_path, input_path, expected_path, workdir = sys.argv[1:5]
    work = pathlib.Path(workdir)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    for data in pathlib.Path(engine_path).parent.glob("*"):
        # Data files the engine reads from its working directory (book, tables) come along.
        if data.suffix.lower() in (".bk", ".ftw", ".ftb", ".bbw", ".bbb"):
            shutil.copy(data, work / data.name)
        elif data.suffix.lower() in (".dtw", ".dtb"):
            # The distance files are large and only ever read: linked, not copied.
            (work / data.name).symlink_to(data.resolve())
    pieces = pathlib.Path(input_path).read_bytes().split(b"\n")
    script = [piece + b"\n" for piece in pieces[:-1]] + ([pieces[-1]] if pieces[-1] else [])
    megabytes = 0
    if script and re.fullmatch(rb"<release-speed>\n?", script[0]):
        if os.environ.get("VEXIL_SANITIZED") or EMULATOR:
            print("skipped: the bounds hold at a release build's speed")
            sys.exit(77)
        script = script[1:]
    first = re.fullmatch(rb"<address-space (\d+)>\n?", script[0]) if script else None
    if first:
        if os.environ.get("VEXIL_SANITIZED"):
            print("skipped: an address-space limit leaves no room for the sanitizers")
            sys.exit(77)
        if EMULATOR:
            print("skipped: an address-space limit would hold the emulator as well")
            sys.exit(77)
        megabytes = int(first.group(1))
        script = script[1:]
    while script and script[0].startswith(b"<file "):
        name, text = re.fullmatch(rb"<file ([^>/]+)>(.*)\n?", script[0]).groups()
        with open(work / name.decode(), "ab") as made:
            made.write(text + b"\n")
        script = script[1:]
    engine = Engine(str(pathlib.Path(engine_path).resolve()), work, megabytes)
    failures = converse(engine, script)
    try:
        engine.process.stdin.close()
    except BrokenPipeError:
        pass
    try:
        engine.process.wait(timeout=PATIENCE)
    except subprocess.TimeoutExpired:
        engine.process.kill()
        failures.append("the engine did not end after its input was closed")
    engine.reader.join(timeout=10)
    actual = engine.lines
    expected = pathlib.Path(expected_path).read_text().splitlines()
    if engine.process.returncode != 0:
        failures.append(f"exit status {engine.process.returncode}")
    failures += compare(actual, expected)
    if failures:
        print("\n".join(failures[:20]))
        print("--- engine output ---")
        print("\n".join(actual))
        sys.exit(1)


if __name__ == "__main__":
    main()
