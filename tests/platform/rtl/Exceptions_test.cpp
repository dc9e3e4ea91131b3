#include "platform/rtl/Exceptions.h"
#include <gtest/gtest.h>

TEST(Exception, CarriesMessage) {
  try {
    throw Exception("Fehler");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Fehler");
    EXPECT_STREQ(e.what(), "Fehler");
  }
}
