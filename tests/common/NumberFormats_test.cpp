/*
 * These tests check InitNumberFormats, which overwrites the global format settings with
 * German-style number, currency and date conventions. When the host folder holds an ALTEURO.INI,
 * its sections switch to Swiss separators or replace the currency text. Beside the global
 * settings, the library's copy of the currency text and the Swiss, five-Rappen and three-decimals
 * flags are checked through NumberFormatState. A FormatSettingsGuard restores the process-wide
 * settings the test changes. A second test formats amounts under the conventions chosen without a
 * file.
 */
#include "common/NumberFormats.h"

#include "common/TextRoutines.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

// Each case gives the file's text, or none, with the separators, currency text, library copy and
// flags expected after InitNumberFormats. EURO=0 selects the Swiss separators.
TEST(NumberFormats, AltEuroIniSwitchesConventions) {
  struct Case {
    const char* name;
    std::string altEuro; // empty: no file
    char decimal, thousands;
    const char* currency;    // UTF-8
    const char* libraryCopy; // UTF-8
    bool swiss;
    bool fiveRappen;
    int threeDecimals;
  } cases[] = {
      {"no file", "", ',', '.', " €", " €", false, false, 0},
      {"Swiss", "[COUNTRY]\r\nEURO=0\r\nEINZELNOT5RAPPEN=1\r\nNACHKOMMA3=4\r\n", '.', '\'', " €",
       " SFr\".\"", true, true, 4},
      {"Swiss text", "[CH-CHAR]\r\nVALUE=CHF\r\n[COUNTRY]\r\nEURO=0\r\nNACHKOMMA3=3\r\n", '.', '\'',
       " €", " CHF", true, false, 0},
      {"own euro text", "[EUCHAR]\r\nVALUE=EUR\r\n", ',', '.', "EUR", " EUR", false, false, 0},
      {"no currency text", "[EUCHAR]\r\nNULL=1\r\n[COUNTRY]\r\nNACHKOMMA3=1\r\n", ',', '.', "", " ",
       false, false, 1},
  };
  FormatSettingsGuard guard;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder dir;
    SetHostFolder(dir.System());
    if (!c.altEuro.empty()) dir.Write("ALTEURO.INI", c.altEuro);
    // Start from other conventions, as the host may have set them.
    FormatSettings().DecimalSeparator = '#';
    FormatSettings().CurrencyFormat = 3;
    InitNumberFormats();
    const TFormatSettings& formats = FormatSettings();
    EXPECT_EQ(formats.DecimalSeparator, c.decimal);
    EXPECT_EQ(formats.ThousandSeparator, c.thousands);
    EXPECT_EQ(formats.CurrencyString, Utf8ToAnsi(c.currency));
    EXPECT_EQ(GetEuroText(), Utf8ToAnsi(c.currency));
    EXPECT_EQ(formats.CurrencyFormat, 1);
    EXPECT_EQ(formats.NegCurrFormat, 5);
    EXPECT_EQ(formats.CurrencyDecimals, 2);
    EXPECT_EQ(formats.DateSeparator, '.');
    EXPECT_EQ(NumberFormatState().LibraryCurrencyText, Utf8ToAnsi(c.libraryCopy));
    EXPECT_EQ(NumberFormatState().SwissMode, c.swiss);
    EXPECT_EQ(NumberFormatState().FiveRappen, c.fiveRappen);
    EXPECT_EQ(NumberFormatState().ThreeDecimals, c.threeDecimals);
    // Parsing follows the chosen decimal separator. A number written with the other separator
    // reads as 0.
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(c.swiss ? "12.5" : "12,5"), 12.5);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(c.swiss ? "12,5" : "12.5"), 0);
  }
  SetHostFolder("");
}

TEST(NumberFormats, FormattingFollowsTheForcedConventions) {
  FormatSettingsGuard guard;
  TestFolder dir;
  SetHostFolder(dir.System());
  InitNumberFormats();
  // The thousands separator is '.' and the decimal one ','. The space before € comes from the
  // currency text itself, since format 1 appends that text directly.
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1.234,50");
  EXPECT_EQ(CurrToStrF(Currency::FromDouble(1234.5), ffCurrency, 2), Utf8ToAnsi("1.234,50 €"));
  EXPECT_EQ(CurrToStrF(Currency::FromDouble(-2), ffCurrency, 2), Utf8ToAnsi("-2,00 €"));
  SetHostFolder("");
}
