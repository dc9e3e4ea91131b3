#include "common/NumberFormats.h"

#include "common/FastIniFile.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"

namespace {

TNumberFormatState state;

AnsiString DefaultEuroText() {
  return Utf8ToAnsi(" €");
}

AnsiString& EuroText() {
  static AnsiString text = DefaultEuroText();
  return text;
}

void ReadEuroCurrency(TFastIniFile& ini) {
  state.LibraryCurrencyText = EuroText();
  try {
    AnsiString value = ini.ReadString("EUCHAR", "VALUE", AnsiString());
    if (!value.empty()) EuroText() = value;
    if (ini.ReadBool("EUCHAR", "NULL", false)) EuroText().clear();
    AnsiString swiss = ini.ReadString("CH-CHAR", "VALUE", AnsiString());
    if (!ini.ReadBool("COUNTRY", "EURO", true))
      state.LibraryCurrencyText = swiss.empty() ? AnsiString(" SFr\".\"") : swiss;
    else
      state.LibraryCurrencyText = EuroText();
    if (state.LibraryCurrencyText.empty() || state.LibraryCurrencyText[0] != ' ')
      state.LibraryCurrencyText = " " + state.LibraryCurrencyText;
  } catch (...) {
    // A broken or locked file leaves the defaults.
  }
}

void ReadCountryFormat(TFastIniFile& ini) {
  try {
    TFormatSettings& formats = FormatSettings();
    if (ini.ReadBool("COUNTRY", "EURO", true)) {
      formats.DecimalSeparator = ',';
      formats.ThousandSeparator = '.';
      state.SwissMode = false;
    } else {
      formats.DecimalSeparator = '.';
      formats.ThousandSeparator = '\'';
      state.SwissMode = true;
    }
    state.FiveRappen = ini.ReadBool("COUNTRY", "EINZELNOT5RAPPEN", false);
    int threeDecimals = ini.ReadInteger("COUNTRY", "NACHKOMMA3", 0);
    state.ThreeDecimals =
        (threeDecimals == 0 || threeDecimals == 1 || threeDecimals == 4) ? threeDecimals : 0;
  } catch (...) {
    // A broken or locked file leaves the euro conventions.
  }
}

} // namespace

const TNumberFormatState& NumberFormatState() {
  return state;
}

AnsiString AltEuroFile() {
  return HostFolder() + "ALTEURO.INI";
}

AnsiString GetEuroText() {
  return EuroText();
}

void InitNumberFormats() {
  state = TNumberFormatState();
  EuroText() = DefaultEuroText();
  // Read once, and a missing file not at all: an open settings file holds its name, creating an
  // empty file for the time it is open, which every library load paid for twice.
  const AnsiString file = AltEuroFile();
  TFastIniFile ini(FileExists(file) ? file : AnsiString());
  ReadEuroCurrency(ini);
  TFormatSettings& formats = FormatSettings();
  formats.CurrencyString = EuroText();
  formats.CurrencyFormat = 1;
  formats.NegCurrFormat = 5;
  formats.ThousandSeparator = '.';
  formats.DecimalSeparator = ',';
  formats.CurrencyDecimals = 2;
  formats.DateSeparator = '.';
  ReadCountryFormat(ini);
}
