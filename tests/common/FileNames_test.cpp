/*
 * Checks that SanitizeFileName turns characters not allowed in file names into '_', drops CR LF
 * pairs and tabs, and cuts to maxLength only when it is positive, and spot-checks four of the
 * sixteen OrderLineColumnNames.
 */
#include "common/FileNames.h"
#include "common/OrderLineColumns.h"

#include <gtest/gtest.h>

TEST(FileNames, SanitizeFileName) {
  struct Case {
    const char* text;
    int maxLength;
    const char* expected;
  } cases[] = {
      {"a\\b?c|d>e<f:g/h*i\"j", 0, "a_b_c_d_e_f_g_h_i_j"},
      {"Zeile 1\r\nZeile\t2", 0, "Zeile 1Zeile2"},
      {"nur\rCR\nLF", 0, "nur\rCR\nLF"}, // only CR LF pairs go
      {"abcdef", 3, "abc"},
      {"abc", -1, "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SanitizeFileName(c.text, c.maxLength), c.expected) << c.text;
}

TEST(FileNames, OrderLineColumnNamesAreTheHostsSixteen) {
  const auto& names = OrderLineColumnNames();
  EXPECT_EQ(names[0], "SecondLineCol");
  EXPECT_EQ(names[8], "Einzelbetrag");
  EXPECT_EQ(names[13], "benutzer");
  EXPECT_EQ(names[15], "Rabatt");
}
