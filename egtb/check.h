// The data the table-file check reads: the known wins of the bitbase files.
#pragma once

struct TKnownWin {
    const char* File; // e.g. "KRKPAB.bbw"
    int Squares[4];   // the men in the order of the table's name
};

extern const TKnownWin KnownWins[];
extern const int KnownWinCount;
