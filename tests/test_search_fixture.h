// The state a search test starts from: the tables and keys, small hash tables allocated once
// per suite, and the endgame tables off (some other test may have switched them on, and they
// would answer for the small positions searched here).
#pragma once

#include <gtest/gtest.h>

#include "board/tables.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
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
    bool tables = false;
};
