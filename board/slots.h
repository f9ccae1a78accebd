// Where a key falls in a hash table of any number of slots, and how many slots a size holds:
// every table (the transposition tables, the pawn table) is sized and indexed this way.
#pragma once

#include <bit>
#include <cstdint>

// The key's low bits, as many as cover the count, scaled onto the count by a multiply: for a
// power of two that is exactly the key's low bits (what a mask gives), and any other count
// reaches every slot.
struct TSlotIndex {
    uint64_t Count = 1;
    uint32_t Shift = 32; // 32 less the bits that cover Count
};

constexpr TSlotIndex MakeSlotIndex(uint32_t count) {
    if (count < 1) count = 1;
    return {count, 32 - uint32_t(std::bit_width(count - 1))};
}

inline uint32_t SlotOf(uint64_t key, TSlotIndex index) {
    return uint32_t(uint64_t(uint32_t(key << index.Shift)) * index.Count >> 32);
}

// The slots of `slotBytes` each that `bytes` holds, from 1 to `most`.
constexpr int64_t SlotsWithin(int64_t bytes, int64_t slotBytes, int64_t most) {
    const int64_t slots = bytes / slotBytes;
    return slots < 1 ? 1 : slots > most ? most : slots;
}
