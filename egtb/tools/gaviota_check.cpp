// Compares every entry of the three-piece files with an independent source, the Gaviota
// tablebases packaged by Debian: each real position of KQK, KRK and KPK, with either colour
// holding the extra man and either side to move, is indexed as the engine's on-disk probe
// indexes it, and its stored distance must equal Gaviota's distance to mate.
//
// Usage: egtb_gaviota_check TABLE_DIRECTORY GAVIOTA_DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include <gtb-probe.h>

#include "board/tables.h"
#include "egtb/egtb.h"

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened comes back as an empty vector,
// which main takes as missing.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> data;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return data;
    // The int keeps EOF apart from a real byte of 255.
    for (int c; (c = std::fgetc(file)) != EOF;) data.push_back(uint8_t(c));
    std::fclose(file);
    return data;
}

// Equal squares count as adjacent, so one test drops both king placements that have no pair
// number.
bool Adjacent(int a, int b) { return a == b || Distance[a][b] <= 1; }

// Gaviota's verdict as one of our bytes for the side to move; -1 for an illegal position.
int GaviotaByte(int side, const unsigned* white, const unsigned* black,
                const unsigned char* whitePieces, const unsigned char* blackPieces) {
    unsigned info = 0, plies = 0;
    // A failed probe gives -2. No stored byte can equal it and main skips only -1, so the position
    // is counted as a difference.
    if (!tb_probe_hard(side == White ? tb_WHITE_TO_MOVE : tb_BLACK_TO_MOVE, tb_NOSQUARE,
                       tb_NOCASTLE, white, black, whitePieces, blackPieces, &info, &plies))
        return -2;
    if (info == tb_FORBID) return -1;
    if (info == tb_DRAW) return 0;
    // With draws and illegal positions gone, this is true when White mates with White to move or
    // Black mates with Black to move.
    const bool moverWins = (info == tb_WMATE) == (side == White);
    // Plies become moves. The winner mates after an odd number, so 3 plies give 2; the loser is
    // mated after an even number, so 4 plies also give 2. Already mated is 0 plies and needs its
    // own code, 126, because 0 means a draw.
    if (moverWins) return int(plies + 1) / 2;
    return plies == 0 ? 126 : int(plies) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TABLE_DIRECTORY GAVIOTA_DIRECTORY\n", argv[0]);
        return 2;
    }
    InitTables();
    const std::string directory = std::string(argv[1]) + "/";
    const char** paths = tbpaths_add(tbpaths_init(), argv[2]);
    tb_init(0, tb_CP4, paths);
    tbcache_init(32 * 1024 * 1024, 0);

    long long compared = 0, failures = 0;
    for (const char* table : {"KQK", "KRK", "KPK"}) {
        const std::string name = table;
        const int kind = name == "KQK" ? Queen : name == "KRK" ? Rook : Pawn;
        // Slot 0 is read when the side with the extra man is to move, slot 1 when the bare king
        // is, whichever colour holds the man. ProbeThreeMen numbers its files the same way.
        const std::vector<uint8_t> files[2] = {ReadFile(directory + name + ".FTW"),
                                               ReadFile(directory + name + ".FTB")};
        if (files[0].empty() || files[1].empty()) {
            std::printf("%s: files missing\n", table);
            return 1;
        }
        // White and Black must be 0 and 1 here: the loop counts over them, strong ^ 1 gives the
        // other side, and strong itself serves as the flip argument.
        for (int strong = White; strong <= Black; strong++)
            for (int k1 = 0; k1 < 64; k1++)
                for (int k2 = 0; k2 < 64; k2++)
                    for (int man = 0; man < 64; man++) {
                        if (Adjacent(k1, k2) || man == k1 || man == k2) continue;
                        if (kind == Pawn && (man < 8 || man >= 56)) continue;
                        // The king comes first and a piece code of 0 ends the list, as the index
                        // functions expect.
                        const EgtbPieses first = {{{King, k1}, {kind, man}, {0, 0}}};
                        const EgtbPieses second = {{{King, k2}, {0, 0}}};
                        // Only pawns need the colour. A black pawn on e7 with flip set is turned
                        // to d2, slot 18, the same as a white pawn there.
                        const int index = kind == Pawn ? PawnTableIndex(first, second, strong)
                                                       : PieceTableIndex(first, second);
                        // Every position that gets this far should have an index, so a refusal is
                        // a failure, counted once for both sides to move.
                        if (index == NoTableScore) {
                            failures++;
                            continue;
                        }
                        const unsigned strongSquares[3] = {unsigned(k1), unsigned(man),
                                                           tb_NOSQUARE};
                        const unsigned loneSquares[2] = {unsigned(k2), tb_NOSQUARE};
                        // The piece code passes unconverted, since both numberings run from pawn 1
                        // to king 6.
                        const unsigned char strongPieces[3] = {tb_KING, (unsigned char)kind,
                                                               tb_NOPIECE};
                        const unsigned char lonePieces[2] = {tb_KING, tb_NOPIECE};
                        for (int strongToMove = 0; strongToMove < 2; strongToMove++) {
                            const int side = strongToMove ? strong : strong ^ 1;
                            // Gaviota takes its lists by colour, not by strength, so they swap
                            // when Black holds the man.
                            const int expected = strong == White
                                                     ? GaviotaByte(side, strongSquares, loneSquares,
                                                                   strongPieces, lonePieces)
                                                     : GaviotaByte(side, loneSquares, strongSquares,
                                                                   lonePieces, strongPieces);
                            if (expected == -1) continue; // the side not to move is in check
                            const int stored = files[strongToMove ? 0 : 1][size_t(index)];
                            compared++;
                            // The counter rises only on a mismatch, and details stop after ten
                            // failures over all tables.
                            if (stored != expected && failures++ < 10)
                                std::printf("%s %s to move, kings %s %s, man %s: stored %d, "
                                            "Gaviota %d\n",
                                            table, side == White ? "White" : "Black", charArray[k1],
                                            charArray[k2], charArray[man], stored, expected);
                        }
                    }
    }
    tbcache_done();
    tb_done();
    tbpaths_done(paths);
    std::printf("%lld positions compared with Gaviota, %lld differ\n", compared, failures);
    std::printf("%lld passed, %lld failed\n", compared - failures, failures);
    return failures ? 1 : 0;
}
