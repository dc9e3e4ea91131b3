#pragma once
// The plug-in's own number, currency and date conventions, forced when the library loads and
// switched between euro and Swiss conventions by "ALTEURO.INI" beside the host executable.
#include "platform/rtl/Strings.h"

// Library-wide values set at load. Nothing in the library reads them; they are kept for the
// host-side code that shares this unit.
struct TNumberFormatState {
  bool SwissMode = false;
  bool FiveRappen = false;        // [COUNTRY] EINZELNOT5RAPPEN
  int ThreeDecimals = 0;          // [COUNTRY] NACHKOMMA3: 0, 1 or 4
  AnsiString LibraryCurrencyText; // the euro text, or the Swiss text in Swiss mode
};
const TNumberFormatState& NumberFormatState();

// The load-time work: reads "ALTEURO.INI" and sets the process-wide FormatSettings (currency
// format 1, negative currency format 5, decimal "," and thousands "." — or "." and "'" in Swiss
// mode — two currency decimals, date separator ".", currency text = the euro text). Never
// raises. The process-wide settings are never updated from the system's regional settings, so
// nothing has to be switched off afterwards.
void InitNumberFormats();
// The current euro text (a blank and the euro sign unless "ALTEURO.INI" says otherwise).
AnsiString GetEuroText();
// "ALTEURO.INI" in the host's folder.
AnsiString AltEuroFile();
