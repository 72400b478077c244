// The vector cuts in blocks of 16 bytes, which every x86-64 processor has.
#include <emmintrin.h>

#include "console/chunks/word_scan.hpp"

namespace lumvark {

namespace {

// Wraps the SSE2 byte operations behind the names that the scan templates call, so that one scan
// source serves each vector width. The struct holds no state, and the function at the end hands
// out the scans instantiated with it.
struct Blocks128 {
    using Vector = __m128i;
    static constexpr std::size_t size = 16;

    static Vector load(const unsigned char* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void store(char* at, Vector block) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), block);
    }
    static Vector splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
    static Vector equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    // Compares signed bytes: 0x80 counts as -128, so it is not greater than 0x00.
    static Vector greater(Vector a, Vector b) { return _mm_cmpgt_epi8(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector minus_saturated(Vector a, Vector b) { return _mm_subs_epi8(a, b); }
    // Unsigned and stops at zero, so a byte stays nonzero only where a exceeds b: 0x85 less 0x80
    // gives 5, 0x20 less 0x80 gives 0.
    static Vector below(Vector a, Vector b) { return _mm_subs_epu8(a, b); }
    static Vector either(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector both(Vector a, Vector b) { return _mm_and_si128(a, b); }
    // The operands are swapped because the intrinsic inverts its first one.
    static Vector but_not(Vector a, Vector b) { return _mm_andnot_si128(b, a); }
    static Vector smaller(Vector a, Vector b) { return _mm_min_epu8(a, b); }
    static Vector larger(Vector a, Vector b) { return _mm_max_epu8(a, b); }
    static unsigned signs(Vector bytes) { return static_cast<unsigned>(_mm_movemask_epi8(bytes)); }
    // A byte of 0x01 counts here, though not in any_signs, which sees top bits alone.
    static bool any(Vector bytes) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())) != 0xFFFF;
    }
    static bool any_signs(Vector bytes) { return _mm_movemask_epi8(bytes) != 0; }
};

} // namespace

// The first scan accepts null leads (single-byte text) and a null copy_to; the second dereferences
// its leads.
VectorCuts sse2_vector_cuts() {
    return {fast_chunks<Blocks128>, copying_utf8<Blocks128>, copying_single_bytes<Blocks128>};
}

} // namespace lumvark
