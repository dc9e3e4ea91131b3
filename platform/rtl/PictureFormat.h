#pragma once
#include "platform/rtl/NumberText.h"

// The picture formatting of the platform: "0", "#", ".", ",", "E+"/"E-"/"e+"/"e-", quoted
// literals, up to three ";" sections (positive; negative; zero); halves round away from zero.
AnsiString FormatFloat(const AnsiString& format, double value);
AnsiString FormatCurr(const AnsiString& format, Currency value);
