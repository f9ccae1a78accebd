// The materials the generator solves, their entry indices and the lookup of any position of at
// most four men in the solved tables.
#include <algorithm>
#include <cstdio>

#include "board/tables.h"
#include "egtb/egtb.h"
#include "egtb/generator/generator.h"

// DefineMaterials must fill this before workers start: FindMaterial hands out pointers to its
// elements and MaterialByKey stores positions in it, so adding or reordering entries later would
// invalidate both.
std::vector<TGenMaterial> Materials;

namespace {

int Symmetry[8][64];
int KingPairSquares[3613][2]; // pair number -> (first king, second king)
// Decodes the leading digit of a pawnless index, so its order has to match TriangleIndex, which
// EncodePawnless uses. A mismatch makes the round trip in DecodePosition reject entries.
constexpr int TriangleSquares[10] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};

// Which material holds a signature, and whether its colours must be exchanged first.
struct TMaterialKey {
    int Material = -1;
    bool Swap = false;
};
// Indexed by KeyOf: two base-8 digits per colour give 64 x 64 keys. A Material of -1 marks a
// signature that no table covers.
TMaterialKey MaterialByKey[4096];

// Men other than the kings of one colour, packed: larger kind in the high digit.
int SideCode(int a, int b) { return a >= b ? a * 8 + b : b * 8 + a; }

int KeyOf(const TGenPos& pos) {
    int kinds[2][2] = {{0, 0}, {0, 0}}, counts[2] = {0, 0};
    for (int i = 2; i < pos.Count; i++) {
        const int c = pos.Man[i].Colour;
        if (counts[c] < 2) kinds[c][counts[c]++] = pos.Man[i].Kind;
    }
    return SideCode(kinds[0][0], kinds[0][1]) * 64 + SideCode(kinds[1][0], kinds[1][1]);
}

// Each K in the name starts the next colour. "KQKR" makes the kings men 0 and 1, the queen man 2
// for White and the rook man 3 for Black. Pawn materials name the pawn first because EncodePawn
// takes man 2 as the White pawn.
void AddMaterial(const char* name, TGenShape shape, bool distanceToMate) {
    TGenMaterial m{};
    m.Name = name;
    m.Men = 0;
    int colour = -1;
    int others = 2;
    for (const char* c = name; *c; c++) {
        const int kind = KindFromLetter(*c);
        if (kind == King) {
            colour++;
            m.Kind[colour] = King;
            m.Colour[colour] = colour;
        } else {
            m.Kind[others] = kind;
            m.Colour[others++] = colour;
        }
        m.Men++;
    }
    m.Shape = shape;
    m.DistanceToMate = distanceToMate;
    switch (shape) {
    case ShapePawnless: m.Size = m.Men == 3 ? 10 * 64 * 64 : 10 * 64 * 64 * 64; break;
    case ShapeOnePawn3: m.Size = 24 * 3612; break;
    case ShapeOnePawn4: m.Size = 24 * 3612 * 64; break;
    // Minor-piece draws have no entries, since ResultOf answers them before it would look up an
    // index.
    default: m.Size = 0;
    }
    Materials.push_back(m);
}

// The men of `pos` in the material's order (kings, then men 2 and 3 by kind and colour).
bool Arrange(const TGenMaterial& m, const TGenPos& pos, TGenPos& ordered) {
    ordered.Count = pos.Count;
    ordered.Man[0] = pos.Man[0];
    ordered.Man[1] = pos.Man[1];
    bool used[4] = {true, true, false, false};
    for (int i = 2; i < m.Men; i++) {
        int found = -1;
        for (int j = 2; j < pos.Count && found < 0; j++)
            if (!used[j] && pos.Man[j].Kind == m.Kind[i] && pos.Man[j].Colour == m.Colour[i])
                found = j;
        if (found < 0) return false;
        used[found] = true;
        ordered.Man[i] = pos.Man[found];
    }
    return true;
}

// The index is a base-64 number led by the triangle digit of the first king, then the squares of
// the other men in order. Overlapping men or adjacent kings still get an index; DecodePosition is
// what rejects them.
int64_t EncodePawnless(const TGenMaterial& m, const TGenPos& pos) {
    const int n = m.Men;
    const int symmetry = KingSymmetry(pos.Man[0].Square);
    int squares[2][4];
    for (int i = 0; i < n; i++) squares[0][i] = Symmetry[symmetry][pos.Man[i].Square];
    const int k1 = squares[0][0];
    // A first king on the diagonal leaves the reflection in it free: take the smaller entry.
    const int candidates = (k1 & 7) == (k1 >> 3) ? 2 : 1;
    for (int i = 0; i < n; i++) squares[1][i] = Symmetry[1][squares[0][i]];
    const bool pair = n == 4 && m.Kind[2] == m.Kind[3] && m.Colour[2] == m.Colour[3];
    int64_t best = -1;
    for (int c = 0; c < candidates; c++) {
        int* s = squares[c];
        // Swapping identical men must not change the index. The sort comes after the
        // transformation, which can reverse their order.
        if (pair && s[2] > s[3]) std::swap(s[2], s[3]);
        int64_t index = TriangleIndex[k1];
        for (int i = 1; i < n; i++) index = index * 64 + s[i];
        if (best < 0 || index < best) best = index;
    }
    return best;
}

// All men are mirrored together when the pawn stands on files e to h, so slots cover files a to d
// only. King-pair numbers start at 1, hence the - 1. Man 3's square is the lowest digit, and
// Slices in solve.cpp builds its entry lists on that layout.
int64_t EncodePawn(const TGenMaterial& m, const TGenPos& pos) {
    const int mirror = (pos.Man[2].Square & 7) >= 4 ? 7 : 0;
    const int slot = PawnSlot(Symmetry[mirror][pos.Man[2].Square]);
    const int pairIndex =
        KingPairIndex[Symmetry[mirror][pos.Man[0].Square]][Symmetry[mirror][pos.Man[1].Square]];
    if (slot < 0 || pairIndex == NoIndex) return -1;
    if (m.Shape == ShapeOnePawn3) return int64_t(slot) * 3612 + pairIndex - 1;
    return (int64_t(slot) * 3612 + pairIndex - 1) * 64 + Symmetry[mirror][pos.Man[3].Square];
}

} // namespace

// Needs KingPairIndex from InitTables, and has to run before any encoding, decoding or lookup,
// which read the arrays filled here.
void DefineMaterials() {
    for (int code = 0; code < 8; code++)
        for (int s = 0; s < 64; s++) Symmetry[code][s] = TransformSquare(s, code);
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++)
            if (KingPairIndex[a][b] != NoIndex) {
                KingPairSquares[KingPairIndex[a][b]][0] = a;
                KingPairSquares[KingPairIndex[a][b]][1] = b;
            }

    Materials.clear();
    Materials.reserve(32);
    AddMaterial("KBK", ShapeMinorDraw, false);
    AddMaterial("KNK", ShapeMinorDraw, false);
    AddMaterial("KQK", ShapePawnless, true);
    AddMaterial("KRK", ShapePawnless, true);
    AddMaterial("KPK", ShapeOnePawn3, true);
    for (const char* name : {"KQKQ", "KQKR", "KQKB", "KQKN", "KRKR", "KRKB", "KRKN", "KBKB", "KBKN",
                             "KNKN", "KBBK", "KBNK"})
        AddMaterial(name, ShapePawnless, false);
    for (const char* name : {"KPKQ", "KPKR", "KPKB", "KPKN", "KPKP"})
        AddMaterial(name, ShapeOnePawn4, false);

    for (TMaterialKey& key : MaterialByKey) key = {};
    for (int i = 0; i < int(Materials.size()); i++) {
        const TGenMaterial& m = Materials[i];
        TGenPos pos{};
        pos.Count = m.Men;
        // Square 0 serves for every man because KeyOf looks only at kinds and colours.
        for (int j = 0; j < m.Men; j++) pos.Man[j] = {int8_t(m.Kind[j]), int8_t(m.Colour[j]), 0};
        MaterialByKey[KeyOf(pos)] = {i, false};
        const int swapped = KeyOf(SwapColours(pos));
        // A direct entry is never replaced by an exchanged one. For KQKQ or KPKP the swapped key
        // is the material's own, and it keeps Swap false.
        if (MaterialByKey[swapped].Material < 0) MaterialByKey[swapped] = {i, true};
    }
}

TGenMaterial* FindMaterial(const std::string& name) {
    for (TGenMaterial& m : Materials)
        if (m.Name == name) return &m;
    return nullptr;
}

int KingPairSquare(int pair, int which) {
    return pair >= 1 && pair <= 3612 ? KingPairSquares[pair][which & 1] : 0;
}

int64_t EncodePosition(const TGenMaterial& material, const TGenPos& pos) {
    if (material.Shape == ShapePawnless) return EncodePawnless(material, pos);
    if (material.Shape == ShapeOnePawn3 || material.Shape == ShapeOnePawn4)
        return EncodePawn(material, pos);
    return -1;
}

// Inverse of EncodePosition. Whether the side not to move stands in check is left to the callers,
// and on false `pos` may be only partly filled.
bool DecodePosition(const TGenMaterial& m, int64_t index, TGenPos& pos) {
    if (index < 0 || index >= m.Size) return false;
    pos.Count = m.Men;
    int squares[4];
    if (m.Shape == ShapePawnless) {
        int64_t rest = index;
        for (int i = m.Men - 1; i >= 1; i--) {
            squares[i] = int(rest % 64);
            rest /= 64;
        }
        squares[0] = TriangleSquares[rest];
    } else {
        const int64_t perSlot = m.Shape == ShapeOnePawn3 ? 3612 : 3612 * 64;
        const int slot = int(index / perSlot);
        int64_t rest = index % perSlot;
        if (m.Shape == ShapeOnePawn4) {
            squares[3] = int(rest % 64);
            rest /= 64;
        }
        squares[0] = KingPairSquares[rest + 1][0];
        squares[1] = KingPairSquares[rest + 1][1];
        // Slots run up a file before going to the next: slot 8 gives 8 * (2 + 1) + 1 = 25, which
        // is b4.
        squares[2] = 8 * (slot % 6 + 1) + slot / 6;
    }
    for (int i = 0; i < m.Men; i++) {
        pos.Man[i] = {int8_t(m.Kind[i]), int8_t(m.Colour[i]), int8_t(squares[i])};
        for (int j = 0; j < i; j++)
            if (squares[j] == squares[i]) return false;
        // Matters for the second pawn of KPKP, whose digit spans all 64 squares; entries on the
        // first and last rank stay Broken.
        if (m.Kind[i] == Pawn && (squares[i] < 8 || squares[i] >= 56)) return false;
    }
    if (Distance[squares[0]][squares[1]] <= 1) return false;
    // Keeps one entry per position. In KQK, index 17 * 64 + 20 = 1108 has kings on a1 and b3 and
    // the queen on e3; reflected, they stand on a1, c2 and c5, which is 10 * 64 + 34 = 674.
    // Encoding returns 674, so 1108 is refused.
    return EncodePosition(m, pos) == index;
}

// Captures and promotions lead from one material into another through this lookup, so the men may
// come in any order after the kings and with either colour as the stronger side.
uint8_t ResultOf(const TGenPos& input, int side, int* plies) {
    if (plies) *plies = 0;
    if (input.Count <= 2) return Draw;
    const TMaterialKey key = MaterialByKey[KeyOf(input)];
    if (key.Material < 0) {
        RecordFailure("no material for " + PositionText(input));
        return Broken;
    }
    const TGenMaterial& m = Materials[key.Material];
    if (m.Shape == ShapeMinorDraw) return Draw;
    TGenPos pos = key.Swap ? SwapColours(input) : input;
    // The side to move changes colour with the men, so the result needs no inversion. White to
    // move with a queen against a pawn is read from KPKQ with Black to move.
    if (key.Swap) side ^= 1;
    TGenPos ordered;
    // While a material is being solved its open entries can be read too, so Unknown is a possible
    // answer then; callers have to handle it.
    if (!(m.Solved || m.Solving) || !Arrange(m, pos, ordered)) {
        RecordFailure(m.Name + " is not solved yet (" + PositionText(input) + ")");
        return Broken;
    }
    const int64_t index = EncodePosition(m, ordered);
    // Unlike the cases above, this records no failure itself; the caller has to notice Broken.
    if (index < 0) return Broken;
    if (plies && !m.Plies[side].empty()) *plies = m.Plies[side][size_t(index)];
    return m.Result[side][size_t(index)];
}
