// Bytes in bursts, as a terminal sends them, and the keys a decoder makes of them together
// with the bytes each key took: shared by the decoder's tests and its fuzzer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/key_codes.hpp"
#include "platform/posix/key_decoder.hpp"

namespace lumvark::testing {

// Within a burst every byte is there at once; between bursts a short wait finds nothing.
class Bursts final : public KeyByteSource {
  public:
    explicit Bursts(const std::vector<std::string>& bursts) : bursts_(bursts) {}

    int next_byte(bool wait) override {
        while (at_ == bursts_[burst_].size()) {
            if (!wait || burst_ + 1 == bursts_.size()) return -1;
            ++burst_;
            at_ = 0;
        }
        ++delivered_;
        return static_cast<unsigned char>(bursts_[burst_][at_++]);
    }
    std::size_t delivered() const { return delivered_; }

  private:
    const std::vector<std::string>& bursts_;
    std::size_t burst_ = 0;
    std::size_t at_ = 0;
    std::size_t delivered_ = 0;
};

struct DecodedKey {
    int code;
    std::size_t first;  // where its bytes start among all the bytes sent
    std::size_t length; // how many it took
};

// Every key in the bursts, read until the decoder reports that no byte is left; stops early
// (with an extra key of code keys::none) if the decoder yields a key without taking a byte.
inline std::vector<DecodedKey> decode(const std::vector<std::string>& bursts) {
    Bursts source(bursts);
    KeyDecoder decoder;
    std::vector<DecodedKey> keys;
    for (;;) {
        std::size_t first = source.delivered() - (decoder.holds_next_byte() ? 1 : 0);
        int code = decoder.read_key(source);
        std::size_t end = source.delivered() - (decoder.holds_next_byte() ? 1 : 0);
        if (code == keys::none && end == first) return keys;
        keys.push_back({code, first, end - first});
        if (end == first) {
            keys.push_back({keys::none, end, 0});
            return keys;
        }
    }
}

// The rules every decoding keeps, whatever the bytes: each byte is taken by exactly one key,
// in order; each key takes at least one; and a code that selects an action (Enter, Esc,
// Space, C, N, P, Q in either case) comes only from that one byte typed alone, Esc only
// with nothing after it in time. Yields the rule broken, or nullptr.
inline const char* broken_rule(const std::vector<std::string>& bursts,
                               const std::vector<DecodedKey>& keys) {
    std::string bytes;
    std::vector<std::size_t> burst_ends;
    for (const std::string& burst : bursts) {
        bytes += burst;
        burst_ends.push_back(bytes.size());
    }
    std::size_t at = 0;
    for (const DecodedKey& key : keys) {
        if (key.length == 0) return "a key took no byte";
        if (key.first != at) return "a byte was skipped or taken twice";
        at += key.length;
        const int code = key.code;
        const bool acts = code == 13 || code == 27 || code == 32 || code == 'C' || code == 'c' ||
                          code == 'N' || code == 'n' || code == 'P' || code == 'p' || code == 'Q' ||
                          code == 'q';
        if (!acts) continue;
        if (key.length != 1 || static_cast<unsigned char>(bytes[key.first]) != code)
            return "an action code came from other bytes than its own key";
        if (code == 27) {
            bool nothing_after = false;
            for (std::size_t end : burst_ends)
                nothing_after = nothing_after || end == at;
            if (!nothing_after) return "Esc was taken alone with more following in time";
        }
    }
    if (at != bytes.size()) return "bytes were left over";
    return nullptr;
}

} // namespace lumvark::testing
