// The classes unit bindings as scripts see them in GlobalScriptUnit: members are found through
// the class chain of the script's class variables and called the way a designator calls them
// (object reference as the left value, arguments in the parameters).
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "script/fs_iclasses.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_xml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>

namespace {

// A host states that it wants the class bindings by placing the unit's component, which also
// links the unit (and with it the module registration) into the program.
const TClass placedClassesUnit = TfsClassesRTTI::StaticClass();

TfsClassVariable* ScriptClass(const std::string& name) {
  TfsClassVariable* cls = GlobalScriptUnit()->FindScriptClass(name);
  if (cls == nullptr) throw std::runtime_error("no script class " + name);
  return cls;
}

TfsCustomHelper* Member(const std::string& className, const std::string& member) {
  TfsCustomHelper* helper = ScriptClass(className)->FindClassMember(member);
  if (helper == nullptr) throw std::runtime_error("no member " + className + "." + member);
  return helper;
}

void StoreArgs(TfsCustomVariable* item, const std::vector<Variant>& args) {
  for (int i = 0; i < item->ParamCount(); ++i)
    item->ParamAt(i)->StoredValue =
        i < static_cast<int>(args.size()) ? args[static_cast<std::size_t>(i)] : Null();
}

// ClassName.Create(args)
Variant Construct(const std::string& className, const std::vector<Variant>& args = {}) {
  TfsClassVariable* cls = ScriptClass(className);
  TfsCustomHelper* create = cls->FindClassMember("Create");
  create->PrevItem = cls;
  create->LeftValue = cls->ReadValue();
  create->OwnerScript = GlobalScriptUnit();
  StoreArgs(create, args);
  return create->ReadValue();
}

// object.member(args), member found through the script class className; indexed properties read
// with their indices.
Variant Invoke(const Variant& object, const std::string& className, const std::string& member,
               const std::vector<Variant>& args = {}) {
  TfsCustomHelper* helper = Member(className, member);
  helper->PrevItem = nullptr;
  helper->LeftValue = object;
  helper->OwnerScript = GlobalScriptUnit();
  StoreArgs(helper, args);
  return helper->ReadValue();
}

std::vector<Variant> InvokeWithParams(const Variant& object, const std::string& className,
                                      const std::string& member, const std::vector<Variant>& args,
                                      Variant& result) {
  result = Invoke(object, className, member, args);
  std::vector<Variant> params;
  TfsCustomHelper* helper = Member(className, member);
  for (int i = 0; i < helper->ParamCount(); ++i)
    params.push_back(helper->ParamAt(i)->StoredValue);
  return params;
}

// object.member[indices] := value (or object.member := value without indices)
void Put(const Variant& object, const std::string& className, const std::string& member,
         const Variant& value, const std::vector<Variant>& indices = {}) {
  TfsCustomHelper* helper = Member(className, member);
  helper->PrevItem = nullptr;
  helper->LeftValue = object;
  helper->OwnerScript = GlobalScriptUnit();
  StoreArgs(helper, indices);
  helper->WriteValue(value);
}

// object[index] through the class's default property
Variant Default(const Variant& object, const std::string& className, int index) {
  auto* helper = ScriptClass(className)->DefaultIndexed;
  if (helper == nullptr) throw std::runtime_error(className + " has no default property");
  helper->PrevItem = nullptr;
  helper->LeftValue = object;
  StoreArgs(helper, {Variant(index)});
  return helper->ReadValue();
}

std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.ClassName();
  }
  return "";
}

AnsiString TempPath(const std::string& stem) {
  static std::atomic<int> counter{0};
  return FromNativePath(::testing::TempDir() + "classes_rtti_" + std::to_string(::getpid()) + "_" +
                        std::to_string(counter++) + "_" + stem);
}

std::string FileBytes(const AnsiString& path) {
  std::ifstream file(ToNativePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(ClassesRttiTest, ListKeepsObjectReferences) {
  Variant list = Construct("TList");
  Variant a = Construct("TStringList");
  Variant b = Construct("TStringList");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Add", {a})), "0");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Add", {b})), "1");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Remove", {Variant(12345)})), "-1");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "IndexOf", {b})), "1");
  EXPECT_TRUE(Default(list, "TList", 1) == b);
  Put(list, "TList", "Items", a, {Variant(1)});
  EXPECT_TRUE(Invoke(list, "TList", "Items", {Variant(1)}) == a);
  Invoke(list, "TList", "Insert", {Variant(0), Variant(0)});
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Count")), "3");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Remove", {a})), "1");
  Invoke(list, "TList", "Delete", {Variant(0)});
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Count")), "1");
  EXPECT_EQ(ErrorOf([&] { Default(list, "TList", 5); }), "EListError");
  // An entry whose object died reads back as a dead reference, never as an address.
  Invoke(a, "TObject", "Free");
  EXPECT_EQ(ErrorOf([&] { Invoke(Default(list, "TList", 0), "TObject", "ClassName"); }),
            "Exception");
  Invoke(list, "TList", "Clear");
  EXPECT_EQ(VarToStr(Invoke(list, "TList", "Count")), "0");
  Invoke(b, "TObject", "Free");
  Invoke(list, "TObject", "Free");
}

TEST(ClassesRttiTest, StringListThroughInheritedAndOwnMembers) {
  Variant s = Construct("TStringList");
  EXPECT_EQ(VarToStr(Invoke(s, "TObject", "ClassName")), "TStringList");
  // Add is registered on TStrings and found through TStringList's ancestor.
  Invoke(s, "TStringList", "Add", {Variant("b")});
  Invoke(s, "TStringList", "Add", {Variant("a")});
  Put(s, "TStringList", "Sorted", Variant(true));
  EXPECT_EQ(VarToStr(Default(s, "TStringList", 0)), "a");
  EXPECT_TRUE(Invoke(s, "TStringList", "Sorted") == Variant(true));

  Put(s, "TStringList", "Values", Variant("v"), {Variant("k")});
  EXPECT_EQ(VarToStr(Invoke(s, "TStringList", "Text")), "a\r\nb\r\nk=v\r\n");
  EXPECT_EQ(VarToStr(Invoke(s, "TStringList", "Values", {Variant("K")})), "v");
  EXPECT_EQ(VarToStr(Invoke(s, "TStringList", "Names", {Variant(2)})), "k");
  EXPECT_EQ(VarToStr(Invoke(s, "TStringList", "IndexOfName", {Variant("k")})), "2");

  Variant found;
  std::vector<Variant> params =
      InvokeWithParams(s, "TStringList", "Find", {Variant("b"), Variant(0)}, found);
  EXPECT_TRUE(found == Variant(true));
  EXPECT_EQ(VarToStr(params[1]), "1");

  Put(s, "TStringList", "Duplicates", Variant(2)); // dupError
  EXPECT_EQ(ErrorOf([&] { Invoke(s, "TStringList", "Add", {Variant("a")}); }), "EStringListError");
  EXPECT_EQ(ErrorOf([&] { Put(s, "TStringList", "Duplicates", Variant(7)); }), "ERangeError");

  Put(s, "TStringList", "Sorted", Variant(false));
  Put(s, "TStringList", "CommaText", Variant("x,\"y z\",w"));
  EXPECT_EQ(VarToStr(Invoke(s, "TStringList", "Count")), "3");
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "Strings", {Variant(1)})), "y z");
  Put(s, "TStrings", "Strings", Variant("Y"), {Variant(1)});
  Invoke(s, "TStrings", "Move", {Variant(0), Variant(2)});
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "CommaText")), "Y,w,x");
  Invoke(s, "TStringList", "Sort");
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "CommaText")), "w,x,Y");
  Invoke(s, "TStrings", "Insert", {Variant(0), Variant("first")});
  Invoke(s, "TStrings", "Delete", {Variant(1)});
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "IndexOf", {Variant("Y")})), "2");
  EXPECT_EQ(ErrorOf([&] { Invoke(s, "TStrings", "Strings", {Variant(9)}); }), "EStringListError");

  Variant other = Construct("TStringList");
  Invoke(s, "TStrings", "AddObject", {Variant("obj"), other});
  EXPECT_TRUE(Invoke(s, "TStrings", "Objects", {Variant(3)}) == other);
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "IndexOfObject", {other})), "3");
  Put(s, "TStrings", "Objects", Variant(0), {Variant(3)});
  EXPECT_EQ(VarToStr(Invoke(s, "TStrings", "Objects", {Variant(3)})), "0");
  // A number that is no object cannot stand in an object slot.
  EXPECT_EQ(ErrorOf([&] {
              Invoke(s, "TStrings", "InsertObject", {Variant(0), Variant("n"), Variant(5)});
            }),
            "Exception");

  Invoke(other, "TPersistent", "Assign", {s});
  EXPECT_EQ(VarToStr(Invoke(other, "TStrings", "Text")), VarToStr(Invoke(s, "TStrings", "Text")));
  Invoke(other, "TStrings", "Clear");
  EXPECT_EQ(VarToStr(Invoke(other, "TStrings", "Count")), "0");

  Invoke(other, "TObject", "Free");
  Invoke(s, "TObject", "Free");
}

TEST(ClassesRttiTest, FileAndMemoryStreams) {
  const AnsiString path = TempPath("stream.txt");
  Variant file = Construct("TFileStream", {Variant(path), Variant(65535)});
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Write", {Variant("hello world"), Variant(5)})), "5");
  // A count beyond the text writes only the text.
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Write", {Variant("!!"), Variant(1000)})), "2");
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Size")), "7");
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Seek", {Variant(1), Variant(0)})), "1");
  Variant read;
  std::vector<Variant> params =
      InvokeWithParams(file, "TStream", "Read", {Variant(""), Variant(1000)}, read);
  EXPECT_EQ(VarToStr(read), "6");
  EXPECT_EQ(VarToStr(params[0]), "ello!!");
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Position")), "7");
  Put(file, "TStream", "Position", Variant(0));
  params = InvokeWithParams(file, "TStream", "Read", {Variant(""), Variant(2)}, read);
  EXPECT_EQ(VarToStr(params[0]), "he");
  EXPECT_EQ(VarToStr(Invoke(file, "TStream", "Seek", {Variant(0), Variant(9)})), "-1");

  Variant memory = Construct("TMemoryStream");
  Put(file, "TStream", "Position", Variant(0));
  EXPECT_EQ(VarToStr(Invoke(memory, "TStream", "CopyFrom", {file, Variant(0)})), "7");
  Invoke(file, "TObject", "Free");
  EXPECT_EQ(FileBytes(path), "hello!!");

  const AnsiString copy = TempPath("copy.txt");
  Invoke(memory, "TMemoryStream", "SaveToFile", {Variant(copy)});
  EXPECT_EQ(FileBytes(copy), "hello!!");
  Invoke(memory, "TMemoryStream", "Clear");
  EXPECT_EQ(VarToStr(Invoke(memory, "TStream", "Size")), "0");
  Invoke(memory, "TMemoryStream", "LoadFromFile", {Variant(path)});
  EXPECT_EQ(VarToStr(Invoke(memory, "TStream", "Size")), "7");

  // Lists to and from streams and files.
  Variant lines = Construct("TStringList");
  Put(lines, "TStrings", "Text", Variant("a\nb"));
  Variant target = Construct("TMemoryStream");
  Invoke(lines, "TStrings", "SaveToStream", {target});
  Put(target, "TStream", "Position", Variant(0));
  Variant again = Construct("TStringList");
  Invoke(again, "TStrings", "LoadFromStream", {target});
  EXPECT_EQ(VarToStr(Invoke(again, "TStrings", "Text")), "a\r\nb\r\n");
  Invoke(lines, "TStrings", "SaveToFile", {Variant(copy)});
  Invoke(again, "TStrings", "Clear");
  Invoke(again, "TStrings", "LoadFromFile", {Variant(copy)});
  EXPECT_EQ(VarToStr(Invoke(again, "TStrings", "Count")), "2");
  Invoke(memory, "TMemoryStream", "LoadFromStream", {target});
  EXPECT_EQ(VarToStr(Invoke(memory, "TStream", "Size")), "6");
  Invoke(memory, "TMemoryStream", "SaveToStream", {target});
  EXPECT_EQ(VarToStr(Invoke(target, "TStream", "Size")), "12");
  // A stream argument is required.
  EXPECT_EQ(ErrorOf([&] { Invoke(again, "TStrings", "LoadFromStream", {Variant(0)}); }),
            "EAccessViolation");
  // The wrong kind of object is refused.
  EXPECT_EQ(ErrorOf([&] { Invoke(again, "TStrings", "LoadFromStream", {lines}); }), "EInvalidCast");

  for (const Variant& object : {memory, lines, target, again})
    Invoke(object, "TObject", "Free");
  DeleteFile(path);
  DeleteFile(copy);

  EXPECT_EQ(ErrorOf([&] {
              Construct("TFileStream", {Variant(TempPath("missing/x.txt")), Variant(0)});
            }),
            "EFOpenError");
}

TEST(ClassesRttiTest, ComponentsTakeTheirOwner) {
  Variant owner = Construct("TComponent", {Variant(0)});
  EXPECT_EQ(VarToStr(Invoke(owner, "TComponent", "Owner")), "0");
  Variant child = Construct("TComponent", {owner});
  EXPECT_TRUE(Invoke(child, "TComponent", "Owner") == owner);
  // Published properties come from the runtime layer's type information.
  Put(child, "TComponent", "Name", Variant("Child1"));
  Put(child, "TComponent", "Tag", Variant(42));
  EXPECT_EQ(VarToStr(Invoke(child, "TComponent", "Name")), "Child1");
  EXPECT_EQ(VarToStr(Invoke(child, "TComponent", "Tag")), "42");
  EXPECT_EQ(ErrorOf([&] { Put(child, "TComponent", "Name", Variant("1 bad")); }),
            "EComponentError");
  const TObjectHandle childHandle = child.AsInteger();
  Invoke(owner, "TObject", "Free");
  EXPECT_FALSE(IsLiveHandle(childHandle));
}

TEST(ClassesRttiTest, ScriptsFreeOnlyWhatTheyMayFree) {
  // A host object declared to the script belongs to the host.
  TStringList hostList;
  const Variant host(ObjectToHandle(&hostList));
  EXPECT_EQ(ErrorOf([&] { Invoke(host, "TObject", "Free"); }), "EInvalidPointer");
  EXPECT_TRUE(IsLiveHandle(host.AsInteger()));

  // An owned component leaves its owner when freed.
  TComponent hostOwner(nullptr);
  auto* owned = new TComponent(&hostOwner);
  Invoke(Variant(ObjectToHandle(owned)), "TObject", "Free");
  EXPECT_EQ(hostOwner.ComponentCount(), 0);

  // A collection item leaves its collection.
  TCollection collection(TCollectionItem::StaticClass());
  collection.Add();
  collection.Add();
  const Variant collectionRef(ObjectToHandle(&collection));
  EXPECT_EQ(VarToStr(Invoke(collectionRef, "TCollection", "Count")), "2");
  Variant item = Default(collectionRef, "TCollection", 1);
  EXPECT_EQ(VarToStr(Invoke(item, "TObject", "ClassName")), "TCollectionItem");
  Invoke(item, "TObject", "Free");
  EXPECT_EQ(collection.Count(), 1);
  Invoke(collectionRef, "TCollection", "Clear");
  EXPECT_EQ(collection.Count(), 0);

  // Freeing twice reaches a dead reference, not freed memory.
  Variant list = Construct("TList");
  Invoke(list, "TObject", "Free");
  EXPECT_NE(ErrorOf([&] { Invoke(list, "TObject", "Free"); }), "");
  EXPECT_EQ(ErrorOf([&] { Invoke(Variant(0), "TObject", "Free"); }), "EAccessViolation");
}

TEST(ClassesRttiTest, ConstructionFollowsTheNamedClass) {
  // TObject's constructor builds the class the script named.
  Variant memory = Construct("TMemoryStream");
  EXPECT_EQ(VarToStr(Invoke(memory, "TObject", "ClassName")), "TMemoryStream");
  Invoke(memory, "TObject", "Free");
  // Abstract classes cannot be built.
  EXPECT_EQ(ErrorOf([] { Construct("TStrings"); }), "EInvalidOperation");
  EXPECT_EQ(ErrorOf([] { Construct("TStream"); }), "EInvalidOperation");
  // A member used on an object of another class is refused.
  Variant list = Construct("TList");
  EXPECT_NE(ErrorOf([&] { Invoke(list, "TStrings", "Add", {Variant("x")}); }), "");
  EXPECT_EQ(ErrorOf([&] { Invoke(list, "TStrings", "Count"); }), "EInvalidCast");
  Invoke(list, "TObject", "Free");
}

TEST(ClassesRttiTest, XmlDocumentsAndItems) {
  if constexpr (!std::is_base_of_v<TObject, TfsXMLItem>) {
    GTEST_SKIP() << "the XML classes are not objects of the class family yet";
  } else {
    Variant document = Construct("TfsXMLDocument");
    Variant root = Invoke(document, "TfsXMLDocument", "Root");
    Put(root, "TfsXMLItem", "Name", Variant("grammar"));
    Variant item = Invoke(root, "TfsXMLItem", "Add");
    Put(item, "TfsXMLItem", "Name", Variant("rule"));
    Put(item, "TfsXMLItem", "Text", Variant("name=\"a&#60;b\" x=\"1\""));
    Put(item, "TfsXMLItem", "Data", Variant(7));
    EXPECT_EQ(VarToStr(Invoke(item, "TfsXMLItem", "Prop", {Variant("name")})), "a<b");
    EXPECT_EQ(VarToStr(Invoke(item, "TfsXMLItem", "Data")), "7");
    EXPECT_TRUE(Invoke(item, "TfsXMLItem", "Parent") == root);
    EXPECT_TRUE(Invoke(item, "TfsXMLItem", "Root") == root);
    EXPECT_TRUE(Default(root, "TfsXMLItem", 0) == item);
    EXPECT_EQ(ErrorOf([&] { Default(root, "TfsXMLItem", 1); }), "EListError");
    EXPECT_EQ(VarToStr(Invoke(root, "TfsXMLItem", "Find", {Variant("RULE")})), "0");
    Variant other = Invoke(root, "TfsXMLItem", "FindItem", {Variant("other")});
    EXPECT_EQ(VarToStr(Invoke(root, "TfsXMLItem", "Count")), "2");

    // A standalone item joins the tree, which then owns it.
    Variant loose = Construct("TfsXMLItem");
    Put(loose, "TfsXMLItem", "Name", Variant("loose"));
    Invoke(root, "TfsXMLItem", "InsertItem", {Variant(0), loose});
    EXPECT_TRUE(Invoke(loose, "TfsXMLItem", "Parent") == root);
    // An item in a tree may be freed: it leaves its parent.
    Invoke(other, "TObject", "Free");
    EXPECT_EQ(VarToStr(Invoke(root, "TfsXMLItem", "Count")), "2");
    // Neither a tree inside itself nor a document's root elsewhere.
    EXPECT_EQ(ErrorOf([&] { Invoke(item, "TfsXMLItem", "AddItem", {root}); }), "EInvalidOperation");
    Variant second = Construct("TfsXMLDocument");
    Variant secondRoot = Invoke(second, "TfsXMLDocument", "Root");
    EXPECT_EQ(ErrorOf([&] { Invoke(item, "TfsXMLItem", "AddItem", {secondRoot}); }),
              "EInvalidPointer");
    EXPECT_EQ(ErrorOf([&] { Invoke(secondRoot, "TObject", "Free"); }), "EInvalidPointer");

    // Through a stream and a file into the second document.
    Variant stream = Construct("TMemoryStream");
    Invoke(document, "TfsXMLDocument", "SaveToStream", {stream});
    Put(stream, "TStream", "Position", Variant(0));
    Invoke(second, "TfsXMLDocument", "LoadFromStream", {stream});
    secondRoot = Invoke(second, "TfsXMLDocument", "Root");
    EXPECT_EQ(VarToStr(Invoke(secondRoot, "TfsXMLItem", "Name")), "grammar");
    EXPECT_EQ(VarToStr(Invoke(secondRoot, "TfsXMLItem", "Count")), "2");
    const AnsiString path = TempPath("doc.xml");
    Invoke(document, "TfsXMLDocument", "SaveToFile", {Variant(path)});
    Invoke(secondRoot, "TfsXMLItem", "Clear");
    Invoke(second, "TfsXMLDocument", "LoadFromFile", {Variant(path)});
    secondRoot = Invoke(second, "TfsXMLDocument", "Root");
    Variant rule = Default(secondRoot, "TfsXMLItem", 1);
    EXPECT_EQ(VarToStr(Invoke(rule, "TfsXMLItem", "Prop", {Variant("x")})), "1");
    DeleteFile(path);

    const TObjectHandle looseHandle = loose.AsInteger();
    for (const Variant& object : {document, second, stream})
      Invoke(object, "TObject", "Free");
    EXPECT_FALSE(IsLiveHandle(looseHandle));
  }
}

TEST(ClassesRttiTest, ConstantsAndEnumerations) {
  TfsScript* global = GlobalScriptUnit();
  struct Case {
    const char* name;
    int value;
  } cases[] = {{"fmCreate", 65535},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},
               {"fmOpenReadWrite", 2},  {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32},
               {"fmShareDenyNone", 64}, {"soFromBeginning", 0},   {"soFromCurrent", 1},
               {"soFromEnd", 2},        {"dupIgnore", 0},         {"dupAccept", 1},
               {"dupError", 2},         {"poPortrait", 0},        {"poLandscape", 1}};
  for (const Case& c : cases) {
    TfsCustomVariable* item = global->FindScriptItem(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(VarToStr(item->ReadValue()), std::to_string(c.value)) << c.name;
  }
  EXPECT_EQ(global->FindScriptItem("TDuplicates")->TypeCode, fvtEnum);
  EXPECT_EQ(Member("TStringList", "Duplicates")->TypeCode, fvtEnum);
  EXPECT_EQ(Member("TStringList", "Sorted")->TypeCode, fvtBool);
  EXPECT_EQ(ScriptClass("TStringList")->DefaultIndexed, Member("TStrings", "Strings"));
}

} // namespace
