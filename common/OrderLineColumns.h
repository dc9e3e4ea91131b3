#pragma once
// The host's order-line column names, fixed when the library loads; the order-line field
// tables take their request keys from here.
#include "platform/rtl/Strings.h"

#include <array>

// The sixteen names, indexed from 0 ("SecondLineCol", "Stueck", ... "Rabatt").
const std::array<AnsiString, 16>& OrderLineColumnNames();
