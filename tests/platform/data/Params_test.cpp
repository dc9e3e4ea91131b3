/*
 * Checks lookup of parameters by name, how a value or a typed setter fixes a parameter's type, and
 * what reads return. An untyped parameter takes the type of the first value it is given. A later
 * typed setter changes that type. Copying a table field into an unnamed parameter gives it the
 * field's name, type and value.
 */
#include "platform/data/Params.h"

#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

namespace {

TEST(Params, TypedValuesNamesAndNulls) {
  TParams params;
  TParam* id = params.CreateParam(ftUnknown, "Id", ptInput);
  TParam* when = params.CreateParam(ftUnknown, "When", ptInput);
  EXPECT_EQ(params.ParamByName("ID"), id); // letter case aside
  EXPECT_EQ(params.FindParam("nope"), nullptr);
  EXPECT_THROW(params.ParamByName("nope"), EDatabaseError);

  EXPECT_TRUE(id->IsNull());
  EXPECT_FALSE(id->Bound());
  EXPECT_EQ(id->AsInteger(), 0);
  EXPECT_EQ(id->AsString(), "");
  id->SetValue(Variant(5)); // a value gives an untyped parameter its type
  EXPECT_EQ(id->DataType(), ftInteger);
  EXPECT_TRUE(id->Bound());
  id->SetText("7"); // the text keeps the type
  EXPECT_EQ(id->DataType(), ftInteger);
  EXPECT_EQ(id->AsInteger(), 7);
  id->SetAsBoolean(true);
  EXPECT_EQ(id->DataType(), ftBoolean);
  EXPECT_EQ(id->AsString(), "True");
  id->Clear();
  EXPECT_TRUE(id->IsNull());

  // Half a day is added past midnight; the date setter drops the time part, so AsDateTime returns
  // the bare date.
  when->SetAsDate(EncodeDate(2024, 1, 2) + 0.5);
  EXPECT_EQ(when->DataType(), ftDate);
  EXPECT_DOUBLE_EQ(when->AsDateTime(), EncodeDate(2024, 1, 2));
  EXPECT_EQ(GetPropValue(when, "DataType").AsInteger(), ftDate);
}

TEST(Params, AssignFieldTakesTypeAndValue) {
  TMemTable table(nullptr);
  table.FieldDefs()->Add("PRICE", ftCurrency);
  table.Open();
  table.Append();
  table.FieldByName("PRICE")->SetAsFloat(9.5);
  TParams params;
  // Created with no name and an unknown type, so the name, type and value checked below can only
  // come from the field.
  TParam* param = params.CreateParam(ftUnknown, "", ptInput);
  param->AssignField(table.FieldByName("PRICE"));
  EXPECT_EQ(param->Name(), "PRICE");
  EXPECT_EQ(param->DataType(), ftCurrency);
  EXPECT_DOUBLE_EQ(param->AsFloat(), 9.5);
}

} // namespace
