// The plain chunk in blocks of 32 bytes. This file alone is built for AVX2, and is called
// only where the processor has it; nothing here may be shared with the rest of the program
// (the linker could pick this copy of a shared function), so all of it is local.
#include <immintrin.h>

#include "console/plain_utf8_chunk.hpp"

namespace lumvark {

namespace {

struct Blocks256 {
    using Vector = __m256i;
    static constexpr std::size_t size = 32;
    static constexpr unsigned all_lanes = 0xFFFFFFFF;

    static Vector load(const unsigned char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void store(char* at, Vector bytes) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
    }
    static Vector splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Vector zero() { return _mm256_setzero_si256(); }
    static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm256_cmpgt_epi8(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector exclusive_or(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector but_not(Vector a, Vector b) { return _mm256_andnot_si256(a, b); } // b & ~a
    static unsigned signs(Vector bytes) {
        return static_cast<unsigned>(_mm256_movemask_epi8(bytes));
    }
    static std::size_t sum(Vector counts) {
        __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
        __m128i halves =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        return static_cast<std::size_t>(
            _mm_cvtsi128_si64(_mm_add_epi64(halves, _mm_unpackhi_epi64(halves, halves))));
    }
};

} // namespace

std::size_t copy_plain_chunk_avx2(char* to, const char* from, std::size_t ascii,
                                  std::size_t available, std::size_t row) {
    return copy_plain_chunk<Blocks256>(to, reinterpret_cast<const unsigned char*>(from), ascii,
                                       available, row);
}

} // namespace lumvark
