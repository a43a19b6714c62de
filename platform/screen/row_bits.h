// A text row for the surface's bookkeeping: sets of its 80 columns as two words of bits, and
// the short copies, fills and control-byte test of its cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/screen/constants.h"

namespace screen {

// Columns 1 to 64 (0-based 0 to 63) in `low`, 65 to 80 in `high`.
struct ColumnBits {
    uint64_t low, high;
};

// The columns before each column n of a row (n = 0 to 80), so that a range is the difference
// of two entries.
struct ColumnPrefixes {
    ColumnBits before[TEXT_COLUMNS + 1];
    constexpr ColumnPrefixes() : before{} {
        for (int n = 0; n <= TEXT_COLUMNS; ++n) {
            before[n].low = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
            before[n].high = n <= 64 ? 0 : (uint64_t{1} << (n - 64)) - 1;
        }
    }
};
inline constexpr ColumnPrefixes COLUMN_PREFIXES;

// Columns `first` to `last` (0-based, first <= last, within one row).
inline ColumnBits column_bits(int first, int last) {
    const ColumnBits& end = COLUMN_PREFIXES.before[last + 1];
    const ColumnBits& start = COLUMN_PREFIXES.before[first];
    return {end.low & ~start.low, end.high & ~start.high};
}

// `count` bytes (at most 16) set to `value` in two or three overlapping stores rather than a
// call.
inline void fill_short(uint8_t* to, uint8_t value, size_t count) {
    const uint64_t bytes = 0x0101010101010101ULL * value;
    if (count >= 8) {
        std::memcpy(to, &bytes, 8);
        std::memcpy(to + count - 8, &bytes, 8);
    } else if (count >= 4) {
        std::memcpy(to, &bytes, 4);
        std::memcpy(to + count - 4, &bytes, 4);
    } else if (count != 0) {
        // 1 to 3 bytes: the first, the middle and the last cover them all.
        to[0] = value;
        to[count / 2] = value;
        to[count - 1] = value;
    }
}

// `count` bytes copied, from a source that does not overlap: short ones (at most 16, as most
// panel texts are) in two overlapping moves, longer ones by the library.
inline void copy_cells(uint8_t* to, const uint8_t* from, size_t count) {
    if (count > 16 || count < 4) {
        std::memcpy(to, from, count);
    } else if (count >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    }
}

// `count` bytes (at most a row's 80) set to `value`: short ones as fill_short, longer ones
// sixteen at a time, the last sixteen overlapping the ones before. The library's fill of a
// length known only at run time becomes a string instruction here, whose start alone costs
// more than filling a whole row this way.
inline void fill_cells(uint8_t* to, uint8_t value, size_t count) {
    if (count <= 16) {
        fill_short(to, value, count);
        return;
    }
#ifdef __SSE2__
    const __m128i bytes = _mm_set1_epi8(static_cast<char>(value));
    for (size_t i = 0; i + 16 < count; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16), bytes);
#else
    std::memset(to, value, count);
#endif
}

// Whether any of the `size` bytes is below 32, where all the control bytes lie: eight at a
// time, the last eight overlapping the ones before.
[[gnu::always_inline]] inline bool any_below_32(const uint8_t* bytes, size_t size) {
#ifdef __SSE2__
    if (size >= 16) {
        // Sixteen at a time: a byte is at least 32 where the larger of it and 32 is itself.
        const __m128i floor = _mm_set1_epi8(32);
        auto below = [&](const uint8_t* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, floor), v)) != 0xFFFF;
        };
        for (size_t i = 0; i + 16 < size; i += 16)
            if (below(bytes + i)) return true;
        return below(bytes + size - 16);
    }
#endif
    auto below = [](uint64_t chunk) {
        return ((chunk - 0x2020202020202020ULL) & ~chunk & 0x8080808080808080ULL) != 0;
    };
    if (size < 8) {
        if (size >= 4) {
            // Two overlapping words of four.
            uint32_t head, tail;
            std::memcpy(&head, bytes, 4);
            std::memcpy(&tail, bytes + size - 4, 4);
            const uint64_t chunk = uint64_t{head} << 32 | tail;
            return below(chunk);
        }
        for (size_t i = 0; i < size; ++i)
            if (bytes[i] < 32) return true;
        return false;
    }
    uint64_t chunk;
    for (size_t i = 0; i + 8 < size; i += 8) {
        std::memcpy(&chunk, bytes + i, 8);
        if (below(chunk)) return true;
    }
    std::memcpy(&chunk, bytes + size - 8, 8);
    return below(chunk);
}

}  // namespace screen
