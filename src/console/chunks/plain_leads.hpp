// Which lead bytes begin characters of one width only, as the width table has them: the
// vector cuts measure such characters by their lead alone.
#pragma once

#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

PlainLeads plain_leads();

// Leads of which none is plain: with them the vector cuts leave every character beyond ASCII
// to the careful cut. Nothing to work out, for text that may never hold such a character.
PlainLeads no_plain_leads();

} // namespace lumvark
