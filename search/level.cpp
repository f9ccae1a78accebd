// Playing levels. A level searches less than full strength (a node budget and a depth cap,
// both growing with the level) and plays one of its best few root moves, each score blurred by
// a random error that grows as the level falls: it plays like a weaker player, who sees less
// and misjudges more, not like a random one.
#include "search/level.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "board/position.h"
#include "search/search.h"

bool LimitStrength = false;
int32_t LevelElo = DefaultLevelElo;
uint32_t LevelSeed = 0;

namespace {

// The levels, tuned at 10 s + 0.1 s against Stockfish's; between two rows the budget grows
// geometrically, the depth and the error linearly, and the lines are the lower row's. The top
// row is only approached: at MaxLevelElo the engine plays at full strength.
struct TLevelRow {
    int32_t Elo;
    TLevel Level;
};

// clang-format off
constexpr std::array<TLevelRow, 5> LevelRows = {{
    //  elo        nodes  depth lines error
    {MinLevelElo, {15000,   3,  10,  1200}},
    {1400,        {19000,   4,   6,   400}},
    {1700,        {32000,   6,   4,   230}},
    {2000,        {130000,  9,   3,    50}},
    {MaxLevelElo, {800000, 20,   2,    10}},
}};
// clang-format on
static_assert(LevelRows.back().Elo == MaxLevelElo);

// What the think changed and gives back.
struct TSavedLimits {
    uint64_t NodeLimit;
    bool DepthLimited;
    int32_t MaxDepth, MultiPv;
};

bool LevelThink; // the think under way plays at a level
TLevel ThinkLevel;
TSavedLimits Saved;
// The best lines of the last completed iteration, best first.
std::array<TRootLine, MaxMultiPv> Kept;
int KeptCount;

// splitmix64: a full-period generator whose every output is well mixed, so that the nearby
// states of nearby seeds give unrelated draws.
uint64_t NextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

TLevel LevelAt(int32_t elo) {
    elo = std::clamp(elo, MinLevelElo, MaxLevelElo);
    size_t i = 1;
    while (i + 1 < LevelRows.size() && LevelRows[i].Elo < elo) i++;
    const TLevelRow& low = LevelRows[i - 1];
    const TLevelRow& high = LevelRows[i];
    const double t = double(elo - low.Elo) / double(high.Elo - low.Elo);
    const auto between = [t](int32_t a, int32_t b) {
        return int32_t(std::lround(a + t * double(b - a)));
    };
    TLevel level;
    level.Nodes = uint32_t(
        std::lround(low.Level.Nodes * std::pow(double(high.Level.Nodes) / low.Level.Nodes, t)));
    level.Depth = between(low.Level.Depth, high.Level.Depth);
    level.Lines = t < 1 ? low.Level.Lines : high.Level.Lines;
    level.Error = between(low.Level.Error, high.Level.Error);
    return level;
}

bool LevelActive() { return LimitStrength && LevelElo < MaxLevelElo; }

void BeginLevelThink() {
    LevelThink = LevelActive();
    KeptCount = 0;
    if (!LevelThink) return;
    ThinkLevel = LevelAt(LevelElo);
    Saved = {Limits.NodeLimit, Limits.DepthLimited, Limits.MaxDepth, Limits.MultiPv};
    if (Limits.NodeLimit == 0 || Limits.NodeLimit > ThinkLevel.Nodes)
        Limits.NodeLimit = ThinkLevel.Nodes;
    if (!Limits.DepthLimited || Limits.MaxDepth > ThinkLevel.Depth) {
        Limits.DepthLimited = true;
        Limits.MaxDepth = ThinkLevel.Depth;
    }
    Limits.MultiPv = std::max(Limits.MultiPv, ThinkLevel.Lines);
}

void EndLevelThink() {
    if (!LevelThink) return;
    LevelThink = false;
    Limits.NodeLimit = Saved.NodeLimit;
    Limits.DepthLimited = Saved.DepthLimited;
    Limits.MaxDepth = Saved.MaxDepth;
    Limits.MultiPv = Saved.MultiPv;
}

void NoteLevelIteration() {
    if (!LevelThink || Limits.MultiPv < 2) return;
    const int lines = std::min({ThinkLevel.Lines, Limits.MultiPv, int(MoveList[1][0])});
    KeptCount = 0;
    for (int k = 1; k <= lines && CompletedRootLine(k).Score != NotALine; k++)
        Kept[size_t(KeptCount++)] = CompletedRootLine(k);
}

uint32_t ChooseLevelMove(uint32_t best) {
    // Before a completed iteration there is nothing to choose from; a mate is always played.
    if (!LevelThink || KeptCount < 2 || Kept[0].Score > MateBound) return best;
    uint64_t state = Tree[1].Key ^ (uint64_t(LevelSeed) << 32);
    int chosen = 0;
    double chosenValue = 0;
    for (int k = 0; k < KeptCount; k++) {
        const TRootLine& line = Kept[size_t(k)];
        // Walking into a mate is no misjudgement a level makes while it has a way out.
        if (line.Score < -MateBound && k > 0) break;
        const double draw = double(NextRandom(state) >> 11) / double(1ULL << 53);
        const double value = line.Score + ThinkLevel.Error * draw;
        if (k == 0 || value > chosenValue) {
            chosen = k;
            chosenValue = value;
        }
    }
    // The best line stands as the search left it (a stopped iteration may have found better).
    if (chosen == 0) return best;
    const TRootLine& line = Kept[size_t(chosen)];
    for (int j = 1; j <= line.End; j++) PvTable[1][j] = line.Pv[size_t(j)];
    PvEnd[1] = line.End;
    RootScore = line.Score;
    return line.Move;
}
