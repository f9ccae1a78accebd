// The state a test of the command interpreter starts from: small tables, the console, no
// book, a new game on the default clock; and the engine's output for lines of input.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "board/platform.h"
#include "book/book.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "search/search.h"
#include "test_util.h"

class InterpreterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitBoard();
        if (HashEntries != 1024) AllocateHash(1024);
        if (PawnHashEntries != 1024) AllocatePawnHash(1024);
        Protocol = TProtocol::Console;
        MessagePrefix = ""; // "uci" sets one for good
        EditMode = false;
        BookAvailable = false;
        ResetClock();
        NewGame();
        Limits.DepthLimited = false;
    }
    void TearDown() override {
        Protocol = TProtocol::Console;
        MessagePrefix = ""; // a UCI test's prefix would hide later tests' messages
        EditMode = false;
        Limits.DepthLimited = false;
    }
    // The engine's output for these lines, one text.
    static std::string Run(std::initializer_list<const char*> lines) {
        testing::internal::CaptureStdout();
        for (const char* line : lines) InterpretLine(line);
        return testing::internal::GetCapturedStdout();
    }
};
