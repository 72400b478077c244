// The common chunks, found in blocks of bytes at a time: runs of lines that are one chunk
// each, and rows of plain UTF-8 text (ASCII, one-column letters such as Latin, Greek or
// Cyrillic, wide ideographs and syllables) that the careful cut would measure a unit at a
// time. Written once for every width of vector (SSE2, AVX2; see block_masks.hpp); the way
// that suits the processor is chosen as the program starts. Built without vector code
// (LUMVARK_NO_SIMD), there are none, and every chunk takes the careful cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/chunks/chunk_end.hpp"

namespace lumvark {

// A byte repeated across the widest vector, for the vector cuts to compare blocks with
// straight from memory: made once, not for every call.
struct ByteSplat {
    unsigned char bytes[32] = {};
};

constexpr ByteSplat splat_of(unsigned char byte) {
    ByteSplat splat;
    for (unsigned char& each : splat.bytes)
        each = byte;
    return splat;
}

// Bytes the vector cuts compare whole blocks with. Defined apart (vector_cuts.cpp), so that
// the compiler takes them from memory where they are used, instead of making each anew in a
// register at every call, in three instructions.
struct BlockBytes {
    ByteSplat line_feed = splat_of('\n');
    ByteSplat first_printable = splat_of(0x20);
    ByteSplat top_bits = splat_of(0x80);
};
extern const BlockBytes block_bytes;

// A range of lead bytes as the vector cuts test it: a byte lies in it exactly when, less
// (first + 128), it is below (count - 128), both taken as signed. Empty unless made: no byte
// is below -128.
struct SplatRange {
    ByteSplat base;
    ByteSplat limit = splat_of(0x80);
};

// Where the leads of UTF-8 characters of two, three and four bytes begin: 0xC0 and 0xC1 lead
// only the overlong forms of ASCII, which are ill-formed.
inline constexpr unsigned char first_two_byte_lead = 0xC2;
inline constexpr unsigned char first_three_byte_lead = 0xE0;
inline constexpr unsigned char first_four_byte_lead = 0xF0;

// The lead bytes whose characters all have one width (see plain_leads.hpp). As made here,
// none: every character beyond ASCII is left to the careful cut.
struct PlainLeads {
    SplatRange narrow[2]; // two-byte characters of one column
    SplatRange wide[2];   // three-byte characters of two columns
    // and a lead whose characters are wide from a second byte on, with those second bytes
    ByteSplat wide_from_lead;
    SplatRange wide_seconds;
    // The bytes the words of UTF-8 text are compared with besides, read from here with the
    // leads: a compiler that knows them makes them anew inside a loop, where it runs short of
    // registers, at three instructions each.
    ByteSplat line_feed = splat_of('\n');
    ByteSplat last_control = splat_of(0x1F);
    ByteSplat controls_end = splat_of(0x20);
    ByteSplat first_lead = splat_of(0xC0);
    ByteSplat first_long_lead = splat_of(0xE0);
    ByteSplat last_narrow = splat_of(0xBF);
    // Which kinds of lead are learned (see plain_leads.hpp), and the leads of the others: a
    // word that holds one of those stops the scan, for the careful cut to learn them from.
    bool narrow_learned = false;
    bool wide_learned = false;
    SplatRange unlearned{splat_of(first_two_byte_lead ^ 0x80),
                         splat_of((first_four_byte_lead - first_two_byte_lead) ^ 0x80)};
};

// Why a scan of chunks stopped.
enum class ScanStop : std::uint8_t {
    going,        // it has not (none was made, without vector code)
    done,         // as many chunks as wanted
    out_of_bytes, // the next chunk ends past the bytes there, plain so far
    out_of_room,  // the next chunk ends past the budget
    needs_care,   // the next chunk holds a unit that only the careful cut measures
};

// Chunks passed over many at a time: how many, their bytes (of one buffer of input, far
// below 4 GiB), and why no more were taken. Small enough to come back in two registers.
struct FastChunks {
    std::size_t chunks = 0;
    std::uint32_t bytes = 0;
    ScanStop stop = ScanStop::going;
};

// How far past its budget a scan may write the bytes it copies.
inline constexpr std::size_t fast_chunks_overrun = 512;

struct VectorCuts {
    // The chunks at `text` that can be told quickly, as many as lie whole among `available`
    // bytes, up to `most` chunks and `budget` bytes: lines of no more bytes than a row has
    // columns, without a tab, one chunk each, and the rows of longer ones where they are
    // plain. `leads` for UTF-8 text measured by a terminal's columns, null for single bytes.
    // It stops at the first chunk it cannot tell; `text` is read up to chunk_read_slack bytes
    // past what is there. With `copy_to` the bytes taken are copied there, and up to
    // fast_chunks_overrun bytes past the budget are written.
    using Scan = FastChunks (*)(const char* text, std::size_t available, std::size_t most,
                                std::size_t budget, const PlainLeads* leads, char* copy_to);
    Scan fast_chunks = nullptr;
    // The same for one kind of text, copying: chosen once, not at every stretch.
    Scan copying_utf8 = nullptr;
    Scan copying_single_bytes = nullptr;
};

// The cuts for the processor this runs on; empty without vector code.
VectorCuts vector_cuts_for_this_processor();

// Each width this build has, whatever the processor: for the tests to check every one.
#if LUMVARK_SSE2_CUTS
VectorCuts sse2_vector_cuts();
#endif
#if LUMVARK_AVX2_CUTS
bool processor_has_avx2_cuts(); // AVX2, POPCNT, BMI and BMI2
VectorCuts avx2_vector_cuts();  // only where it has
#endif

} // namespace lumvark
