// The units of loading of the in-memory endgame tables: their files, sizes and loaded copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// clang-format off
enum TTableId : int {
    TableKQK, TableKRK, TableKPK,
    TableKQKQ, TableKRKR, TableKRKN, TableKRKB, TableKQKN, TableKQKB, TableKQKR,
    TableKBNK, TableKBBK,
    TableKPKNAB, TableKPKNCD, TableKPKBAB, TableKPKBCD,
    TableKPKRAB, TableKPKRCD, TableKPKQAB, TableKPKQCD,
    TableKPKP,
    TableCount
};
// clang-format on

struct TTableUnit {
    const char* Name;     // what the probe asks for, and the gate's file name
    bool ThreePiece;      // ".ftw"/".ftb" distance bytes instead of ".bbw"/".bbb" bits
    int FileCount;        // 2, or 4 for a table stored under both names
    const char* Files[4]; // in loading order
    int32_t Bytes;        // size of every file of the unit
};

extern const TTableUnit TableUnits[TableCount];
extern std::vector<uint8_t> TableData[TableCount][4];
extern bool TableLoaded[TableCount];

// Loads one unit if its files are there and all have exactly the expected size. Search
// threads may ask at once: one reads the files while the others wait, and a unit is seen as
// loaded only once its data is whole.
bool LoadTableUnit(int id);
// Held by whoever reads table files or judges them, from any thread.
extern std::mutex TableFileLock;
