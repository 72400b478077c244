// Feeds arbitrary bytes to the key decoder in bursts cut where the fuzzer says, as a terminal
// sends them with pauses between, and checks the rules of every decoding: each byte taken by
// exactly one key, every key taking at least one, and a code that selects an action coming
// only from its own byte typed alone (Esc only with nothing after it in time).
#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

#include "key_bursts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<std::string> bursts;
    while (provider.remaining_bytes() > 0)
        bursts.push_back(
            provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange<std::size_t>(0, 24)));
    if (bursts.empty()) return 0;
    if (lumvark::testing::broken_rule(bursts, lumvark::testing::decode(bursts)) != nullptr)
        std::abort();
    return 0;
}
