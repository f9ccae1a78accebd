#!/usr/bin/env python3
"""Installs the engine somewhere temporary and plays it from an empty, read-only directory.

Usage: check_install.py prefix BUILD_DIR   (cmake --install of BUILD_DIR into a new prefix)
       check_install.py deb PACKAGE.deb    (the package unpacked with dpkg-deb)
       check_install.py windows ARCHIVE.zip, check_install.py aarch64 ARCHIVE.tar.gz
                                           (a cross build's archive unpacked, the engine run
                                           under wine or qemu-aarch64)

Checks that every file is installed, that --version, --help and unknown arguments answer as
they should, and that the installed engine, started where neither its book nor its tables nor a
configuration file are, plays its first move from the book, finds the tables (table hits in a
three-man position) and writes nothing. Run as root, the engine runs as the user nobody, for
whom the directory really is read-only. Wine runs only as the owner of its prefix, so under
it the directory can be written, and the engine must write its configuration file there and
nothing else. Prints "N passed, N failed".
"""
import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

LAYOUTS = {  # programs, data, manual page under the root
    "prefix": ("bin", "share/vexil", "share/man/man6/vexil.6"),
    "deb": ("usr/games", "usr/share/games/vexil", "usr/share/man/man6/vexil.6.gz"),
    # An archive holds one folder, with everything in it.
    "windows": (".", ".", "README.txt"),
    "aarch64": (".", ".", "README.txt"),
}
EMULATORS = {"windows": "wine", "aarch64": "qemu-aarch64"}
TABLE_SUFFIXES = (".ftw", ".ftb", ".FTW", ".FTB", ".bbw", ".bbb", ".dtw", ".dtb")
# Windows has one name for the three spellings of a three-man file.
TABLE_FILES = {"windows": 80}
NOBODY = 65534
EMULATOR = []
SUFFIX = ""

results = []


def check(name, ok, detail=""):
    results.append(ok)
    print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail and not ok else ""))


def install(mode, source, root):
    """The root that the layout's paths start from."""
    if mode == "prefix":
        command = ["cmake", "--install", source, "--prefix", str(root)]
    elif mode == "deb":
        command = ["dpkg-deb", "-x", source, str(root)]
    elif mode == "windows":
        command = ["unzip", "-q", source, "-d", str(root)]
    else:
        command = ["tar", "-xzf", source, "-C", str(root)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    if mode in EMULATORS:
        (folder,) = root.iterdir()
        return folder
    return root


def shown_path(path):
    """A path as the engine names it: under wine a drive letter and backslashes."""
    if EMULATOR[:1] == ["wine"]:
        return "Z:" + str(path).replace("/", "\\")
    return str(path)


def run(engine, arguments=(), stdin="", cwd=None):
    """The engine's exit status, output and errors; as nobody when run as root."""
    as_nobody = os.geteuid() == 0 and EMULATOR[:1] != ["wine"]
    drop = {"user": NOBODY, "group": NOBODY, "extra_groups": []} if as_nobody else {}
    done = subprocess.run([*EMULATOR, str(engine), *arguments], input=stdin, capture_output=True,
                          text=True, cwd=cwd, timeout=120, **drop)
    return done.returncode, done.stdout.splitlines(), done.stderr


def lines_between(lines, first, last_prefix):
    """The lines after the first line equal to `first`, up to the next one starting with
    `last_prefix` (included)."""
    out = []
    started = False
    for line in lines:
        if started:
            out.append(line)
            if line.startswith(last_prefix):
                break
        elif line == first:
            started = True
    return out


def check_files(root, layout, count):
    programs, data, manual = layout
    for program in ("vexil", "vexil-book", "egtbgen"):
        path = root / programs / (program + SUFFIX)
        check(f"{programs}/{program}{SUFFIX} installed",
              path.is_file() and os.access(path, os.X_OK))
    check(f"{data}/book.bk installed", (root / data / "book.bk").is_file())
    tables = [p for p in (root / data).iterdir() if p.suffix in TABLE_SUFFIXES]
    check(f"{count} table files installed", len(tables) == count, str(len(tables)))
    check(f"{manual} installed", (root / manual).is_file())


def check_arguments(engine, package_version):
    status, out, _ = run(engine, ["--version"])
    version = re.fullmatch(r"Vexil (\d+\.\d+\.\d+)", out[0]) if len(out) == 1 else None
    check("--version prints the name and version", status == 0 and version is not None, out)
    if package_version and version:
        check("the package's version is the engine's", version.group(1) == package_version,
              f"{package_version} against {version.group(1)}")
    status, out, _ = run(engine, ["--help"])
    check("--help prints the usage",
          status == 0 and bool(out[:1]) and out[0].startswith("Usage: vexil"))
    status, out, errors = run(engine, ["--bogus"])
    check("an unknown argument is refused with the usage",
          status == 2 and not out and errors.startswith("Usage: vexil"), f"status {status}")


def check_play(engine, book):
    book = shown_path(book)
    work = pathlib.Path(tempfile.mkdtemp(prefix="vexil-empty-"))
    work.chmod(0o555)
    uci = ("uci\nposition startpos\ngo movetime 1000\n"
           "position fen 8/8/8/8/8/3k4/2R5/K7 w - - 0 1\ngo depth 5\n"
           "position fen 8/8/8/8/3Q4/6p1/6k1/1K6 w - - 1 98\ngo depth 5\n"
           "setoption name OwnBook value false\nposition startpos\ngo depth 3\nquit\n")
    status, out, errors = run(engine, stdin=uci, cwd=work)
    check("UCI session ends normally", status == 0, errors)
    check("BookFile shows the installed book",
          f"option name BookFile type string default {book}" in out,
          [l for l in out if "BookFile" in l])
    moves = [i for i, line in enumerate(out) if line.startswith("bestmove")]
    check("four UCI searches answered", len(moves) == 4, out)
    if len(moves) == 4:
        book_move = out[moves[0] - 1] == "uciok"  # nothing searched before the first move
        check("the first move comes from the book", book_move, out[: moves[0] + 1])
        hits = [int(m.group(1)) for line in out[moves[0] : moves[1]]
                if (m := re.search(r" tbhits (\d+)", line))]
        check("a three-man position reports table hits", hits and max(hits) > 0, hits)
        mate = any(" score mate 9 " in line for line in out[moves[1] : moves[2]])
        check("a four-man position has its mate from the distance files", mate,
              out[moves[1] : moves[2] + 1])
        searched = any(l.startswith("info depth") for l in out[moves[2] : moves[3]])
        check("without OwnBook the first move is searched", searched, out[moves[2] :])

    xboard = "xboard\nprotover 2\nnew\nsd 3\ngo\nquit\n"
    status, out, errors = run(engine, stdin=xboard, cwd=work)
    check("xboard session ends normally", status == 0, errors)
    check("feature option BookFile shows the installed book",
          f'feature option="BookFile -file {book}"' in out, out)
    thinking = lines_between(out, "feature done=1", "move ")
    check("the first xboard move comes from the book",
          len(thinking) == 1 and thinking[0].startswith("move "), thinking)

    written = sorted(os.listdir(work))
    if EMULATOR[:1] == ["wine"]:
        config = (work / "vexil.cfg").read_bytes() if written == ["vexil.cfg"] else b""
        check("only vexil.cfg, with the defaults, written in the working directory",
              b"EGTB_path=\\" in config, written)
    else:
        # The engine could write nothing here: it must have played all the same, on the
        # configuration's defaults, and left nothing behind.
        check("nothing written in the read-only working directory", not written, written)
    work.chmod(0o755)
    shutil.rmtree(work)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in LAYOUTS:
        sys.exit(__doc__)
    mode, source = sys.argv[1], os.path.abspath(sys.argv[2])
    layout = LAYOUTS[mode]
    global SUFFIX
    EMULATOR[:] = shlex.split(EMULATORS.get(mode, ""))
    SUFFIX = ".exe" if mode == "windows" else ""
    with tempfile.TemporaryDirectory(prefix="vexil-install-") as temporary:
        root = pathlib.Path(temporary).resolve()
        root.chmod(0o755)  # the engine may run as another user
        root = install(mode, source, root)
        package_version = None
        if mode == "deb":
            package_version = subprocess.run(["dpkg-deb", "-f", source, "Version"], check=True,
                                             capture_output=True, text=True).stdout.strip()
        engine = root / layout[0] / ("vexil" + SUFFIX)
        check_files(root, layout, TABLE_FILES.get(mode, 90))
        check_arguments(engine, package_version)
        check_play(engine, root / layout[1] / "book.bk")
    failed = results.count(False)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
