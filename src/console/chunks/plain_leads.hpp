// Which lead bytes begin characters of one width only, as the width table has them: the
// vector cuts measure such characters by their lead alone.
#pragma once

#include "console/chunks/vector_cuts.hpp"

namespace lumvark {

PlainLeads plain_leads();

} // namespace lumvark
