// Move text and the move-list storage.
#include "board/move.h"

#include "board/castling.h"

uint32_t MoveList[ListPlies][ListSize];
uint32_t ForcingList[ListPlies][ListSize];
int32_t MoveScores[ListPlies][ListSize];
int32_t ForcingScores[ListPlies][ListSize];

std::string MoveToText(uint32_t move) {
    if (move & CastleFlag) return CastlingText(MoveTo(move));
    std::string text = charArray[MoveFrom(move)];
    text += charArray[MoveTo(move)];
    int promotion = MovePromotion(move);
    if ((move & PromotionFlag) && promotion >= Knight && promotion <= Queen)
        text += "..nbrq"[promotion];
    return text;
}
