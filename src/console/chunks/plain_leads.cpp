#include "console/chunks/plain_leads.hpp"

#include "console/chunks/char_width.hpp"

namespace lumvark {

namespace {

// Whether the 64 characters with these first bytes all take `width` columns.
bool group_is(int width, char32_t first) {
    CharWidths& widths = char_widths();
    for (char32_t c = first; c < first + 64; ++c) {
        if (widths.of(c) != width) return false;
    }
    return true;
}

bool two_byte_lead_is(int width, unsigned lead) {
    return group_is(width, static_cast<char32_t>(lead & 0x1F) << 6);
}

// The leads after E0 and before ED: no second byte there is out of range.
bool three_byte_group_is(int width, unsigned lead, unsigned second) {
    return group_is(width, static_cast<char32_t>((lead & 0x0F) << 12 | (second & 0x3F) << 6));
}

bool three_byte_lead_is(int width, unsigned lead) {
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
        if (!three_byte_group_is(width, lead, second)) return false;
    }
    return true;
}

// The two longest runs of leads from `first` to `last` for which `is` holds.
template <class Test> void longest_runs(unsigned first, unsigned last, Test is, LeadRange runs[2]) {
    for (unsigned lead = first; lead <= last;) {
        unsigned end = lead;
        while (end <= last && is(end))
            ++end;
        const LeadRange run{static_cast<unsigned char>(lead),
                            static_cast<unsigned char>(end - lead)};
        if (run.count > runs[0].count) {
            runs[1] = runs[0];
            runs[0] = run;
        } else if (run.count > runs[1].count) {
            runs[1] = run;
        }
        lead = end == lead ? lead + 1 : end;
    }
}

ByteSplat splat(unsigned char byte) {
    ByteSplat splat;
    for (unsigned char& each : splat.bytes)
        each = byte;
    return splat;
}

SplatRange splat_range(LeadRange range) {
    return {splat(range.first ^ 0x80), splat(range.count ^ 0x80)};
}

void make_splats(PlainLeads& leads) {
    for (int i = 0; i < 2; ++i) {
        leads.narrow_splats[i] = splat_range(leads.narrow[i]);
        leads.wide_splats[i] = splat_range(leads.wide[i]);
    }
    leads.wide_from_lead_splat = splat(leads.wide_from_lead);
    // The second bytes from which the characters of that lead are wide, to the last.
    const LeadRange seconds{
        leads.wide_from_second,
        static_cast<unsigned char>(leads.wide_from_lead == 0 ? 0 : 0xC0 - leads.wide_from_second)};
    leads.wide_seconds_splat = splat_range(seconds);
}

} // namespace

PlainLeads plain_leads() {
    PlainLeads leads;
    longest_runs(
        0xC2, 0xDF, [](unsigned lead) { return two_byte_lead_is(1, lead); }, leads.narrow);
    longest_runs(
        0xE1, 0xEC, [](unsigned lead) { return three_byte_lead_is(2, lead); }, leads.wide);
    // The lead before the widest run may be wide from some second byte on, as the common
    // ideographs from U+4E00 are.
    const unsigned before = leads.wide[0].first - 1u;
    if (leads.wide[0].count != 0 && before >= 0xE1) {
        unsigned second = 0xC0;
        while (second > 0x80 && three_byte_group_is(2, before, second - 1))
            --second;
        if (second < 0xC0) {
            leads.wide_from_lead = static_cast<unsigned char>(before);
            leads.wide_from_second = static_cast<unsigned char>(second);
        }
    }
    make_splats(leads);
    return leads;
}

PlainLeads no_plain_leads() {
    PlainLeads leads; // every range empty
    make_splats(leads);
    return leads;
}

} // namespace lumvark
