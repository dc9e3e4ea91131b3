#pragma once
// The round trip of a published property: written through the class registry and read back, it
// is the value written. An enumeration written by its name compares by its name.
#include "platform/rtl/Objects.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

inline void ExpectPublishedRoundTrip(TObject* object, const char* property, const Variant& value) {
  SCOPED_TRACE(property);
  SetPropValue(object, property, value);
  const Variant read = GetPropValue(object, property);
  const TPropInfo* info = GetPropInfo(object, property);
  ASSERT_NE(info, nullptr);
  if (info->Kind == tkEnumeration && !info->IsBoolean() && value.IsString())
    EXPECT_EQ(info->EnumName(read.AsInteger()), value.AsString());
  else
    EXPECT_EQ(read.AsString(), value.AsString());
}
