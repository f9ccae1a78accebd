#!/usr/bin/python3
"""One Fischer Random game inside pychess's own game model: the engine in xboard mode (White)
against itself in UCI (Black), set up as pychess's new-game dialog sets up a "Fischer Random"
game (a random start position handed to both engines), 20 s + 1 s. Writes the game as pychess
saves it and prints pychess's ending; the log of pychess stays in HOME.

Usage: pychess-chess960.py ENGINE WORKDIR GAME.pgn   (Debian's python3 under xvfb-run: pychess
needs its GTK bindings)
"""
import asyncio
import hashlib
import logging
import sys

from gi.repository import GLib
from pychess.Players.engineNest import discoverer
from pychess.Savers import pgn
from pychess.Utils.GameModel import GameModel
from pychess.Utils.TimeModel import TimeModel
from pychess.Utils import const
from pychess.Utils.const import BLACK, WHITE, reprResult
from pychess.Variants.fischerandom import FischerandomBoard

SECONDS, INCREMENT, STRENGTH = 20, 1, 20  # 20 is pychess's full strength

engine_path, workdir, out = sys.argv[1:4]
logging.getLogger().setLevel(logging.DEBUG)  # the engines' lines go into pychess's log
md5 = hashlib.md5(open(engine_path, "rb").read()).hexdigest()


def entry(name, protocol):
    return {"name": name, "protocol": protocol, "command": engine_path, "md5": md5,
            "workingDirectory": workdir, "args": []}


async def play():
    ended = asyncio.Event()
    players = [await discoverer.initPlayerEngine(entry(name, protocol), colour, STRENGTH,
                                                 FischerandomBoard, secs=SECONDS, incr=INCREMENT)
               for name, protocol, colour in (("Vexil xboard", "xboard", WHITE),
                                              ("Vexil UCI", "uci", BLACK))]
    game = GameModel(TimeModel(SECONDS, INCREMENT), FischerandomBoard)
    game.setPlayers(players)
    game.connect("game_ended", lambda *_: ended.set())
    for player in game.players:
        player.setOptionInitialBoard(game)
    game.start()
    await asyncio.wait_for(ended.wait(), 900)
    with open(out, "w") as file:
        pgn.save(file, game)
    reason = [name for name in dir(const) if name.startswith(("WON_", "DRAW_", "WHITE_", "BLACK_",
              "ABORTED_", "UNKNOWN_")) and getattr(const, name) == game.reason]
    print(f"pychess: {reprResult[game.status]} ({', '.join(reason)}), {game.ply} plies")
    try:
        game.terminate()
    except TypeError:  # pychess 1.0.3 on Python 3.11 when it cancels its line readers
        pass


def pump(context, loop):
    while context.pending():
        context.iteration(False)
    loop.call_later(0.01, pump, context, loop)


loop = asyncio.SelectorEventLoop()
asyncio.set_event_loop(loop)
pump(GLib.MainContext.default(), loop)
loop.run_until_complete(play())
