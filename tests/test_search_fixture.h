// The state a search test starts from: the tables and keys, small hash tables allocated once
// per suite, and the endgame tables off (some other test may have switched them on, and they
// would answer for the small positions searched here).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "board/tables.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/search.h"

class SearchFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        InitTables();
        LoadHashKeys();
        AllocateHash(16384);
        AllocatePawnHash(4096);
    }
    void SetUp() override {
        tables = TablesAvailable;
        TablesAvailable = false;
    }
    void TearDown() override { TablesAvailable = tables; }
    // A think of `fen` to `depth` from a fresh state, with or without progress lines; what it
    // prints goes to `output` when given, else nowhere.
    static uint32_t FreshThink(const char* fen, int depth, bool post,
                               std::string* output = nullptr) {
        PrepareFreshSearch(fen, depth);
        PostMode = post;
        testing::internal::CaptureStdout();
        const uint32_t move = Think();
        std::string printed = testing::internal::GetCapturedStdout();
        if (output) *output = std::move(printed);
        return move;
    }
    bool tables = false;
};
