#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

const BlockBytes block_bytes{};

VectorCuts vector_cuts_for_this_processor() {
#if LUMVARK_AVX2_CUTS
    __builtin_cpu_init(); // may be asked before the library's own start-up has asked
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
        return avx2_vector_cuts();
#endif
#if LUMVARK_SSE2_CUTS
    return sse2_vector_cuts();
#else
    return {};
#endif
}

} // namespace lumvark
