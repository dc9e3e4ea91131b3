#pragma once
// Published properties written and read back by name, as the script bindings reach them and as a
// form writer stores them.
#include "platform/rtl/Objects.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StoredProps.h"

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Written through the class registry and read back, the value is the value written; `between`
// runs between the two (showing the form, so that a native widget has to keep the value). An
// enumeration written by its name compares by its name.
inline void ExpectPublishedRoundTrip(TObject* object, const char* property, const Variant& value,
                                     const std::function<void()>& between = nullptr) {
  SCOPED_TRACE(std::string(object->ClassName()) + "." + property);
  SetPropValue(object, property, value);
  if (between) between();
  const Variant read = GetPropValue(object, property);
  const TPropInfo* info = GetPropInfo(object, property);
  ASSERT_NE(info, nullptr);
  if (info->Kind == tkEnumeration && !info->IsBoolean() && value.IsString())
    EXPECT_EQ(info->EnumName(read.AsInteger()), value.AsString());
  else
    EXPECT_EQ(read.AsString(), value.AsString());
}

// Each case on a fresh control of its class, placed on parent: written while the parent is
// hidden, read back once it is shown.
struct PublishedCase {
  TClass Class;
  const char* Property;
  Variant Value;
};
inline void ExpectPublishedRoundTrips(TWinControl& parent, std::span<const PublishedCase> cases) {
  for (const PublishedCase& c : cases) {
    auto* control = dynamic_cast<TControl*>(c.Class->Create(&parent));
    ASSERT_NE(control, nullptr) << c.Class->ClassName();
    control->SetParent(&parent);
    ExpectPublishedRoundTrip(control, c.Property, c.Value, [&parent] { parent.Show(); });
    parent.Hide();
  }
}

// A form's store and read as a form writer does them: every published value property whose stored
// test holds is written, and a fresh object of the class reads what was written.
using StoredProperties = std::vector<std::pair<AnsiString, Variant>>;
inline StoredProperties StorePublished(TObject* object) {
  StoredProperties stored;
  for (const TPropInfo* info : GetPropList(object->ClassType()))
    if (info->Get && info->Set && info->Kind != tkClass && IsStoredProp(object, info->Name))
      stored.emplace_back(info->Name, info->Get(object));
  return stored;
}
inline void ReadPublished(TObject* object, const StoredProperties& stored) {
  for (const auto& [name, value] : stored)
    SetPropValue(object, name, value);
}
