/*
 * Checks TEnumNames tables, which map an enum's ordinals to names split from one comma-separated
 * string. The tables are usable in constant expressions and at run time. ExpectRoundTrip runs the
 * same lookups on each table. TLamp registers an enum property and a set property through the RP
 * class macros, so their property info can be read back.
 */
#include "platform/rtl/EnumNames.h"

#include "platform/rtl/Objects.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Types.h"

#include <gtest/gtest.h>

namespace {

enum TTrafficLight { tlRed, tlAmber, tlGreen };
using TTrafficLights = TSet<TTrafficLight>;
// The name string mixes ", " and "," separators; Names() shows both split into the same trimmed
// names.
constexpr TEnumNames<TTrafficLight> kLightNames{"TTrafficLight", "tlRed, tlAmber,tlGreen"};

// A table is read in constant expressions (switches, static checks) as well as at run time.
static_assert(kLightNames.Count() == 3);
// Name and Count work inside static_assert, so the string is split during constant evaluation.
static_assert(kLightNames.Name(tlGreen) == "tlGreen");
static_assert(kLeftRightNames.Count() == 2 && kLeftRightNames.TypeName() == "TLeftRight");

template <class E>
void ExpectRoundTrip(const TEnumNames<E>& table, const std::vector<AnsiString>& expected) {
  SCOPED_TRACE(std::string(table.TypeName()));
  ASSERT_EQ(table.Count(), static_cast<int>(expected.size()));
  EXPECT_EQ(table.Names(), expected);
  for (int i = 0; i < table.Count(); ++i) {
    // Value ignores case: the upper-cased name returns the same ordinal.
    EXPECT_EQ(table.Value(table.Name(i)), i);
    EXPECT_EQ(table.Value(UpperCase(table.Name(i))), i);
  }
  // Out-of-range ordinals give an empty name, and empty or unknown names give -1, without
  // throwing.
  EXPECT_EQ(table.Name(-1), "");
  EXPECT_EQ(table.Name(table.Count()), "");
  EXPECT_EQ(table.Value(""), -1);
  EXPECT_EQ(table.Value("unknown"), -1);
}

TEST(EnumNames, NamesAndOrdinalsRoundTripAndUnknownsAreRecognised) {
  ExpectRoundTrip(kLightNames, {"tlRed", "tlAmber", "tlGreen"});
  ExpectRoundTrip(kAlignmentNames, {"taLeftJustify", "taRightJustify", "taCenter"});
  ExpectRoundTrip(kLeftRightNames, {"taLeftJustify", "taRightJustify"});
  ExpectRoundTrip(kDuplicatesNames, {"dupIgnore", "dupAccept", "dupError"});
  EXPECT_EQ(kLeftRightNames.Value("taCenter"), -1);
  // First(n) keeps the first n names; a count above Count() keeps all of them.
  EXPECT_EQ(kLightNames.First(0).Count(), 0);
  EXPECT_EQ(kLightNames.First(9).List(), kLightNames.List());
}

class TLamp : public TPersistent {
  RP_DECLARE_CLASS(TLamp)
public:
  TTrafficLight Light() const { return light_; }
  void SetLight(TTrafficLight value) { light_ = value; }
  TTrafficLights Lights() const { return lights_; }
  void SetLights(TTrafficLights value) { lights_ = value; }

private:
  TTrafficLight light_ = tlRed;
  TTrafficLights lights_;
};

RP_IMPLEMENT_CLASS(TLamp, TPersistent) {
  c.Property("Light", &TLamp::Light, &TLamp::SetLight, kLightNames);
  // As gives the same names under another type name, used here as the set's type name.
  c.Property("Lights", &TLamp::Lights, &TLamp::SetLights, kLightNames.As("TTrafficLights"));
}

TEST(EnumNames, PublishedPropertiesTakeTypeAndValueNamesFromTheTable) {
  TLamp lamp;
  const TPropInfo* light = TLamp::StaticClass()->FindProperty("Light");
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->Kind, tkEnumeration);
  EXPECT_EQ(light->TypeName, "TTrafficLight");
  EXPECT_EQ(light->EnumNames, kLightNames.Names());
  // "TLGREEN" is resolved through the table's case-insensitive lookup to tlGreen.
  light->Set(&lamp, Variant(AnsiString("TLGREEN")));
  EXPECT_EQ(lamp.Light(), tlGreen);
  EXPECT_EQ(light->EnumName(light->Get(&lamp).AsInteger()), "tlGreen");

  const TPropInfo* lights = TLamp::StaticClass()->FindProperty("Lights");
  ASSERT_NE(lights, nullptr);
  EXPECT_EQ(lights->Kind, tkSet);
  EXPECT_EQ(lights->TypeName, "TTrafficLights");
  EXPECT_EQ(lights->EnumNames.size(), 3u);
}

} // namespace
