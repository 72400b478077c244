#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

const BlockBytes block_bytes{};

#if LUMVARK_AVX2_CUTS
bool processor_has_avx2_cuts() {
    __builtin_cpu_init(); // may be asked before the library's own start-up has asked
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
           __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}
#endif

VectorCuts vector_cuts_for_this_processor() {
#if LUMVARK_AVX2_CUTS
    if (processor_has_avx2_cuts()) return avx2_vector_cuts();
#endif
#if LUMVARK_SSE2_CUTS
    return sse2_vector_cuts();
#else
    return {};
#endif
}

} // namespace lumvark
