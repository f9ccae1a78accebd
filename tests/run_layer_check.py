#!/usr/bin/env python3
"""The layer check against a small tree: the tree as it should be passes, and each planted
violation, alone in an otherwise sound tree, fails and is named by file and line.

Usage: run_layer_check.py CHECK_LAYERS_SCRIPT WORKDIR
"""
import pathlib
import shutil
import subprocess
import sys

# A sound tree: every allowed kind of include once.
SOUND = {
    "board/position.h": "#pragma once\n#include <cstdint>\n#include <sys/mman.h>\n",
    "board/position.cpp": '#include "board/position.h"\n#include "position.h"\n',
    "movegen/movegen.h": '#include "board/position.h"\n',
    "egtb/egtb.h": '#include "board/position.h"\n',
    "egtb/generator/generator.h": '#include "egtb/egtb.h"\n',
    "egtb/generator/main.cpp": '#include "generator.h"\n#include "../egtb.h"\n#include <gtb-probe.h>\n',
    "eval/eval.h": '#include "movegen/movegen.h"\n#include "egtb/egtb.h"\n',
    "search/search.h": '#include "eval/eval.h"\n#include <board/position.h>\n',
    "book/book.h": '#include "movegen/movegen.h"\n',
    "frontend/frontend.h": '#include "search/search.h"\n#include "book/book.h"\n',
    "tests/test_util.h": '#include "frontend/frontend.h"\n#include <gtest/gtest.h>\n',
    "tests/fuzz/fuzz.cpp": '#include "../test_util.h"\n',
    # Build trees and data are no sources of the layers.
    "build/generated.cpp": '#include "frontend/frontend.h"\n',
    "book/book-lines.txt": '#include "frontend/frontend.h"\n',
}

# (file, text, what the report must name): one violation of each kind.
PLANTED = [
    ("board/bad.h", "#include <search/search.h>\n", "board/bad.h:1"),
    ("movegen/bad.cpp", '#include "../frontend/frontend.h"\n', "movegen/bad.cpp:1"),
    ("egtb/bad.cpp", '#include "board/position.h"\n#include "eval/eval.h"\n', "egtb/bad.cpp:2"),
    ("egtb/generator/bad.cpp", '#include "../../eval/eval.h"\n', "egtb/generator/bad.cpp:1"),
    ("eval/bad.cc", '#include "search/search.h"\n', "eval/bad.cc:1"),
    ("book/bad.hpp", '#include "search/search.h"\n', "book/bad.hpp:1"),
    ("search/Bad.CPP", '  #  include "frontend/frontend.h"\n', "search/Bad.CPP:1"),
    ("search/bad.inl", '#include "tests/test_util.h"\n', "search/bad.inl:1"),
    ("board/bad.cpp", '#include "nowhere.h"\n', "board/bad.cpp:1"),
    ("board/bad2.cpp", "#include VEXIL_HEADER\n", "board/bad2.cpp:1"),
    ("board/bad3.cpp", '#include "../../outside.h"\n', "board/bad3.cpp:1"),
    ("nnue/net.cpp", '#include "board/position.h"\n', "nnue/"),
]


def make_tree(place, extra=None):
    shutil.rmtree(place, ignore_errors=True)
    files = dict(SOUND)
    if extra:
        files[extra[0]] = extra[1]
    for name, text in files.items():
        path = place / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    # A header one level above the tree, which a relative include could reach.
    (place.parent / "outside.h").write_text("")


def main():
    script, work = sys.argv[1], pathlib.Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    failures = []

    def run(tree):
        return subprocess.run(["bash", script, str(tree)], capture_output=True, text=True,
                              timeout=60)

    tree = work / "tree"
    make_tree(tree)
    result = run(tree)
    if result.returncode != 0 or "every include points down" not in result.stdout:
        failures.append(f"the sound tree fails:\n{result.stdout}{result.stderr}")

    for name, text, named in PLANTED:
        make_tree(tree, (name, text))
        result = run(tree)
        lines = result.stdout.splitlines()
        if result.returncode == 0 or len(lines) != 1 or not lines[0].startswith(named):
            failures.append(f"{name} ({text.strip()}): exit {result.returncode}, "
                            f"output:\n{result.stdout}{result.stderr}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(PLANTED) + 1 - len(failures)} of {len(PLANTED) + 1} trees judged right")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
