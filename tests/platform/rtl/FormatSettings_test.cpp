/*
 * Checks the process-wide format settings: the values a fresh process starts with, and that
 * changes made through FormatSettings() reach FloatToStrF until a FormatSettingsGuard goes out of
 * scope or ResetFormatSettings() puts the defaults back.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"

#include <gtest/gtest.h>

TEST(FormatSettings, GermanInstallationDefaults) {
  const TFormatSettings& fs = FormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, ',');
  EXPECT_EQ(fs.ThousandSeparator, '.');
  EXPECT_EQ(fs.CurrencyString, Utf8ToAnsi("€"));
  EXPECT_EQ(fs.CurrencyString.size(), 1u); // one 1252 byte
  EXPECT_EQ(fs.CurrencyFormat, 3);
  EXPECT_EQ(fs.NegCurrFormat, 8);
  EXPECT_EQ(fs.CurrencyDecimals, 2);
  EXPECT_EQ(fs.DateSeparator, '.');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.ShortDateFormat, "dd.MM.yyyy");
  EXPECT_EQ(fs.LongTimeFormat, "HH:mm:ss");
  EXPECT_EQ(fs.LongMonthNames[2], Utf8ToAnsi("März"));
  EXPECT_EQ(fs.ShortDayNames[0], "So");
  EXPECT_EQ(fs.LongDayNames[6], "Samstag");
  EXPECT_EQ(fs.TwoDigitYearCenturyWindow, 50);
}

TEST(FormatSettings, ChangesAreProcessWideAndRestorable) {
  {
    FormatSettingsGuard guard;
    FormatSettings().DecimalSeparator = '.';
    FormatSettings().ThousandSeparator = '\'';
    // With '.' as the decimal separator and an apostrophe for thousands, ffNumber with one decimal
    // gives 1'234.5; once the guard's block ends, comma and point are back.
    EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1), "1'234.5");
  }
  EXPECT_EQ(FloatToStrF(1234.5, ffNumber, 15, 1), "1.234,5");

  // This change is made without a guard, so ResetFormatSettings must restore the currency string;
  // otherwise later tests in the same process would see CHF.
  FormatSettings().CurrencyString = "CHF";
  ResetFormatSettings();
  EXPECT_EQ(FormatSettings().CurrencyString, Utf8ToAnsi("€"));
}
