// Move text and the move-list storage.
#include "board/move.h"

#include "board/castling.h"

// Gives each thread its own move lists and scores, and spells move words as text.
constinit thread_local uint32_t MoveList[ListPlies][ListSize];
constinit thread_local uint32_t ForcingList[ListPlies][ListSize];
constinit thread_local int32_t MoveScores[ListPlies][ListSize];
constinit thread_local int32_t ForcingScores[ListPlies][ListSize];

std::string MoveToText(uint32_t move) {
    if (move & CastleFlag) return CastlingText(MoveTo(move));
    std::string text = charArray[MoveFrom(move)];
    text += charArray[MoveTo(move)];
    int promotion = MovePromotion(move);
    // The string is indexed by piece kind: Knight, 2, gives n and Queen, 5, gives q.
    if ((move & PromotionFlag) && promotion >= Knight && promotion <= Queen)
        text += "..nbrq"[promotion];
    return text;
}
