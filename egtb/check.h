// The data the table-file check reads: known values of the table files.
#pragma once

struct TKnownValue {
    const char* File; // e.g. "KRKPAB.bbw"
    int Squares[4];   // the men in the order of the table's name
    int Value;        // the bit of a bitbase, the byte of any other file
};

extern const TKnownValue KnownValues[];
extern const int KnownValueCount;
