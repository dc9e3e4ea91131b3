// The script object (item table, declarations, clearing, run flags, run-line notification,
// procedures) and the statements.
#include "tests/script/InterpreterSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace interp_test;

namespace {

// Two scripts: global receives the base types from the system library module, and script is
// chained to it as parent, so a lookup that misses in script goes on into global, as the Shared
// and TypeCodeOfName tests below rely on.
class ScriptTest : public ::testing::Test {
protected:
  // Typed declarations in script resolve type names such as Integer only through a parent that
  // declares them, so global is filled and linked here, before any test body runs.
  void SetUp() override {
    DeclareBaseTypes(global);
    script.ParentScript = &global;
  }
  // Looks the name up through the parent chain and dereferences the result directly, so callers
  // pass only names they know exist.
  Variant Value(const std::string& name) { return script.FindScriptItem(name)->ReadValue(); }
  TfsStatement& Main() { return *script.MainStatement(); }

  // Members are constructed in declaration order and destroyed in reverse, so global is built
  // before script and outlives it, and script's parent pointer stays valid throughout.
  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

// ---- item table and declarations ---------------------------------------------------------------

TEST_F(ScriptTest, ItemTableFindsNewestOfANameUnderTheLocaleAwareCaseRule) {
  // Names are handed to the script in the ANSI code page, so each UTF-8 literal is converted
  // first; ö and Ö must then fold together, while ß stays as it is.
  const AnsiString name = Utf8ToAnsi("Größe");
  script.DeclareScriptVariable(name, "Integer", Variant(1));
  EXPECT_EQ(script.FindScriptItem(Utf8ToAnsi("gRÖßE"))->ReadValue(), Variant(1));
  EXPECT_EQ(script.FindScriptItem(Utf8ToAnsi("Grösse")), nullptr) << "ß equals ss only in order";

  // Added directly rather than declared, because a declaration would be skipped for a known name;
  // differing only in case, this item covers the older one for every lookup.
  auto* newer = new TfsVariable(Utf8ToAnsi("GRÖßE"), fvtInt, "Integer");
  script.AddScriptItem(newer->ItemName(), newer);
  EXPECT_EQ(script.FindLocalScriptItem(name), newer);
  for (int i = 0; i < 200; ++i) // many other names do not disturb the lookup
    script.AddScriptItem("v" + std::to_string(i), new TfsVariable("v", fvtInt, ""));
  EXPECT_EQ(script.FindLocalScriptItem(name), newer);

  // Removing the newest uncovers the older one.
  script.RemoveScriptItem(newer);
  // RemoveScriptItem only unlinks the item; the test deletes it itself, so once removed the object
  // is the caller's to free.
  delete newer;
  EXPECT_EQ(script.FindLocalScriptItem(name)->ReadValue(), Variant(1));
  // An empty name matches nothing, even with hundreds of items in the table.
  EXPECT_EQ(script.FindLocalScriptItem(""), nullptr);

  // Removing a covered entry leaves the newest in place; removing the last leaves none.
  auto* middle = new TfsVariable(name, fvtInt, "Integer");
  auto* top = new TfsVariable(name, fvtInt, "Integer");
  script.AddScriptItem(name, middle);
  script.AddScriptItem(name, top);
  // middle is covered by top, and unlinking it must leave top as the newest entry of the name.
  script.RemoveScriptItem(middle);
  delete middle;
  EXPECT_EQ(script.FindLocalScriptItem(name), top);
  script.RemoveScriptItem(top);
  delete top;
  // After both removals, the variable first declared with value 1 is the only entry left; removing
  // and deleting it leaves the name unknown.
  TfsCustomVariable* oldest = script.FindLocalScriptItem(name);
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->ReadValue(), Variant(1));
  script.RemoveScriptItem(oldest);
  delete oldest;
  EXPECT_EQ(script.FindLocalScriptItem(name), nullptr);

  // Longer names are folded eight bytes at a time: plain ASCII words and words holding other
  // letters must fold alike wherever the case differs.
  const struct {
    // The name as declared, in UTF-8.
    const char* declared;
    // The same name in a different case, which must still find the declared entry.
    const char* looked;
  } longNames[] = {
      {"AufpreisFuerUeberbreite", "aufpreisfuerueberBREITE"},
      {"ÜberbreiteAufpreis", "üBERBREITEaufpreis"},
      {"Aufpreis_Überbreite_Zuschlag", "AUFPREIS_üBERBREITE_zuschlag"},
      {"abcdefgh", "ABCDEFGH"},
      {"[\\]^_@abc", "[\\]^_@ABC"},
  };
  // The last entry pairs characters that sit exactly 0x20 below "{|}~\x7f`"; declaring it lets the
  // final lookup check that such non-letters are not folded onto their neighbours.
  for (const auto& c : longNames) {
    // Each variable holds its own UTF-8 text, so a match proves that the exact entry was found and
    // not another long name that shares a block.
    script.DeclareScriptVariable(Utf8ToAnsi(c.declared), "String", Variant(c.declared));
    TfsCustomVariable* found = script.FindScriptItem(Utf8ToAnsi(c.looked));
    ASSERT_NE(found, nullptr) << c.looked;
    EXPECT_EQ(found->ReadValue(), Variant(c.declared));
  }
  // Differs from a declared name only in its last byte, f for e, so the fold must compare the tail
  // after the full eight-byte blocks as well.
  EXPECT_EQ(script.FindScriptItem("AufpreisFuerUeberbreitf"), nullptr);
  EXPECT_EQ(script.FindScriptItem("{|}~\x7f`abc"), nullptr) << "only letters fold";
}

TEST_F(ScriptTest, DeclarationsSkipKnownNamesButMethodsStack) {
  // global declares Shared; script's later declaration of shared finds that name through the
  // parent and adds nothing, so the value stays Integer 1 and not "x".
  global.DeclareScriptVariable("Shared", "Integer", Variant(1));
  script.DeclareScriptVariable("shared", "String", Variant("x"));
  EXPECT_EQ(script.FindLocalScriptItem("Shared"), nullptr);
  EXPECT_EQ(Value("SHARED"), Variant(1));

  // A constant ignores writes: after writing 99 it still reads 10, and its type code comes from
  // "Integer".
  script.DeclareScriptConst("Limit", "Integer", Variant(10));
  TfsCustomVariable* limit = script.FindScriptItem("Limit");
  limit->WriteValue(Variant(99));
  EXPECT_EQ(limit->ReadValue(), Variant(10));
  EXPECT_EQ(limit->TypeCode, fvtInt);

  int firstCalls = 0, secondCalls = 0;
  // Unlike variables, a second method with the same header is added and hides the first, so
  // calling Pick runs only the second handler, once.
  script.DeclareScriptMethod("function Pick: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               ++firstCalls;
                               return Variant(1);
                             });
  script.DeclareScriptMethod("function Pick: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               ++secondCalls;
                               return Variant(2);
                             });
  // Dsg resolves Pick when the designator is built, and ReadValue calls the handler; the
  // unique_ptr frees the designator when the test ends.
  std::unique_ptr<TfsDesignator> pick(Dsg(script, "Pick"));
  EXPECT_EQ(pick->ReadValue(), Variant(2));
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(secondCalls, 1);
}

TEST_F(ScriptTest, EnumerationsAndObjects) {
  // Spaces around the commas are trimmed, and enumeration values count up from 0, so alBottom is
  // 2.
  script.DeclareScriptEnum("TAlign", "alNone, alTop ,alBottom");
  // Set members take successive bit values 1, 2 and 4, so the third, fsUnderline, is 4.
  script.DeclareScriptEnumSet("TStyle", "fsBold,fsItalic,fsUnderline");
  EXPECT_EQ(Value("alBottom"), Variant(2));
  EXPECT_EQ(Value("fsUnderline"), Variant(4));
  EXPECT_EQ(script.FindScriptItem("TAlign")->TypeCode, fvtEnum);
  EXPECT_TRUE(script.FindScriptItem("alTop")->WriteLocked);

  TStringList list;
  // The object is stored as an integer handle, and HandleToObject must map that handle back to the
  // same address.
  script.DeclareScriptObject("List", &list);
  EXPECT_EQ(HandleToObject(Value("List").AsInteger()), &list);
}

// Constants and enumeration values become items only when something finds or lists them; until
// then they must behave as if they had been made at once: hidden by a newer item of their name,
// hiding an older one, listed in order, and kept or dropped by a clear as their origin says.
TEST_F(ScriptTest, ConstantsMadeOnFirstLookBehaveAsMadeAtOnce) {
  // Declarations made while InstallingModules is set belong to the bindings; the second half of
  // this test shows they survive ClearScriptProgram.
  script.InstallingModules = true;
  script.DeclareScriptConst("Bound", "Integer", Variant(5));
  script.DeclareScriptEnum("TKind", "kOne, kTwo");
  script.InstallingModules = false;
  // Bound is already known, so this declaration is skipped and Bound keeps Integer 5.
  script.DeclareScriptConst("Bound", "String", Variant("skipped: the name is known"));
  script.DeclareScriptConst("Mine", "String", Variant("m"));
  // Added after kTwo was declared but before anything made it, so this item must hide the lazily
  // made enumeration value all the same.
  auto* hiding = new TfsVariable("kTwo", fvtInt, "Integer");
  script.AddScriptItem("kTwo", hiding);
  // The set member bound is declared after the constant Bound and matches it case-insensitively,
  // so lookups find the set value 4.
  script.DeclareScriptEnumSet("TFlags", "fA,fB,bound");

  EXPECT_EQ(script.FindScriptItem("KTWO"), hiding);
  EXPECT_EQ(script.FindScriptItem("bound")->ReadValue(), Variant(4)) << "the newest wins";
  TfsCustomVariable* mine = script.FindScriptItem("mine");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(script.FindScriptItem("Mine"), mine) << "made once";
  EXPECT_EQ(mine->ReadValue(), Variant("m"));
  EXPECT_EQ(mine->TypeCode, fvtString);
  mine->WriteValue(Variant("changed"));
  EXPECT_EQ(mine->ReadValue(), Variant("m")) << "read-only";
  TfsCustomVariable* kind = script.FindScriptItem("TKind");
  EXPECT_EQ(kind->TypeCode, fvtEnum);
  EXPECT_FALSE(kind->WriteLocked) << "the type item was never read-only";

  struct Listed {
    std::string name, typeText;
    Variant value;
    bool locked;
  };
  // Walks the table in order, which forces every lazily made entry to exist; each slot's Variable
  // pointer must equal its Object.
  auto listing = [&] {
    std::vector<Listed> listed;
    const TfsItemTable& table = script.ItemTable();
    for (int i = 0; i < table.Count(); ++i) {
      const auto* item = dynamic_cast<const TfsCustomVariable*>(table.At(i).Object);
      EXPECT_NE(item, nullptr) << table.At(i).Name;
      if (item == nullptr) continue;
      EXPECT_EQ(table.At(i).Variable, item);
      listed.push_back({item->ItemName(), item->TypeText, item->StoredValue, item->WriteLocked});
    }
    return listed;
  };
  std::vector<Listed> listed = listing();
  // Entries keep declaration order, with lazy ones in place: the Integer kTwo sits after Mine,
  // where it was added; type items hold Null and stay unlocked; the skipped second Bound never
  // appears.
  const std::vector<Listed> expected = {
      {"Bound", "Integer", Variant(5), true}, {"TKind", "TKind", Null(), false},
      {"kOne", "TKind", Variant(0), true},    {"kTwo", "TKind", Variant(1), true},
      {"Mine", "String", Variant("m"), true}, {"kTwo", "Integer", Null(), false},
      {"TFlags", "TFlags", Null(), false},    {"fA", "TFlags", Variant(1), true},
      {"fB", "TFlags", Variant(2), true},     {"bound", "TFlags", Variant(4), true},
  };
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(listed[i].name, expected[i].name);
    EXPECT_EQ(listed[i].typeText, expected[i].typeText);
    // A Null expected value matches only a Null listed value; any other value is compared with ==.
    EXPECT_TRUE(listed[i].value.IsNull() ? expected[i].value.IsNull()
                                         : listed[i].value == expected[i].value);
    EXPECT_EQ(listed[i].locked, expected[i].locked);
  }

  // A clear keeps what the bindings declared, made or not; removing the bindings drops it.
  TfsScript fresh(nullptr);
  fresh.ParentScript = &global;
  // Kept, TMade and mA are binding items; Cleared and ClearedToo, declared after the flag is
  // reset, are program items.
  fresh.InstallingModules = true;
  fresh.DeclareScriptConst("Kept", "Integer", Variant(1));
  fresh.DeclareScriptEnum("TMade", "mA");
  fresh.InstallingModules = false;
  fresh.DeclareScriptConst("Cleared", "Integer", Variant(2));
  fresh.DeclareScriptConst("ClearedToo", "Integer", Variant(3));
  // mA and ClearedToo are made here by looking them up, while Kept and Cleared stay unmade, so the
  // clear is tested on made and unmade entries of both origins.
  ASSERT_NE(fresh.FindScriptItem("mA"), nullptr);
  ASSERT_NE(fresh.FindScriptItem("ClearedToo"), nullptr);
  fresh.ClearScriptProgram();
  EXPECT_EQ(fresh.FindScriptItem("Cleared"), nullptr);
  EXPECT_EQ(fresh.FindScriptItem("ClearedToo"), nullptr);
  EXPECT_EQ(fresh.FindScriptItem("Kept")->ReadValue(), Variant(1));
  EXPECT_EQ(fresh.FindScriptItem("mA")->ReadValue(), Variant(0));
  // Three entries remain: Kept, TMade and mA.
  EXPECT_EQ(fresh.ItemTable().Count(), 3);
  // Declared after the flag is off, so Later is a program item; RemoveBindingModules drops Kept,
  // TMade and mA and leaves only Later.
  fresh.DeclareScriptConst("Later", "Integer", Variant(4));
  fresh.RemoveBindingModules();
  EXPECT_EQ(fresh.FindScriptItem("Kept"), nullptr);
  EXPECT_EQ(fresh.FindScriptItem("TMade"), nullptr);
  EXPECT_EQ(fresh.FindScriptItem("Later")->ReadValue(), Variant(4));
  EXPECT_EQ(fresh.ItemTable().Count(), 1);
}

// orphan has no parent declaring base types, so Integer falls back to fvtClass, as an empty name
// does even in script, and a variable declared in orphan gets that code.
TEST_F(ScriptTest, TypeNamesNeedAParentThatDeclaresThem) {
  TfsScript orphan(nullptr);
  EXPECT_EQ(TypeCodeOfName("Integer", &orphan), fvtClass);
  EXPECT_EQ(TypeCodeOfName("Integer", &script), fvtInt);
  EXPECT_EQ(TypeCodeOfName("", &script), fvtClass);
  orphan.DeclareScriptVariable("v", "Integer", Variant(3));
  EXPECT_EQ(orphan.FindScriptItem("v")->TypeCode, fvtClass);
}

TEST_F(ScriptTest, DeclarationTexts) {
  struct Param {
    const char* name;
    TfsVarType type;
    bool byReference;
    bool mayOmit;
    Variant defaultArg;
  };
  struct Case {
    const char* text;
    const char* name;
    TfsVarType result;
    bool macro;
    std::vector<Param> params;
  };
  // The first case shows a shared group "b,h: String" giving two parameters, const not counting as
  // var, and a default making the parameter omissible. Procedures report fvtClass as result type,
  // and keywords match in any case.
  const Case cases[] = {
      {"function XLS(b,h: String; const ShowSheet: boolean = false) : Boolean",
       "XLS",
       fvtBool,
       false,
       {{"b", fvtString, false, false, Null()},
        {"h", fvtString, false, false, Null()},
        {"ShowSheet", fvtBool, false, true, Variant(false)}}},
      {"procedure Inc(var i: Integer; incr: Integer = 1)",
       "Inc",
       fvtClass,
       false,
       {{"i", fvtInt, true, false, Null()}, {"incr", fvtInt, false, true, Variant(1)}}},
      {"Procedure  Move2MultiMon(AForm: TForm)",
       "Move2MultiMon",
       fvtClass,
       false,
       {{"AForm", fvtClass, false, false, Null()}}},
      {"function Pi: Extended", "Pi", fvtFloat, false, {}},
      {"macrofunction Show(e: String): String",
       "Show",
       fvtString,
       true,
       {{"e", fvtString, false, false, Null()}}},
      {"FUNCTION F(a: Integer = -5; s: String = 'x'; v: Variant = Unknown): Integer",
       "F",
       fvtInt,
       false,
       {{"a", fvtInt, false, true, Variant(-5)},
        {"s", fvtString, false, true, Variant("x")},
        {"v", fvtVariant, false, false, Null()}}},
      // Malformed texts end without hanging; a group without a type adds nothing.
      {"procedure X(a: Integer; b c; ; d",
       "X",
       fvtClass,
       false,
       {{"a", fvtInt, false, false, Null()}}},
      {"procedure Y(", "Y", fvtClass, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // ParseDeclaration hands over ownership of the parsed item; for macrofunction texts
    // PassesSource is true.
    std::unique_ptr<TfsCustomVariable> parsed = ParseDeclaration(c.text, &script);
    EXPECT_EQ(parsed->ItemName(), c.name);
    EXPECT_EQ(parsed->TypeCode, c.result);
    EXPECT_EQ(parsed->PassesSource, c.macro);
    ASSERT_EQ(parsed->ParamCount(), static_cast<int>(c.params.size()));
    for (std::size_t i = 0; i < c.params.size(); ++i) {
      TfsParamItem* param = parsed->ParamAt(static_cast<int>(i));
      EXPECT_EQ(param->ItemName(), c.params[i].name);
      EXPECT_EQ(param->TypeCode, c.params[i].type);
      EXPECT_EQ(param->ByReference, c.params[i].byReference);
      EXPECT_EQ(param->MayOmit, c.params[i].mayOmit);
      if (c.params[i].defaultArg.IsNull())
        EXPECT_TRUE(param->DefaultArg.IsNull());
      else
        EXPECT_EQ(param->DefaultArg, c.params[i].defaultArg);
    }
  }
}

TEST_F(ScriptTest, TypeCompatibility) {
  struct Case {
    TfsVarType target;
    const char* targetName;
    TfsVarType source;
    const char* sourceName;
    bool accepted;
  };
  // The hierarchy is TStringList under TStrings under TPersistent under TObject, with TComponent a
  // sibling branch under TPersistent; a subclass may stand for its base but not the reverse, and
  // siblings never.
  global.DeclareScriptClass(TObject::StaticClass(), "");
  global.DeclareScriptClass(TPersistent::StaticClass(), "TObject");
  global.DeclareScriptClass(TStrings::StaticClass(), "TPersistent");
  global.DeclareScriptClass(TStringList::StaticClass(), "TStrings");
  global.DeclareScriptClass(TComponent::StaticClass(), "TPersistent");
  // Each case asks whether source may go into target; enum names compare case-insensitively, and
  // an integer is accepted into an enumeration.
  const Case cases[] = {
      {fvtInt, "", fvtFloat, "", true},
      {fvtFloat, "", fvtInt, "", true},
      {fvtString, "", fvtChar, "", true},
      {fvtBool, "", fvtInt, "", false},
      {fvtConstructor, "", fvtVariant, "", false},
      {fvtVariant, "", fvtClass, "X", true},
      {fvtClass, "TStrings", fvtClass, "TStringList", true},
      {fvtClass, "TStringList", fvtClass, "TStrings", false},
      {fvtClass, "TStrings", fvtClass, "TComponent", false},
      {fvtEnum, "TAlign", fvtEnum, "talign", true},
      {fvtEnum, "TAlign", fvtEnum, "TStyle", false},
      {fvtEnum, "TAlign", fvtInt, "", true},
      {fvtArray, "", fvtString, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target) + c.targetName + "<-" + std::to_string(c.source) +
                 c.sourceName);
    EXPECT_EQ(TypeCodesCompatible(c.target, c.targetName, c.source, c.sourceName, &script),
              c.accepted);
  }
  // Int and float are compatible both ways as codes, yet a variable check is directional: an
  // Integer variable rejects a Double expression, while a Double variable accepts an Integer.
  TfsVariable integer("i", fvtInt, "Integer");
  TfsVariable real("d", fvtFloat, "Double");
  EXPECT_FALSE(VariableAcceptsExpression(integer, real, &script));
  EXPECT_TRUE(VariableAcceptsExpression(real, integer, &script));
}

// A binding module that counts its instances and declares one function and one variable.
int liveModules = 0;
// The constructor increments liveModules and the destructor decrements it, so the counter equals
// the number of instances alive at any moment.
class TCountingModule : public TfsRTTIModule {
public:
  explicit TCountingModule(TfsScript* script) : TfsRTTIModule(script) {
    ++liveModules;
    script->DeclareModuleMethod(
        "function Answer: Integer",
        [](TObject*, TClass, const AnsiString&, TfsMethodHelper*) { return Variant(42); });
    // Declared while the module is built, so ClearScriptProgram keeps ModuleState as a binding
    // item.
    script->DeclareScriptVariable("ModuleState", "Integer", Variant(7));
  }
  ~TCountingModule() override { --liveModules; }
};

TEST_F(ScriptTest, ClearKeepsBindingModulesAndTheirItems) {
  // The registration lasts for the whole test, so the registry listing checked at the end still
  // holds the name.
  TfsBindingModuleRegistration<TCountingModule> registration("CountingTest", fmoExtraControls + 1);
  {
    TfsScript unit(nullptr);
    unit.ParentScript = &global;
    unit.InstallBindingModules();
    // A second install must not create another instance: the count stays 1.
    unit.InstallBindingModules();
    EXPECT_EQ(liveModules, 1);
    unit.DeclareScriptVariable("Mine", "Integer", Variant(1));
    // Stale compile error fields must be emptied by the clear, as checked below.
    unit.CompileErrorText = "stale";
    unit.CompileErrorPos = "1:2";
    unit.CompileErrorUnit = "u";
    unit.ClearScriptProgram();
    EXPECT_EQ(unit.FindLocalScriptItem("Mine"), nullptr);
    EXPECT_NE(unit.FindLocalScriptItem("Answer"), nullptr);
    EXPECT_NE(unit.FindLocalScriptItem("ModuleState"), nullptr);
    EXPECT_EQ(unit.CompileErrorText + unit.CompileErrorPos + unit.CompileErrorUnit, "");
    EXPECT_EQ(liveModules, 1);
    unit.RemoveBindingModules();
    EXPECT_EQ(liveModules, 0);
    EXPECT_EQ(unit.FindLocalScriptItem("Answer"), nullptr);
    // Reinstalls a module so that destroying the script at the end of the block has an instance to
    // free.
    unit.InstallBindingModules();
  }
  EXPECT_EQ(liveModules, 0) << "destroying the script frees its modules";

  bool found = false;
  for (const TfsBindingModuleClass& c : BindingModuleClasses())
    found = found || c.Name == "CountingTest";
  EXPECT_TRUE(found);
}

TEST_F(ScriptTest, UnknownLanguageRaisesOutOfCompile) {
  // An unknown language makes CompileSource throw an Exception, instead of returning false as it
  // does for ordinary compile errors.
  script.SetSyntaxType("NoSuchLanguage");
  script.Lines()->Add("begin end.");
  try {
    script.CompileSource();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Language 'NoSuchLanguage' not found");
  }
}

// ---- statements, compiled from source -----------------------------------------------------------

class SourceTest : public ScriptTest {
protected:
  // Every compiled program can call Fail, declared in global, which throws an Exception whose
  // message is its first argument.
  void SetUp() override {
    ScriptTest::SetUp();
    global.DeclareScriptMethod("procedure Fail(const Msg: String)",
                               [](TObject*, TClass, const AnsiString&, Variant& args) {
                                 throw Exception(args.GetElement({0}).AsString());
                                 // Never reached, but it gives the lambda its Variant return type.
                                 return Variant();
                               });
  }
  // Compiles the source (UTF-8) into the script; "" or the compile error.
  std::string Compile(const std::string& source, const AnsiString& language = "PascalScript") {
    // Each call starts from an empty program; host variables in global are not touched by the
    // clear and carry over between calls.
    script.ClearScriptProgram();
    script.SetSyntaxType(language);
    TStringList lines;
    lines.SetText(Utf8ToAnsi(source));
    script.SetLines(&lines);
    // A failed compile returns false and fills CompileErrorText and CompileErrorPos, reported as
    // "compile: text@row:column".
    if (!script.CompileSource())
      return "compile: " + script.CompileErrorText + "@" + script.CompileErrorPos;
    return "";
  }
  // Compiles and runs; "" or the compile error / run error text.
  std::string Run(const std::string& source, const AnsiString& language = "PascalScript") {
    std::string error = Compile(source, language);
    // Runs only when compiling succeeded.
    return error.empty() ? RunError(script) : error;
  }
  TfsProcVariable& Proc(const std::string& name) {
    // The name must be a procedure in the script's own table, since the cast result is
    // dereferenced unchecked.
    return *dynamic_cast<TfsProcVariable*>(script.FindLocalScriptItem(name));
  }
};

TEST_F(SourceTest, IfCaseAndLoops) {
  struct Case {
    const char* name;
    const char* language;
    const char* source;
    const char* variable;
    Variant expected;
  };
  // Worked values: 1..4 sums to 10; 3 downto 1 sums to 6; in the counter case the count is fixed
  // at 3, so n ends 3+3=6; the while loop adds odd i up to 5 and breaks at 7; BasicScript's step
  // -3 visits 10, 7 and 4.
  const Case cases[] = {
      {"for to sums", "PascalScript",
       "begin n := 0; for i := 1 to 4 do n := n + i; s := 'last' end.", "n", Variant(10)},
      {"for downto", "PascalScript",
       "begin n := 0; s := ''; for i := 3 downto 1 do begin s := s + 'x'; n := n + i end end.", "n",
       Variant(6)},
      {"empty for range leaves the counter", "PascalScript",
       "begin n := 0; i := 77; for i := 5 to 4 do n := n + i end.", "i", Variant(77)},
      {"changing the counter and the bound inside does not change the count", "PascalScript",
       "begin n := 3; for i := 1 to n do begin i := i + 10; n := n + 1 end end.", "n", Variant(6)},
      {"while with break and continue", "PascalScript",
       "begin i := 0; n := 0;\r\n"
       "  while i < 10 do begin\r\n"
       "    i := i + 1;\r\n"
       "    if i mod 2 = 0 then continue;\r\n"
       "    if i > 6 then break;\r\n"
       "    n := n + i\r\n"
       "  end\r\n"
       "end.",
       "n", Variant(1 + 3 + 5)},
      {"repeat until runs at least once", "PascalScript",
       "begin n := 0; repeat n := n + 5 until True end.", "n", Variant(5)},
      {"do while runs at least once", "C++Script", "{ i = 5; do i = i + 1; while (i < 3); }", "i",
       Variant(6)},
      {"do while repeats while the test holds", "C++Script",
       "{ i = 0; do i = i + 1; while (i < 3); }", "i", Variant(3)},
      {"basic for with step 0 is ascending and ends by break", "BasicScript",
       "n = 0\r\n"
       "for i = 1 to 2 step 0\r\n"
       "  n = n + 1\r\n"
       "  if n = 5 then break\r\n"
       "next\r\n",
       "n", Variant(5)},
      {"basic for with a negative step runs while i >= end", "BasicScript",
       "n = 0\r\nfor i = 10 to 4 step -3\r\n  n = n + i\r\nnext\r\n", "n", Variant(10 + 7 + 4)},
      {"c-like for", "C++Script", "{ n = 0; for (i = 2; i <= 4; i++) n = n + i; }", "n",
       Variant(9)},
      {"case takes the first matching selector, ranges included", "PascalScript",
       "begin i := 4; case i of 1..2: n := 100; 3..5: n := 200; 4..4: n := 300 else n := 999 "
       "end end.",
       "n", Variant(200)},
      {"case else", "PascalScript", "begin case 'b' of 'a': n := 1 else n := 2 end end.", "n",
       Variant(2)},
  };
  // The variables come from the host, for every language alike.
  global.DeclareScriptVariable("i", "Integer", Variant(0));
  // Declared in global so that the Pascal, C++ and Basic sources share them without var sections;
  // values carry over from case to case, so each source sets what it tests.
  global.DeclareScriptVariable("n", "Integer", Variant(0));
  global.DeclareScriptVariable("s", "String", Variant(""));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run(c.source, c.language), "");
    EXPECT_EQ(Value(c.variable), c.expected);
  }
}

TEST_F(SourceTest, ForLoopLastValueAndBoundsEvaluatedOnce) {
  // Counts calls of the bound: three iterations must still call Limit only once.
  int calls = 0;
  global.DeclareScriptMethod("function Limit: Integer",
                             [&](TObject*, TClass, const AnsiString&, Variant&) {
                               ++calls;
                               return Variant(3);
                             });
  EXPECT_EQ(Run("var i, n: Integer; begin n := 0; for i := 1 to Limit do n := n + 1 end."), "");
  EXPECT_EQ(Value("i"), Variant(3)) << "the last value assigned, not one past it";
  EXPECT_EQ(Value("n"), Variant(3));
  EXPECT_EQ(calls, 1);
}

TEST_F(SourceTest, TryExceptCatchesHandlerErrorsAndFinallyRunsDespiteExit) {
  // Raises a host EConvertError, which the script's except block must catch like any other error.
  global.DeclareScriptMethod("procedure Bad", [](TObject*, TClass, const AnsiString&, Variant&) {
    throw EConvertError("bad");
    return Variant();
  });
  // Trace: a; Bad throws, so 'never' is skipped and except adds b; Leave exits inside try, yet
  // finally adds c and d while 'skipped' and 'after' are skipped; then e, giving abcde.
  EXPECT_EQ(Run("var log: String;\r\n"
                "procedure Leave;\r\n"
                "begin\r\n"
                "  try exit; log := log + 'skipped' finally log := log + 'c'; log := log + 'd' "
                "end;\r\n"
                "  log := log + 'after'\r\n"
                "end;\r\n"
                "begin\r\n"
                "  log := '';\r\n"
                "  try log := log + 'a'; Bad; log := log + 'never' except log := log + 'b' end;\r\n"
                "  Leave;\r\n"
                "  log := log + 'e'\r\n"
                "end."),
            "");
  EXPECT_EQ(Value("log"), Variant("abcde"));
}

TEST_F(SourceTest, FinallyRunsAndTheErrorTravelsOnWithoutPosition) {
  ASSERT_EQ(Compile("var log: String; zero: Variant;\r\n"
                    "begin\r\n"
                    "  log := ''; zero := 0;\r\n"
                    "  try zero := 1 div zero finally log := log + 'finally' end;\r\n"
                    "  log := 'unreached'\r\n"
                    "end."),
            "");
  // 1 div 0 raises; finally appends its text, then the error leaves with its bare message, so
  // 'unreached' is never assigned.
  EXPECT_EQ(RunError(script), AnsiString(SDivByZero()));
  EXPECT_EQ(Value("log"), Variant("finally"));
  // The failed run leaves no exit pending, so the second run fails in the same place instead of
  // stopping early.
  EXPECT_FALSE(script.ExitPending);
  EXPECT_EQ(RunError(script), AnsiString(SDivByZero())) << "the script runs again";
}

// Regression: a break or continue outside any loop left its flag set, so the caller's next
// statements (and the next run) were skipped.
TEST_F(SourceTest, StrayBreakDoesNotLeakIntoCallerOrNextRun) {
  // Stray's break ends only Stray's body, so each run adds 1 to n and not 101; the continue at the
  // end of main must also leave no flag for the next run.
  global.DeclareScriptVariable("n", "Integer", Variant(0));
  ASSERT_EQ(Compile("procedure Stray; begin break; n := n + 100 end;\r\n"
                    "begin Stray; n := n + 1; continue end."),
            "");
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(1));
  EXPECT_FALSE(script.ContinuePending);
  script.RunProgram();
  EXPECT_EQ(Value("n"), Variant(2));
}

// first gets Null, since F never assigned Result; the second call sets 5, and the third call,
// assigning nothing again, returns that 5.
TEST_F(SourceTest, FunctionResultPersistsBetweenCallsWhenUnassigned) {
  EXPECT_EQ(Run("var first, second: Variant; flag: Boolean;\r\n"
                "function F: Integer; begin if flag then Result := 5 end;\r\n"
                "begin flag := False; first := F; flag := True; F; flag := False; second := F "
                "end."),
            "");
  EXPECT_TRUE(Value("first").IsNull());
  EXPECT_EQ(Value("second"), Variant(5));
}

TEST_F(SourceTest, RecursionRestoresTheCallersFrame) {
  // local equals n in every frame, so Result + local - n changes nothing only if each return
  // restores the caller's local; 6! is 720.
  EXPECT_EQ(Run("var r: Integer;\r\n"
                "function Fact(n: Integer): Integer;\r\n"
                "var local: Integer;\r\n"
                "begin\r\n"
                "  local := n;\r\n"
                "  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\r\n"
                "  Result := Result + local - n\r\n"
                "end;\r\n"
                "begin r := Fact(6) end."),
            "");
  EXPECT_EQ(Value("r"), Variant(720));
}

TEST_F(SourceTest, EndlessRecursionEndsWithAnError) {
  // Down calls itself without end; the run must stop with the overflow message, clear Down's
  // Running flag and be able to run again.
  ASSERT_EQ(Compile("var r: Integer;\r\n"
                    "function Down(n: Integer): Integer; begin Result := Down(n + 1) end;\r\n"
                    "begin r := Down(0) end."),
            "");
  EXPECT_EQ(RunError(script), Utf8ToAnsi("Stack-Überlauf"));
  EXPECT_FALSE(Proc("Down").Running);
  EXPECT_EQ(RunError(script), Utf8ToAnsi("Stack-Überlauf")) << "and the script runs again";
}

TEST_F(SourceTest, DefaultAndVarParametersAndHostVarArguments) {
  // Host handlers receive the routine name upper-cased and the arguments as one array; writing
  // elements back through PutElement is what updates the var arguments.
  global.DeclareScriptMethod("procedure Swap(var x, y: Integer)",
                             [](TObject*, TClass, const AnsiString& name, Variant& args) {
                               EXPECT_EQ(name, "SWAP");
                               Variant x = args.GetElement({0});
                               args.PutElement({0}, args.GetElement({1}));
                               args.PutElement({1}, x);
                               return Variant();
                             });
  const std::string bump =
      "var a, b: Integer;\r\n"
      "procedure Bump(var x: Integer; by: Integer = 10); begin x := x + by end;\r\n";
  // Trace: Bump(a) gives 11 with the default 10, Bump(a, 5) gives 16, and Swap leaves a 0 and b
  // 16.
  EXPECT_EQ(Run(bump + "begin a := 1; b := 0; Bump(a); Bump(a, 5); Swap(a, b) end."), "");
  EXPECT_EQ(Value("a"), Variant(0));
  EXPECT_EQ(Value("b"), Variant(16));
  // A computed value cannot stand for a var parameter.
  EXPECT_EQ(Compile(bump + "begin Bump(a + 0) end."), "compile: Variable required@3:11");
}

TEST_F(SourceTest, ExitEndsOnlyTheProcedure) {
  // exit leaves both the endless while loop and P, so each of the two calls adds 1.
  EXPECT_EQ(Run("var n: Integer;\r\n"
                "procedure P; begin while True do begin n := n + 1; exit end end;\r\n"
                "begin n := 0; P; P end."),
            "");
  EXPECT_EQ(Value("n"), Variant(2));
}

TEST_F(SourceTest, RunErrorLeavesVariablesAsAssignedAndFlagsClear) {
  // v + 1 with v = 'x' fails inside P, so n keeps 5 and the statement n := 6 is never reached.
  EXPECT_EQ(Run("var n: Integer; s: String; v: Variant;\r\n"
                "procedure P; begin s := v + 1 end;\r\n" // a conversion error inside a procedure
                "begin v := 'x'; n := 5; P; n := 6 end."),
            AnsiString(SInvalidVarCast()));
  EXPECT_EQ(Value("n"), Variant(5));
  // After the error, neither the procedure's Running flag nor its frame's ExitPending may stay
  // set.
  EXPECT_FALSE(Proc("P").Running);
  EXPECT_FALSE(Proc("P").LocalScript()->ExitPending);
}

// ---- run-line notification ---------------------------------------------------------------------

TEST_F(SourceTest, RunLineReportsEachStatementOnceWithItsFrame) {
  // Expected reports: one for the for statement and one per iteration of its body, so 9:5 appears
  // twice; then P's only statement from P's own frame; the stray break is not among them.
  ASSERT_EQ(Compile("var i, n: Integer;\r\n"
                    "procedure P;\r\n"
                    "begin\r\n"
                    "  n := n + 100\r\n"
                    "end;\r\n"
                    "begin\r\n"
                    "  n := 1;\r\n"
                    "  for i := 1 to 2 do\r\n"
                    "    n := n + 1;\r\n"
                    "  if n > 0 then\r\n"
                    "    P;\r\n"
                    "  break\r\n"
                    "end."),
            "");
  std::vector<std::string> seen;
  // Only the global unit has a handler: statements of the script and of the procedure frame
  // still report, each with its own frame as sender.
  TfsScript* frame = Proc("P").LocalScript();
  global.OnRunLine = TfsRunLineEvent(
      nullptr, [&](TfsScript* sender, const AnsiString& unit, const AnsiString& pos) {
        std::string who = sender == &script ? "main" : sender == frame ? "P" : "?";
        seen.push_back(who + "@" + pos + unit);
      });
  script.RunProgram();
  EXPECT_EQ(seen, (std::vector<std::string>{"main@7:3", "main@8:3", "main@9:5", "main@9:5",
                                            "main@10:3", "main@11:5", "P@4:3"}));

  seen.clear();
  // Once script has its own handler it receives the reports first; the same seven statements are
  // reported.
  script.OnRunLine = TfsRunLineEvent(
      nullptr, [&](TfsScript*, const AnsiString&, const AnsiString&) { seen.push_back("own"); });
  script.RunProgram();
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen.front(), "own");
}

// Loop bodies of one statement and of several, with elements read and stored in place: each
// statement still reports its line, and an error leaves with the position of the one that failed.
TEST_F(SourceTest, LoopBodiesReportEachStatementAndTheFailingOne) {
  // Trace: the first while runs twice, storing a[0]=0 and a[1]=1; repeat runs once, making i 3
  // because a[1] < 3; a[3] goes 0, 3, 6, so its body reports twice.
  ASSERT_EQ(Compile("var a: array[0..4] of Integer; i: Integer;\r\n"
                    "begin\r\n"
                    "  i := 0;\r\n"
                    "  while i < 2 do begin\r\n"
                    "    a[i] := i;\r\n"
                    "    i := i + 1\r\n"
                    "  end;\r\n"
                    "  repeat\r\n"
                    "    i := i + 1\r\n"
                    "  until a[i - 2] < i;\r\n"
                    "  a[i] := 0;\r\n"
                    "  while a[i] < 5 do\r\n"
                    "    a[i] := a[i] + 3\r\n"
                    "end."),
            "");
  std::vector<std::string> seen;
  script.OnRunLine =
      TfsRunLineEvent(nullptr, [&](TfsScript*, const AnsiString&, const AnsiString& pos) {
        seen.push_back(std::string(pos));
      });
  EXPECT_EQ(RunError(script), "");
  EXPECT_EQ(seen, (std::vector<std::string>{"3:3", "4:3", "5:5", "6:5", "5:5", "6:5", "8:3", "9:5",
                                            "11:3", "12:3", "13:5", "13:5"}));
  EXPECT_EQ(Value("a").GetElement({3}), Variant(6));
  script.OnRunLine = TfsRunLineEvent();

  // a covers only 0..2, so writing a[3] fails; the error keeps the position of that element
  // statement, and i is left at 3.
  ASSERT_EQ(Compile("var a: array[0..2] of Integer; i: Integer;\r\n"
                    "begin\r\n"
                    "  for i := 0 to 5 do begin\r\n"
                    "    a[i] := i;\r\n"
                    "    a[i] := a[i] + 1\r\n"
                    "  end\r\n"
                    "end."),
            "");
  EXPECT_NE(RunError(script), "");
  EXPECT_EQ(script.LastRunPos(), "4:5");
  EXPECT_EQ(Value("i"), Variant(3));
}

TEST_F(SourceTest, MendedFaultsThroughCompiledPrograms) {
  // A break outside any loop ends the procedure body only.
  EXPECT_EQ(Run("var n: Integer;\r\n"
                "procedure Stray; begin break; n := n + 100 end;\r\n"
                "begin n := 0; Stray; n := n + 1 end."),
            "");
  EXPECT_EQ(Value("n"), Variant(1));

  // A recursive call passing its own local by var keeps the callee's change.
  EXPECT_EQ(Run("var r: Integer;\r\n"
                "procedure Count(depth: Integer; var total: Integer);\r\n"
                "var mine: Integer;\r\n"
                "begin\r\n"
                "  total := total + 1;\r\n"
                "  if depth > 0 then begin mine := 0; Count(depth - 1, mine); total := total + "
                "mine end\r\n"
                "end;\r\n"
                "begin r := 0; Count(3, r) end."),
            "");
  EXPECT_EQ(Value("r"), Variant(4));

  // A compound assignment takes the target's value before the value is computed, also on the
  // path that computes doubles in place; an overflow still leaves through the general operator.
  EXPECT_EQ(Run("var x: Double;\r\n"
                "function Bump: Double; begin x := 100.0; Result := 1.5 end;\r\n"
                "begin x := 2.0; x := x + Bump * 1.0 end."),
            "");
  EXPECT_EQ(Value("x"), Variant(3.5));
  // 1e308 times about 1e308 overflows; the error leaves and x keeps 1e308.
  EXPECT_EQ(Run("var x: Double; begin x := 1e308; x := x * (x - 0.5) end."),
            AnsiString(SOverflow()));
  EXPECT_EQ(Value("x"), Variant(1e308));

  // 'x' + c is not folded into c + 'x'.
  EXPECT_EQ(Run("var c: Char; begin c := 'y'; c := 'x' + c end."), "");
  EXPECT_EQ(Value("c"), Variant("xy"));
}

TEST_F(SourceTest, ErrorsTryAndExitInCompiledPrograms) {
  // Trace: Fail('x') is caught and gives c; P adds a, exits, and finally adds b, giving "cab"; the
  // next Fail stops the run with "stopped cab", so log never becomes '-'.
  EXPECT_EQ(Run("var log: String;\r\n"
                "procedure P;\r\n"
                "begin\r\n"
                "  try log := log + 'a'; exit; log := log + '-' finally log := log + 'b' end;\r\n"
                "  log := log + '-'\r\n"
                "end;\r\n"
                "begin\r\n"
                "  log := '';\r\n"
                "  try Fail('x'); log := log + '-' except log := log + 'c' end;\r\n"
                "  P;\r\n"
                "  Fail('stopped ' + log);\r\n"
                "  log := '-'\r\n"
                "end."),
            "stopped cab");
  EXPECT_EQ(Value("log"), Variant("cab"));
  // The statement that was running when the error left the program, kept without a handler.
  EXPECT_EQ(script.LastRunPos(), "11:3");
  EXPECT_EQ(script.LastRunUnit(), "");
  // The error rises inside Q, so the kept position is Q's Fail statement at 3:3 and not main's
  // call of Q.
  EXPECT_EQ(Run("procedure Q;\r\nbegin\r\n  Fail('in Q')\r\nend;\r\nbegin Q end."), "in Q");
  EXPECT_EQ(script.LastRunPos(), "3:3");
}

} // namespace
