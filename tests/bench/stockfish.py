"""Debian's stockfish, the oracle and the yardstick of the perft scripts: where it is, installed
with apt-get when it is missing and the script runs as root; None when it cannot be had."""
import os
import shutil
import subprocess

DEBIAN_PATH = "/usr/games/stockfish"


def find_stockfish():
    for path in (shutil.which("stockfish"), DEBIAN_PATH):
        if path and os.path.exists(path):
            return path
    if os.geteuid() == 0 and shutil.which("apt-get"):
        subprocess.run(["apt-get", "install", "-y", "-qq", "stockfish"], capture_output=True)
        if os.path.exists(DEBIAN_PATH):
            return DEBIAN_PATH
    return None
