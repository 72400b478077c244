// The vector cuts in blocks of 32 bytes. This file alone is built for AVX2 (and the bit count
// and bit operations that come with it), and used only where the processor has them.
#include <immintrin.h>

#include "console/chunks/word_scan.hpp"

namespace lumvark {

namespace {

struct Blocks256 {
    using Vector = __m256i;
    static constexpr std::size_t size = 32;

    static Vector load(const unsigned char* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void store(char* at, Vector block) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), block);
    }
    static Vector splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
    static Vector equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector greater(Vector a, Vector b) { return _mm256_cmpgt_epi8(a, b); }
    static Vector minus(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector minus_saturated(Vector a, Vector b) { return _mm256_subs_epi8(a, b); }
    static Vector below(Vector a, Vector b) { return _mm256_subs_epu8(a, b); }
    static Vector either(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector both(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector but_not(Vector a, Vector b) { return _mm256_andnot_si256(b, a); }
    static Vector smaller(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
    static Vector larger(Vector a, Vector b) { return _mm256_max_epu8(a, b); }
    static unsigned signs(Vector bytes) {
        return static_cast<unsigned>(_mm256_movemask_epi8(bytes));
    }
    static bool any(Vector bytes) { return _mm256_testz_si256(bytes, bytes) == 0; }
    static bool any_signs(Vector bytes) {
        return _mm256_testz_si256(bytes, load(block_bytes.top_bits.bytes)) == 0;
    }
};

} // namespace

VectorCuts avx2_vector_cuts() {
    return {fast_chunks<Blocks256>, copying_utf8<Blocks256>, copying_single_bytes<Blocks256>};
}

} // namespace lumvark
