/*
 * Exercises the runtime class system of Objects.h: class references and parent chains, the by-name
 * registry with its factories, published property metadata, reading and writing properties through
 * Variants, event closures and the errors of Assign. TSample publishes one member of every
 * property kind through RP_IMPLEMENT_CLASS, plus one event and one method. TSampleChild redeclares
 * Width under another reading so the tests can check the property order and which declaration
 * wins. The registry is process-wide state that these tests add to and partly remove from again.
 */
#include "platform/rtl/Objects.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

namespace {

enum TSampleAlign { saLeft, saRight, saCenter };
// Pairs the type name with the comma-separated value names in declaration order, so index 2 names
// saCenter.
constexpr TEnumNames<TSampleAlign> kSampleAlignNames{"TSampleAlign", "saLeft, saRight, saCenter"};
enum TSampleStyle { ssBold, ssItalic, ssUnderline };
using TSampleStyles = TSet<TSampleStyle>;
// A set property reads and writes as a bit mask indexed by this order: ssBold is bit 0 and
// ssUnderline bit 2, so the two together give 5.
constexpr TEnumNames<TSampleStyle> kSampleStylesNames{"TSampleStyles",
                                                      "ssBold, ssItalic, ssUnderline"};

// Getter and setter pairs over private fields; the registration below publishes them by member
// pointer, and Version, with no setter, becomes read-only.
class TSample : public TPersistent {
  RP_DECLARE_CLASS(TSample)
public:
  int Width() const { return width_; }
  void SetWidth(int value) { width_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  TSampleAlign Align() const { return align_; }
  void SetAlign(TSampleAlign value) { align_ = value; }
  TSampleStyles Styles() const { return styles_; }
  void SetStyles(TSampleStyles value) { styles_ = value; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value) { caption_ = value; }
  double Ratio() const { return ratio_; }
  void SetRatio(double value) { ratio_ = value; }
  char Accel() const { return accel_; }
  void SetAccel(char value) { accel_ = value; }
  std::int64_t Big() const { return big_; }
  void SetBig(std::int64_t value) { big_ = value; }
  TSample* Buddy() const { return buddy_; }
  void SetBuddy(TSample* value) { buddy_ = value; }
  int Version() const { return 7; }

  // Published as an event of type TNotifyEvent; HandleClick is the matching published method and
  // stores its sender in lastSender so a test can see the call.
  TNotifyEvent OnClick;
  void HandleClick(TObject* sender) { lastSender = sender; }
  // Left unpublished and used only to show that the same object with another method gives an
  // unequal event.
  void OtherClick(TObject*) {}
  TObject* lastSender = nullptr;

private:
  int width_ = 0;
  bool visible_ = false;
  TSampleAlign align_ = saLeft;
  TSampleStyles styles_;
  AnsiString caption_;
  double ratio_ = 0;
  char accel_ = 0;
  std::int64_t big_ = 0;
  TSample* buddy_ = nullptr;
};

// Each call publishes one member under a name, with a getter, an optional setter and a names table
// for enumerations and sets. Properties are listed in the order of these calls.
RP_IMPLEMENT_CLASS(TSample, TPersistent) {
  c.Property("Width", &TSample::Width, &TSample::SetWidth);
  c.Property("Visible", &TSample::Visible, &TSample::SetVisible);
  c.Property("Align", &TSample::Align, &TSample::SetAlign, kSampleAlignNames);
  c.Property("Styles", &TSample::Styles, &TSample::SetStyles, kSampleStylesNames);
  c.Property("Caption", &TSample::Caption, &TSample::SetCaption);
  c.Property("Ratio", &TSample::Ratio, &TSample::SetRatio);
  c.Property("Accel", &TSample::Accel, &TSample::SetAccel);
  c.Property("Big", &TSample::Big, &TSample::SetBig);
  c.Property("Buddy", &TSample::Buddy, &TSample::SetBuddy);
  c.Property("Version", &TSample::Version);
  c.Event("OnClick", "TNotifyEvent", &TSample::OnClick);
  c.Method("HandleClick", &TSample::HandleClick);
}

// Publishes Width again (with its own reading) and adds a property.
class TSampleChild : public TSample {
  RP_DECLARE_CLASS(TSampleChild)
public:
  int DoubleWidth() const { return Width() * 2; }
  int Extra() const { return 42; }
};

// "width" matches the inherited Width because lookup ignores case, so it replaces that entry in
// place with a getter only: reading gives twice the width and writing is refused.
RP_IMPLEMENT_CLASS(TSampleChild, TSample) {
  c.Property("Extra", &TSampleChild::Extra);
  c.Property("width", &TSampleChild::DoubleWidth);
}

// Walking ClassParent until nullptr yields the chain from the class itself up to TObject;
// ClassNameIs ignores case.
TEST(Objects, ClassReferencesFollowTheHierarchy) {
  TStringList list;
  TClass cls = list.ClassType();
  EXPECT_EQ(cls, TStringList::StaticClass());
  EXPECT_EQ(list.ClassName(), "TStringList");
  std::vector<AnsiString> chain;
  for (TClass c = cls; c != nullptr; c = c->ClassParent())
    chain.push_back(c->ClassName());
  EXPECT_EQ(chain, (std::vector<AnsiString>{"TStringList", "TStrings", "TPersistent", "TObject"}));
  EXPECT_TRUE(list.InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(list.InheritsFrom(TComponent::StaticClass()));
  EXPECT_TRUE(list.ClassNameIs("tstringlist"));
  // Through a base pointer the dynamic class is reported.
  TObject* asObject = &list;
  EXPECT_EQ(asObject->ClassType(), TStringList::StaticClass());
}

// Registering a class also makes its ancestors up to TPersistent known by name. Create builds an
// instance, handing an owner to components, and unregistering turns GetClass to nullptr and
// FindClass to EClassNotFound.
TEST(Objects, RegistryFindsAndConstructsByName) {
  RegisterClass(TStringList::StaticClass());
  RegisterClass(TComponent::StaticClass());
  EXPECT_EQ(GetClass("tstringlist"), TStringList::StaticClass());
  // Ancestors up to TPersistent come along, TObject does not.
  EXPECT_EQ(GetClass("TStrings"), TStrings::StaticClass());
  EXPECT_EQ(GetClass("TPersistent"), TPersistent::StaticClass());
  EXPECT_EQ(GetClass("TObject"), nullptr);

  // Created with no owner, so the unique_ptr deletes it.
  std::unique_ptr<TObject> made(FindClass("TStringList")->Create());
  auto* list = dynamic_cast<TStringList*>(made.get());
  ASSERT_NE(list, nullptr);
  list->Add("x");
  EXPECT_EQ(list->Count(), 1);

  // Components are created with their owner.
  TComponent owner(nullptr);
  // Created through the registry with &owner and listed as the owner's first component.
  TObject* child = FindClass("TComponent")->Create(&owner);
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), child);
  TStringList notAComponent;
  // An owner that is not a component is refused with EInvalidCast.
  EXPECT_THROW(FindClass("TComponent")->Create(&notAComponent), EInvalidCast);

  // Abstract classes have no factory.
  EXPECT_FALSE(TStrings::StaticClass()->CanCreate());
  EXPECT_THROW(TStrings::StaticClass()->Create(), EInvalidOperation);

  UnRegisterClass(TStringList::StaticClass());
  EXPECT_EQ(GetClass("TStringList"), nullptr);
  try {
    FindClass("TStringList");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Klasse TStringList nicht gefunden");
  }
}

// The registry is keyed by name and compares class records by identity. A second record under a
// taken name raises EFilerError and keeps the first, the same record again is accepted, and
// unregistering a record that is not the registered one changes nothing.
TEST(Objects, RegisteringAnotherClassUnderATakenNameFails) {
  RegisterClass(TSample::StaticClass());
  // A different class record carrying the same name.
  static const TClassInfo impostor("TSample", TPersistent::StaticClass(), nullptr, nullptr);
  EXPECT_THROW(RegisterClass(&impostor), EFilerError);
  EXPECT_EQ(GetClass("TSample"), TSample::StaticClass());
  RegisterClass(TSample::StaticClass()); // the same class again is fine
  UnRegisterClass(&impostor);            // not the registered one: nothing happens
  EXPECT_EQ(GetClass("TSample"), TSample::StaticClass());
  UnRegisterClass(TSample::StaticClass());
}

// bool publishes as an enumeration named Boolean, AnsiString as tkLString, char as tkChar, and a
// TSample pointer as tkClass, whose PropClass gives the class.
TEST(Objects, PublishedPropertiesDescribeTheirKinds) {
  struct Case {
    const char* name;
    TTypeKind kind;
    const char* typeName;
  };
  const Case cases[] = {
      {"Width", tkInteger, "Integer"},
      {"Visible", tkEnumeration, "Boolean"},
      {"Align", tkEnumeration, "TSampleAlign"},
      {"Styles", tkSet, "TSampleStyles"},
      {"Caption", tkLString, "String"},
      {"Ratio", tkFloat, "Double"},
      {"Accel", tkChar, "Char"},
      {"Big", tkInt64, "Int64"},
      {"Buddy", tkClass, "TSample"},
      {"Version", tkInteger, "Integer"},
      {"OnClick", tkMethod, "TNotifyEvent"},
  };
  for (const Case& c : cases) {
    const TPropInfo* info = GetPropInfo(TSample::StaticClass(), c.name);
    ASSERT_NE(info, nullptr) << c.name;
    EXPECT_EQ(info->Kind, c.kind) << c.name;
    EXPECT_EQ(info->TypeName, c.typeName) << c.name;
  }
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Buddy")->PropClass, TSample::StaticClass());
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Align")->EnumName(2), "saCenter");
  EXPECT_FALSE(GetPropInfo(TSample::StaticClass(), "Version")->IsWritable());
  EXPECT_TRUE(GetPropInfo(TSample::StaticClass(), "Visible")->IsBoolean());
  // Lookup is case-insensitive; unknown names give nothing.
  EXPECT_NE(GetPropInfo(TSample::StaticClass(), "cAPTION"), nullptr);
  EXPECT_EQ(GetPropInfo(TSample::StaticClass(), "Nope"), nullptr);
}

// Inherited properties come first in their registration order, the child's "width" sits in Width's
// first slot under its own spelling, and Extra follows at the end.
TEST(Objects, PropertyListPutsAncestorsFirstAndRedeclarationsInPlace) {
  std::vector<AnsiString> names;
  for (const TPropInfo* info : GetPropList(TSampleChild::StaticClass()))
    names.push_back(info->Name);
  EXPECT_EQ(names,
            (std::vector<AnsiString>{"width", "Visible", "Align", "Styles", "Caption", "Ratio",
                                     "Accel", "Big", "Buddy", "Version", "OnClick", "Extra"}));
  TSampleChild child;
  child.SetWidth(5);
  // The stored width 5 reads back through DoubleWidth as 10.
  EXPECT_EQ(GetPropValue(&child, "Width").AsInteger(), 10); // the descendant's reading wins
  EXPECT_THROW(SetPropValue(&child, "Width", Variant(1)), EPropertyError);

  // Components publish Name and Tag.
  names.clear();
  for (const TPropInfo* info : GetPropList(TComponent::StaticClass()))
    names.push_back(info->Name);
  EXPECT_EQ(names, (std::vector<AnsiString>{"Name", "Tag"}));
}

// Each write converts the Variant to the property's type: 1 becomes True, "saCenter" its ordinal
// 2, 5 the set {ssBold, ssUnderline}, "Xy" its first character, and an object handle the pointer.
// FromInt64 keeps 2^40, which an int would not hold.
TEST(Objects, PropertyValuesRoundTripThroughVariants) {
  TSample sample;
  TSample buddy;
  SetPropValue(&sample, "Width", Variant(120));
  SetPropValue(&sample, "Visible", Variant(1)); // any non-zero number is True
  SetPropValue(&sample, "Align", Variant(AnsiString("saCenter")));
  SetPropValue(&sample, "Styles", Variant(5)); // ssBold + ssUnderline
  SetPropValue(&sample, "Caption", Variant(AnsiString("Text")));
  SetPropValue(&sample, "Ratio", Variant(2.5));
  SetPropValue(&sample, "Accel", Variant(AnsiString("Xy")));
  SetPropValue(&sample, "Big", Variant::FromInt64(std::int64_t{1} << 40));
  SetPropValue(&sample, "Buddy", Variant(ObjectToHandle(&buddy)));

  EXPECT_EQ(sample.Width(), 120);
  EXPECT_TRUE(sample.Visible());
  EXPECT_EQ(sample.Align(), saCenter);
  EXPECT_EQ(sample.Styles(), (TSampleStyles{ssBold, ssUnderline}));
  EXPECT_EQ(sample.Caption(), "Text");
  EXPECT_EQ(sample.Ratio(), 2.5);
  EXPECT_EQ(sample.Accel(), 'X');
  EXPECT_EQ(sample.Big(), std::int64_t{1} << 40);
  EXPECT_EQ(sample.Buddy(), &buddy);

  // Reading back gives ordinals for enumerations, the mask for sets, a one-character string for
  // Char and the handle for objects.
  EXPECT_EQ(GetPropValue(&sample, "Width").AsInteger(), 120);
  EXPECT_TRUE(GetPropValue(&sample, "Visible").AsBoolean());
  EXPECT_EQ(GetPropValue(&sample, "Align").AsInteger(), 2);
  EXPECT_EQ(GetPropValue(&sample, "Styles").AsInteger(), 5);
  EXPECT_EQ(GetPropValue(&sample, "Caption").AsString(), "Text");
  EXPECT_EQ(GetPropValue(&sample, "Accel").AsString(), "X");
  EXPECT_EQ(GetPropValue(&sample, "Big").AsInt64(), std::int64_t{1} << 40);
  EXPECT_EQ(GetPropValue(&sample, "Buddy").AsInteger(), ObjectToHandle(&buddy));
  EXPECT_EQ(GetObjectProp(&sample, "Buddy"), &buddy);
  // A null object clears the reference.
  SetObjectProp(&sample, "Buddy", nullptr);
  EXPECT_EQ(sample.Buddy(), nullptr);
}

// Each bad write raises its own class: an unknown name, the read-only Version, ordinal 3 outside
// saLeft..saCenter (0 to 2), an unknown value name, an object of the wrong class, a Variant for an
// event, and a read of a property the class lacks. The last checks show that the failed writes
// left Align and Buddy untouched.
TEST(Objects, BadPropertyWritesRaiseClearErrors) {
  TSample sample;
  TStringList wrongClass;
  try {
    SetPropValue(&sample, "Missing", Variant(1));
    FAIL();
  } catch (const EPropertyError& e) {
    EXPECT_EQ(e.Message(), "Eigenschaft Missing existiert nicht");
  }
  EXPECT_THROW(SetPropValue(&sample, "Version", Variant(1)), EPropertyError);
  EXPECT_THROW(SetPropValue(&sample, "Align", Variant(3)), ERangeError);
  EXPECT_THROW(SetPropValue(&sample, "Align", Variant(AnsiString("saNowhere"))), EVariantError);
  EXPECT_THROW(SetPropValue(&sample, "Buddy", Variant(ObjectToHandle(&wrongClass))), EInvalidCast);
  EXPECT_THROW(SetObjectProp(&sample, "Buddy", &wrongClass), EInvalidCast);
  EXPECT_THROW(SetPropValue(&sample, "OnClick", Variant(1)), EPropertyError);
  EXPECT_THROW(GetPropValue(&wrongClass, "Width"), EPropertyError);
  EXPECT_EQ(sample.Align(), saLeft);
  EXPECT_EQ(sample.Buddy(), nullptr);
}

// MethodAddress finds a published method regardless of case, and Bind ties it to an instance.
// SetMethodProp takes a std::any that holds an event of the property's exact type; a value of
// another type is refused and leaves the handler in place, while an empty any unassigns it.
TEST(Objects, EventPropertiesTakePublishedMethodsOfTheirType) {
  TSample sample;
  TSample handler;
  const TMethodInfo* method = handler.MethodAddress("handleclick");
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(handler.MethodAddress("Nope"), nullptr);
  SetMethodProp(&sample, "OnClick", method->Bind(&handler));
  sample.OnClick(&sample);
  EXPECT_EQ(handler.lastSender, &sample);
  EXPECT_TRUE(sample.OnClick == TNotifyEvent(&handler, &TSample::HandleClick));

  auto value = GetMethodProp(&sample, "OnClick");
  EXPECT_TRUE(std::any_cast<TNotifyEvent>(value) == sample.OnClick);

  // A closure of another type is refused; an empty value unassigns.
  using TOtherEvent = TEvent<void(TObject*, int)>;
  EXPECT_THROW(SetMethodProp(&sample, "OnClick", std::any(TOtherEvent())), EPropertyError);
  EXPECT_TRUE(sample.OnClick.Assigned());
  SetMethodProp(&sample, "OnClick", std::any());
  EXPECT_FALSE(sample.OnClick.Assigned());
  sample.OnClick(&sample); // unassigned: nothing happens
}

// Events built from an object and a member pointer are equal when both match. A lambda closure is
// equal only to its copies, so two lambdas on the same object differ; Data() still reports the
// object.
TEST(Objects, EventsCompareLikeMethodPointers) {
  TSample a;
  TSample b;
  TNotifyEvent e1(&a, &TSample::HandleClick);
  TNotifyEvent e2(&a, &TSample::HandleClick);
  EXPECT_TRUE(e1 == e2);
  EXPECT_FALSE(e1 == TNotifyEvent(&b, &TSample::HandleClick));
  EXPECT_FALSE(e1 == TNotifyEvent(&a, &TSample::OtherClick));
  EXPECT_TRUE(TNotifyEvent() == nullptr);
  // Closures: a copy equals its original; separately made ones differ even on the same object.
  TNotifyEvent c1(&a, [](TObject*) {});
  TNotifyEvent c2 = c1;
  EXPECT_TRUE(c1 == c2);
  EXPECT_FALSE(c1 == TNotifyEvent(&a, [](TObject*) {}));
  EXPECT_EQ(c1.Data(), &a);
}

// Assign with no shared protocol raises EConvertError naming the source class, or nil for a null
// source, and the target class.
TEST(Objects, AssignWithoutACommonProtocolRaisesConvertError) {
  TSample sample;
  TStringList list;
  try {
    list.Assign(&sample);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "TSample kann nicht zu TStringList zugewiesen werden");
  }
  try {
    sample.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "nil kann nicht zu TSample zugewiesen werden");
  }
}

} // namespace
