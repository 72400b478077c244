#include "console/chunks/plain_leads.hpp"

#include "console/chunks/char_width.hpp"

namespace lumvark {

namespace {

// The lead bytes whose characters all have one width: b lies in a range when (b - first),
// taken as unsigned, is below count. A range of count 0 holds nothing.
struct LeadRange {
    unsigned char first = 0;
    unsigned char count = 0;
};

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

SplatRange splat_range(LeadRange range) {
    return {splat_of(range.first ^ 0x80), splat_of(range.count ^ 0x80)};
}

// The leads of the kinds not learned yet.
void leave_unlearned(PlainLeads& leads) {
    const unsigned first = leads.narrow_learned ? first_three_byte_lead : first_two_byte_lead;
    const unsigned end = leads.wide_learned ? first_three_byte_lead : first_four_byte_lead;
    leads.unlearned = first < end ? splat_range({static_cast<unsigned char>(first),
                                                 static_cast<unsigned char>(end - first)})
                                  : SplatRange{};
}

} // namespace

void learn_narrow_leads(PlainLeads& leads) {
    LeadRange narrow[2];
    longest_runs(
        0xC2, 0xDF, [](unsigned lead) { return two_byte_lead_is(1, lead); }, narrow);
    for (int i = 0; i < 2; ++i)
        leads.narrow[i] = splat_range(narrow[i]);
    leads.narrow_learned = true;
    leave_unlearned(leads);
}

void learn_wide_leads(PlainLeads& leads) {
    LeadRange wide[2];
    longest_runs(
        0xE1, 0xEC, [](unsigned lead) { return three_byte_lead_is(2, lead); }, wide);
    for (int i = 0; i < 2; ++i)
        leads.wide[i] = splat_range(wide[i]);
    // The lead before the widest run may be wide from some second byte on, as the common
    // ideographs from U+4E00 are.
    const unsigned before = wide[0].first - 1u;
    if (wide[0].count != 0 && before >= 0xE1) {
        unsigned second = 0xC0;
        while (second > 0x80 && three_byte_group_is(2, before, second - 1))
            --second;
        if (second < 0xC0) {
            leads.wide_from_lead = splat_of(static_cast<unsigned char>(before));
            leads.wide_seconds = splat_range(
                {static_cast<unsigned char>(second), static_cast<unsigned char>(0xC0 - second)});
        }
    }
    leads.wide_learned = true;
    leave_unlearned(leads);
}

PlainLeads plain_leads() {
    PlainLeads leads;
    learn_narrow_leads(leads);
    learn_wide_leads(leads);
    return leads;
}

} // namespace lumvark
