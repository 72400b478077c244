// Which lead bytes begin characters of one width only, as the width table has them: the
// vector cuts measure such characters by their lead alone.
#pragma once

#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

// Each half asks the width table about the characters of its leads: the two-byte ones some
// 2,000, the three-byte ones some 50,000, which is most of the work on a short text. A text
// learns a half once it holds such a character.
void learn_narrow_leads(PlainLeads& leads);
void learn_wide_leads(PlainLeads& leads);

PlainLeads plain_leads(); // both halves

} // namespace lumvark
