// Classes, methods, properties, events and event adapters, and late-bound automation calls.
#include "tests/script/ClassesUnit.h"
#include "script/fs_iolehelper.h"
#include "tests/script/InterpreterSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace interp_test;

// A component with published properties and events of several adapter shapes.
class TTestWidget : public TComponent {
  // Pairs with RP_IMPLEMENT_CLASS below, which registers the published properties and events that
  // scripts reach through type information without any DeclareClassProperty.
  RP_DECLARE_CLASS(TTestWidget)
public:
  // The fixture passes nullptr, so the widget has no owner and lives as an ordinary member of the
  // fixture.
  explicit TTestWidget(TComponent* owner) : TComponent(owner) {}
  AnsiString Caption;
  bool Visible = false;
  int Width = 0;
  double Ratio = 0;
  // Starts as 'a', which is why PublishedPropertiesThroughTypeInformation reads Caption + Letter
  // as "Halloa".
  char Letter = 'a';
  TNotifyEvent OnClick;
  // The key is passed by reference so a script handler can replace it:
  // VarArgumentsOfEventsComeBack turns 'q' into 'z'.
  TEvent<void(TObject*, char&)> OnKeyPress;
  // Width, height and the permission flag are all by reference, so the handler's changes come back
  // to the caller.
  TEvent<void(TObject*, int&, int&, bool&)> OnCanResize;
};

// Each Property supplies a getter lambda and, where writable, a setter; the property's script type
// follows from the lambda's C++ type (bool, double, char and so on).
RP_IMPLEMENT_CLASS(TTestWidget, TComponent) {
  c.Property(
      "Caption", [](TTestWidget& w) { return w.Caption; },
      [](TTestWidget& w, const AnsiString& v) { w.Caption = v; });
  c.Property(
      "Visible", [](TTestWidget& w) { return w.Visible; },
      [](TTestWidget& w, bool v) { w.Visible = v; });
  c.Property(
      "Width", [](TTestWidget& w) { return w.Width; }, [](TTestWidget& w, int v) { w.Width = v; });
  c.Property(
      "Ratio", [](TTestWidget& w) { return w.Ratio; },
      [](TTestWidget& w, double v) { w.Ratio = v; });
  // Letter has a getter only, so a script write to it raises EPropertyError.
  c.Property("Letter", [](TTestWidget& w) { return w.Letter; });
  // Each event is bound to its member by name together with a type text; the adapter that actually
  // runs it comes from DeclareClassEvent in the fixture's SetUp.
  c.Event("OnClick", "TNotifyEvent", &TTestWidget::OnClick);
  c.Event("OnKeyPress", "TKeyPressEvent", &TTestWidget::OnKeyPress);
  c.Event("OnCanResize", "TCanResizeEvent", &TTestWidget::OnCanResize);
}

// A list class of the test's own that brings its own Add, to show that a member of the
// descendant is found before the one of its ancestor.
class TTestList : public TStringList {
  RP_DECLARE_CLASS(TTestList)
public:
  TTestList() = default;
};
// Registers no members of its own in C++; its own Add is supplied by the script declaration in
// SetUp.
RP_IMPLEMENT_CLASS(TTestList, TStringList) {}

namespace {

using TfsKeyPressEvent = TfsEventAdapter<void(TObject*, char&)>;
using TfsCanResizeEvent = TfsEventAdapter<void(TObject*, int&, int&, bool&)>;

// The platform's classes come from the product's own bindings (GlobalScriptUnit); only the
// test's own classes are declared here.
class ClassesTest : public ::testing::Test {
protected:
  // The global script inherits the platform's bindings from GlobalScriptUnit; the test's classes
  // are then declared on top with their ancestors, so lookups fall back to TStringList, TComponent
  // and their bases.
  void SetUp() override {
    global.ParentScript = GlobalScriptUnit();
    TfsClassVariable* list = global.DeclareScriptClass(TTestList::StaticClass(), "TStringList");
    // This Add hides the inherited one: it prefixes "list:" to the argument, so T.Add('b') stores
    // "list:b" instead of "b", and returns the new index.
    list->DeclareClassMethod("function Add(const S: string): Integer", [](TObject* obj, TClass,
                                                                          const AnsiString&,
                                                                          TfsMethodHelper* caller) {
      // obj is the TTestList instance, reached through its TStrings base so the platform Add is
      // called.
      return Variant(static_cast<TStrings*>(obj)->Add("list:" + caller->GetParam(0).AsString()));
    });
    TfsClassVariable* widget = global.DeclareScriptClass(TTestWidget::StaticClass(), "TComponent");
    // Each event gets an adapter factory whose signature matches the event's C++ signature; the
    // key and resize adapters use the aliases declared above.
    widget->DeclareClassEvent("OnClick", &TfsNotifyEvent::Create);
    widget->DeclareClassEvent("OnKeyPress", &TfsKeyPressEvent::Create);
    widget->DeclareClassEvent("OnCanResize", &TfsCanResizeEvent::Create);
    // Declared Boolean but returning the integers 5 and 0, to show the property's type normalises
    // the raw value (5 becomes True, 0 becomes False).
    widget->DeclareClassProperty("Five", "Boolean",
                                 [](TObject*, TClass, const AnsiString&) { return Variant(5); });
    widget->DeclareClassProperty("Zero", "Boolean",
                                 [](TObject*, TClass, const AnsiString&) { return Variant(0); });

    // Names the script cannot find are looked up in global, and from there in GlobalScriptUnit.
    script.ParentScript = &global;
    AddVariable(script, "L", "TStringList");
    AddVariable(script, "T", "TTestList");
    // W starts out holding the handle of widgetObject, so script writes to W's members change the
    // real C++ widget.
    AddVariable(script, "W", "TTestWidget", Variant(ObjectToHandle(&widgetObject)));
    AddVariable(script, "v", "Variant");
    AddVariable(script, "n", "Integer", Variant(0));
    AddVariable(script, "text", "String");
  }

  // Tests append their statements here before RunProgram runs them in order.
  TfsStatement& Main() { return *script.MainStatement(); }
  // Reads the current value of a script variable by name.
  Variant Value(const std::string& name) { return script.FindScriptItem(name)->ReadValue(); }

  // Members are destroyed in reverse order, so the widget outlives script and global, which own
  // the event adapters hooked to it.
  TTestWidget widgetObject{nullptr};
  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

TEST_F(ClassesTest, ConstructorsMethodsAndAncestorLookup) {
  // L := TStringList.Create; "$0" in the expression text stands for the first designator in the
  // list.
  Assign(Main(), "L", "$0", 1, {Dsg(script, {{"TStringList", {}}, {"Create", {}}})});
  Call(Main(), Dsg(script, {{"L", {}}, {"Add", {Expr(script, "'a'")}}}));
  Assign(Main(), "n", "$0", 1, {Dsg(script, {{"L", {}}, {"Count", {}}})});
  // The "[" step reads the default indexed property, so L[0] gives the string added above.
  Assign(Main(), "text", "$0", 1, {Dsg(script, {{"L", {}}, {"[", {Expr(script, "0")}}})});
  // TObject(x) is a typecast that returns x unchanged.
  Assign(Main(), "v", "$0", 1, {Dsg(script, {{"TObject", {Expr(script, "L")}}})});
  // T := TTestList.Create; T.Add('b') then runs the descendant's own Add.
  Assign(Main(), "T", "$0", 1, {Dsg(script, {{"TTestList", {}}, {"Create", {}}})});
  Call(Main(), Dsg(script, {{"T", {}}, {"Add", {Expr(script, "'b'")}}}));
  script.RunProgram();

  // The lists the run made and left behind have gone with the run.
  EXPECT_FALSE(IsLiveHandle(Value("L").AsInteger()));
  EXPECT_FALSE(IsLiveHandle(Value("T").AsInteger()));
  // One Add call leaves Count at 1.
  EXPECT_EQ(Value("n"), Variant(1));
  EXPECT_EQ(Value("text"), Variant("a"));
  // The typecast leaves the handle as it was, so v and L hold the same number.
  EXPECT_EQ(Value("v"), Value("L"));
  // Member lookup ignores case ("count" and "COUNT" match), and TStringList reaches the member
  // declared on TStrings, so both searches return the same helper object.
  TfsCustomHelper* inherited = script.FindScriptClass("TStringList")->FindClassMember("count");
  ASSERT_NE(inherited, nullptr);
  EXPECT_EQ(inherited, script.FindScriptClass("TStrings")->FindClassMember("COUNT"));
  // TTestList's own Add is a separate helper from the one its ancestor TStrings declares.
  EXPECT_NE(script.FindScriptClass("TTestList")->FindClassMember("Add"),
            script.FindScriptClass("TStrings")->FindClassMember("Add"))
      << "the descendant's own Add is found first";

  // A designator ending in a constructor is typed as the class it constructs.
  std::unique_ptr<TfsDesignator> construct(Dsg(script, {{"TStringList", {}}, {"Create", {}}}));
  EXPECT_EQ(construct->TypeCode, fvtClass);
  EXPECT_EQ(construct->TypeText, "TStringList");
}

TEST_F(ClassesTest, TheDescendantsOwnMethodRuns) {
  // A C++ list bound to T, so the effect of the script call can be checked after the run.
  TTestList list;
  script.FindScriptItem("T")->WriteValue(Variant(ObjectToHandle(&list)));
  Call(Main(), Dsg(script, {{"T", {}}, {"Add", {Expr(script, "'b'")}}}));
  script.RunProgram();
  ASSERT_EQ(list.Count(), 1);
  // "list:b" rather than "b" shows the descendant's Add ran, not the inherited one.
  EXPECT_EQ(list.Strings(0), "list:b");
}

TEST_F(ClassesTest, IndexedPropertyWritesAndBooleanGetters) {
  TStringList list;
  list.Add("one");
  script.FindScriptItem("L")->WriteValue(Variant(ObjectToHandle(&list)));
  // L[0] := 'uno' writes through the indexed property into the C++ list bound to L.
  Assign(Main(), Dsg(script, {{"L", {}}, {"[", {Expr(script, "0")}}}), Expr(script, "'uno'"));
  // v := W.Five and n := W.Zero read the Boolean-typed host properties.
  Assign(Main(), "v", "$0", 1, {Dsg(script, {{"W", {}}, {"Five", {}}})});
  Assign(Main(), "n", "$0", 1, {Dsg(script, {{"W", {}}, {"Zero", {}}})});
  script.RunProgram();
  EXPECT_EQ(list.Strings(0), "uno");
  EXPECT_EQ(Value("v"), Variant(true)) << "a Boolean property normalises 5 to True";
  EXPECT_EQ(Value("n"), Variant(0)) << "False stored into an Integer variable";
}

// For each bad value in L, reading the designator L.Add('x') must throw with a message that
// describes that value.
TEST_F(ClassesTest, MembersNeedALiveObjectOfTheirClass) {
  TPersistent unrelated;
  std::unique_ptr<TfsDesignator> add(Dsg(script, {{"L", {}}, {"Add", {Expr(script, "'x'")}}}));
  struct Case {
    const char* name;
    Variant value;
    std::string message;
  };
  // The list is freed right after its handle is taken, so the handle refers to an object that no
  // longer exists.
  auto dead = std::make_unique<TStringList>();
  const Variant deadHandle(ObjectToHandle(dead.get()));
  dead.reset();
  // The message says what the value was instead.
  const std::string required(SClassRequired);
  const Case cases[] = {
      {"a number", Variant(5), required + " (5: no object)"},
      {"a text", Variant("abc"), required + " (a text, no object)"},
      {"a freed object", deadHandle,
       required + " (" + std::to_string(deadHandle.AsInteger()) + ": object already freed)"},
      {"an object of another class", Variant(ObjectToHandle(&unrelated)),
       required + " (TPersistent is no TStrings)"},
      {"nil", Variant(0), SAccessViolation()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The value goes straight into StoredValue, so each case reaches the member call with exactly
    // the value listed.
    script.FindScriptItem("L")->StoredValue = c.value;
    try {
      // Reading the designator performs the Add call, which must fail before it reaches the list.
      add->ReadValue();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(ClassesTest, PublishedPropertiesThroughTypeInformation) {
  // None of these properties is declared in SetUp; all come from the registration in
  // RP_IMPLEMENT_CLASS.
  Assign(Main(), Dsg(script, {{"W", {}}, {"Caption", {}}}), Expr(script, "'Hallo'"));
  Assign(Main(), Dsg(script, {{"W", {}}, {"Visible", {}}}), Expr(script, "True"));
  // The expressions are evaluated before storing: 40 + 2 gives 42 and 1 / 4 gives 0.25.
  Assign(Main(), Dsg(script, {{"W", {}}, {"Width", {}}}), Expr(script, "40 + 2"));
  Assign(Main(), Dsg(script, {{"W", {}}, {"Ratio", {}}}), Expr(script, "1 / 4"));
  // text := W.Caption + W.Letter, which gives "Hallo" + "a" = "Halloa".
  Assign(Main(), "text", "$0 + $1", 1,
         {Dsg(script, {{"W", {}}, {"Caption", {}}}), Dsg(script, {{"W", {}}, {"Letter", {}}})});
  script.RunProgram();
  EXPECT_EQ(widgetObject.Caption, "Hallo");
  EXPECT_TRUE(widgetObject.Visible);
  EXPECT_EQ(widgetObject.Width, 42);
  EXPECT_EQ(widgetObject.Ratio, 0.25);
  EXPECT_EQ(Value("text"), Variant("Halloa"));

  TfsClassVariable* widget = script.FindScriptClass("TTestWidget");
  // Each type code follows from the C++ type: bool is fvtBool, double is fvtFloat, char is
  // fvtChar.
  EXPECT_EQ(widget->FindClassMember("Visible")->TypeCode, fvtBool);
  EXPECT_EQ(widget->FindClassMember("Ratio")->TypeCode, fvtFloat);
  EXPECT_EQ(widget->FindClassMember("Letter")->TypeCode, fvtChar);
  // Tag comes from TComponent's published properties, not from the widget's own registration.
  EXPECT_EQ(widget->FindClassMember("Tag")->TypeCode, fvtInt) << "inherited published property";

  // Removes the earlier assignments so that the second run holds only the write to Letter.
  script.MainStatement()->FreeChildren();
  Assign(Main(), Dsg(script, {{"W", {}}, {"Letter", {}}}), Expr(script, "'b'"));
  EXPECT_THROW(script.RunProgram(), EPropertyError) << "a read-only published property";
}

// ---- events ------------------------------------------------------------------------------------

TEST_F(ClassesTest, EventsRunScriptProceduresByName) {
  // procedure Clicked(Sender: TObject); begin n := n + 1; v := Sender end;
  TfsProcVariable* clicked = AddProc(script, "Clicked", "", {"Sender:TObject"}, false);
  // n := n + 1 counts the clicks; v := Sender records the object that fired the event.
  Assign(Body(clicked), "n", "n + 1");
  Assign(Body(clicked), "v", "Sender");
  std::unique_ptr<TfsDesignator> onClick(Dsg(script, {{"W", {}}, {"OnClick", {}}}));
  // The event's current handler is not reported back; reading yields "".
  EXPECT_EQ(onClick->ReadValue(), Variant("")) << "reading an event gives an empty text";

  // The procedure is found despite the lowercase name "clicked", and each native OnClick call then
  // runs it: two calls take n from 0 to 2.
  onClick->WriteValue(Variant("clicked"));
  widgetObject.OnClick(&widgetObject);
  widgetObject.OnClick(&widgetObject);
  EXPECT_EQ(Value("n"), Variant(2));
  EXPECT_EQ(Value("v"), Variant(ObjectToHandle(&widgetObject)));

  // Writing nil unhooks the handler from the widget's event.
  onClick->WriteValue(Variant(0)); // nil
  EXPECT_FALSE(widgetObject.OnClick.Assigned());

  // A variable's name, an unknown name and an empty name are all refused with SEventError.
  for (const char* wrong : {"n", "NoSuchThing", ""}) {
    SCOPED_TRACE(wrong);
    try {
      onClick->WriteValue(Variant(wrong));
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), SEventError);
    }
  }

  // Clearing the program frees the adapter, which unhooks itself from the live widget.
  onClick->WriteValue(Variant("Clicked"));
  EXPECT_TRUE(widgetObject.OnClick.Assigned());
  onClick.reset();
  script.ClearScriptProgram();
  EXPECT_FALSE(widgetObject.OnClick.Assigned());
}

TEST_F(ClassesTest, RunningHandlerIsNotReentered) {
  // procedure Clicked(Sender: TObject); begin n := n + 1; Fire end;  (Fire clicks again)
  script.DeclareScriptMethod("procedure Fire",
                             [this](TObject*, TClass, const AnsiString&, Variant&) {
                               widgetObject.OnClick(&widgetObject);
                               return Variant();
                             });
  TfsProcVariable* clicked = AddProc(script, "Clicked", "", {"Sender:TObject"}, false);
  Assign(Body(clicked), "n", "n + 1");
  Call(Body(clicked), Dsg(script, "Fire"));
  // The designator is a temporary freed at the end of this statement; the handler it hooked stays
  // in place, as the click below shows.
  std::unique_ptr<TfsDesignator>(Dsg(script, {{"W", {}}, {"OnClick", {}}}))
      ->WriteValue(Variant("Clicked"));
  // One native click gives n = 1: the nested click raised by Fire does not run Clicked again.
  widgetObject.OnClick(&widgetObject);
  EXPECT_EQ(Value("n"), Variant(1));
}

TEST_F(ClassesTest, VarArgumentsOfEventsComeBack) {
  // procedure KeyPressed(Sender: TObject; var Key: Char); begin text := Key; Key := 'z' end;
  TfsProcVariable* key =
      AddProc(script, "KeyPressed", "", {"Sender:TObject", "var Key:Char"}, false);
  // text := Key records the incoming key; Key := 'z' replaces it.
  Assign(Body(key), "text", "Key");
  Assign(Body(key), "Key", "'z'");
  TfsProcVariable* resize =
      AddProc(script, "Resizing", "",
              {"Sender:TObject", "var W:Integer", "var H:Integer", "var Ok:Boolean"}, false);
  // W := W * 2 doubles the width, H is left alone, and Ok := False refuses the resize.
  Assign(Body(resize), "W", "W * 2");
  Assign(Body(resize), "Ok", "False");

  std::unique_ptr<TfsDesignator>(Dsg(script, {{"W", {}}, {"OnKeyPress", {}}}))
      ->WriteValue(Variant("KeyPressed"));
  std::unique_ptr<TfsDesignator>(Dsg(script, {{"W", {}}, {"OnCanResize", {}}}))
      ->WriteValue(Variant("Resizing"));
  char pressed = 'q';
  // pressed goes in as 'q' and comes back as 'z', while text records the 'q' the handler saw.
  widgetObject.OnKeyPress(&widgetObject, pressed);
  EXPECT_EQ(pressed, 'z');
  EXPECT_EQ(Value("text"), Variant("q"));

  int width = 10, height = 20;
  bool resizeOk = true;
  // width 10 comes back as 20, height stays 20, and resizeOk is cleared.
  widgetObject.OnCanResize(&widgetObject, width, height, resizeOk);
  EXPECT_EQ(width, 20);
  EXPECT_EQ(height, 20);
  EXPECT_FALSE(resizeOk);
}

// A procedure that does not take exactly the event's values is refused when it is assigned, and
// the event keeps its handler.
TEST_F(ClassesTest, HandlersWithOtherParametersThanTheEventAreRefused) {
  AddProc(script, "Fits", "", {"Sender:TObject"}, false);
  AddProc(script, "NoSender", "", {}, false);
  AddProc(script, "OneMore", "", {"Sender:TObject", "Extra:Integer"}, false);
  AddProc(script, "KeyTooFew", "", {"Sender:TObject"}, false);
  std::unique_ptr<TfsDesignator> onClick(Dsg(script, {{"W", {}}, {"OnClick", {}}}));
  std::unique_ptr<TfsDesignator> onKeyPress(Dsg(script, {{"W", {}}, {"OnKeyPress", {}}}));
  // A fitting handler is set first, so the check below can show that failed assignments keep it.
  onClick->WriteValue(Variant("Fits"));
  const struct {
    TfsDesignator* Event;
    const char* Handler;
  } cases[] = {
      {onClick.get(), "NoSender"}, {onClick.get(), "OneMore"}, {onKeyPress.get(), "KeyTooFew"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Handler);
    try {
      c.Event->WriteValue(Variant(c.Handler));
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), SEventParamsError);
    }
  }
  // OnClick still holds Fits, and OnKeyPress was never hooked.
  EXPECT_TRUE(widgetObject.OnClick.Assigned());
  EXPECT_FALSE(widgetObject.OnKeyPress.Assigned());
}

// ---- late-bound automation ----------------------------------------------------------------------

// An automation object that records every call: Visible (property), Item(i) (returns another
// object whose Name is "item<i>"), Quit (method).
class FakeDispatch : public IDispatchLike {
public:
  // log_ points at a vector the test owns; every object made by Item shares it, so all calls land
  // in one ordered log.
  explicit FakeDispatch(std::vector<std::string>* log, std::string name = "root")
      : log_(log), name_(std::move(name)) {}

  // Names are matched without regard to case; an unknown name yields DISPID_UNKNOWN and
  // DISP_E_UNKNOWNNAME, and the test shows Invoke is still reached with that id.
  DispatchResult GetIDOfName(const WideString& name, std::int32_t& dispId) override {
    static const std::map<std::string, std::int32_t> ids = {
        {"VISIBLE", 1}, {"ITEM", 2}, {"NAME", 3}, {"QUIT", 4}};
    auto found = ids.find(UpperCase(WideToAnsi(name)));
    dispId = found == ids.end() ? DISPID_UNKNOWN : found->second;
    return found == ids.end() ? DISP_E_UNKNOWNNAME : S_DISPATCH_OK;
  }

  DispatchResult Invoke(std::int32_t dispId, unsigned flags, std::vector<Variant>& args,
                        Variant* result, DispatchExceptionInfo* info) override {
    // Each entry reads name:dispId:flags:args, then "result" or "none" depending on whether the
    // caller asked for a value, e.g. "root:2:<flags>:2,result" for Item(2).
    std::string entry = name_ + ":" + std::to_string(dispId) + ":" + std::to_string(flags) + ":";
    for (const Variant& arg : args)
      entry += VarToStr(arg) + ",";
    entry += result ? "result" : "none";
    log_->push_back(entry);
    // An unknown id fills the exception record, whose Source and Description reappear in the
    // script's error message.
    if (dispId == DISPID_UNKNOWN) {
      if (info) {
        info->Source = u"Fake.Application";
        info->Description = u"Unknown member";
      }
      return DISP_E_MEMBERNOTFOUND;
    }
    // Item builds a new object named "item" plus its first argument, logging into the same vector;
    // args.at(0) throws when no argument is given.
    if (dispId == 2 && result)
      *result = Variant(
          static_cast<IDispatchLike*>(new FakeDispatch(log_, "item" + VarToStr(args.at(0)))));
    // Name returns this object's name, so Item(2).Name reads "item2".
    if (dispId == 3 && result) *result = Variant(AnsiString(name_));
    return S_DISPATCH_OK;
  }

private:
  std::vector<std::string>* log_;
  std::string name_;
};

class AutomationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The base types are enough here: the fake object is reached only through a Variant.
    DeclareBaseTypes(global);
    script.ParentScript = &global;
    // Obj holds the root FakeDispatch, which logs into calls.
    AddVariable(script, "Obj", "Variant",
                Variant(static_cast<IDispatchLike*>(new FakeDispatch(&calls))));
    AddVariable(script, "text", "Variant");
  }
  // Obj.<members...>: each member a nameless TfsOLEHelper added to the script, with its arguments.
  TfsDesignator* Automation(std::vector<std::pair<std::string, std::vector<std::string>>> members) {
    auto designator = std::make_unique<TfsDesignator>(&script);
    // Every chain starts at the variable Obj, and each member then becomes one more step after it.
    designator->AddStep(script.FindScriptItem("Obj"), "1:1");
    for (auto& [name, args] : members) {
      // The helper carries only the member name; the dispatch id is looked up when the call runs.
      auto* helper = new TfsOLEHelper(name);
      script.AddScriptItem("", helper);
      TfsDesignatorItem* step = designator->AddStep(helper, "1:1");
      for (const std::string& arg : args) {
        // One argument parameter is added for each argument, so the helper's parameter count
        // matches the step's arguments.
        helper->AddArgumentParam();
        step->AddArgument(Expr(script, arg));
      }
    }
    // Resolved once all steps and arguments are in place.
    designator->ResolveKind();
    // The caller takes ownership of the returned designator.
    return designator.release();
  }

  // Declared before the scripts, so the log outlives both of them.
  std::vector<std::string> calls;
  TfsScript global{nullptr};
  TfsScript script{nullptr};
};

TEST_F(AutomationTest, PropertyPutMethodCallsAndReads) {
  // Flag values expected in the log: a statement call uses method, a read that wants a value uses
  // method|get, an assignment uses put.
  const std::string method = std::to_string(DISPATCH_METHOD);
  const std::string get = std::to_string(DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  const std::string put = std::to_string(DISPATCH_PROPERTYPUT);

  // Obj.Visible := True becomes a put carrying the value True, with no result requested.
  Assign(*script.MainStatement(), Automation({{"Visible", {}}}), Expr(script, "True"));
  // Obj.Item(2).Name makes two calls: Item on the root with argument 2, then Name on the returned
  // "item2" object, each asking for a result.
  Assign(*script.MainStatement(), "text", "$0", 2, {Automation({{"Item", {"2"}}, {"Name", {}}})});
  // Obj.Quit as a statement asks for no result.
  Call(*script.MainStatement(), Automation({{"Quit", {}}}), 3);
  script.RunProgram();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"root:1:" + put + ":True,none", "root:2:" + get + ":2,result",
                                      "item2:3:" + get + ":result", "root:4:" + method + ":none"}));
  EXPECT_EQ(script.FindScriptItem("text")->ReadValue(), Variant("item2"));
}

TEST_F(AutomationTest, FailuresCarryTheCodeNameAndExceptionRecord) {
  // The misspelt member is unknown to GetIDOfName, and Invoke then reports DISP_E_MEMBERNOTFOUND.
  Call(*script.MainStatement(), Automation({{"Qiut", {}}}));
  try {
    script.RunProgram();
    FAIL() << "no error";
  } catch (const Exception& e) {
    // The message combines the error code, the member name, the text for that code, and the Source
    // and Description that Invoke filled in.
    EXPECT_EQ(e.Message(),
              "OLE error 80020003: Qiut: " + DispatchErrorMessage(DISP_E_MEMBERNOTFOUND) +
                  "\r\nSource        ::  Fake.Application"
                  "\r\nDescription ::  Unknown member");
  }

  // A number in Obj has no dispatch interface, so the call fails with a cast error instead of an
  // automation error.
  script.FindScriptItem("Obj")->StoredValue = Variant(5);
  EXPECT_THROW(script.RunProgram(), EVariantTypeCastError) << "a number has no interface";
  // An empty Variant fails the same way.
  script.FindScriptItem("Obj")->StoredValue = Variant();
  EXPECT_THROW(script.RunProgram(), EVariantTypeCastError);

  // There is no automation server: creating an object by an unknown name is a clear error.
  EXPECT_THROW(CreateOleObject("Excel.Application"), EOleSysError);
}

} // namespace
