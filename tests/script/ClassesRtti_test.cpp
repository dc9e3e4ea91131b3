// The classes unit bindings as scripts see them: PascalScript programs compiled with
// GlobalScriptUnit as their parent use the bound classes and report through Check.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Streams.h"
#include "script/fs_iclasses.h"
#include "tests/script/ClassesUnit.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_xml.h"

#include "tests/script/ScriptRunSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using script_test::RunScript;
using script_test::ScriptOutcome;

// The checked values as texts, then the error (when there was one) after " | ".
std::string Texts(const ScriptOutcome& outcome) {
  // Each value goes through VarToStr and then to UTF-8; a space is added only once the text is
  // non-empty, so leading values that print as empty strings leave no separator. Values {0, True}
  // with error "E" give "0 True | E".
  std::string text;
  for (const Variant& v : outcome.values)
    text += (text.empty() ? "" : " ") + AnsiToUtf8(VarToStr(v));
  // An outcome with no values but an error gives " | " followed by the error.
  if (!outcome.error.empty()) text += " | " + outcome.error;
  return text;
}

// Replaces every occurrence of from, resuming the search after the inserted text so a replacement
// that contains from is not scanned again: Replace("aa", "a", "ab") gives "abab".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

TEST(ClassesRttiTest, ListKeepsObjectReferences) {
  // Remove(L) gives -1 because the list never held itself. After Insert(0, nil) the list is nil,
  // X, X; Remove(X) drops only the first X and returns its index 1, and Delete(0) leaves the
  // single X, so Count is 1 and L[0] reaches X.
  EXPECT_EQ(Texts(RunScript(R"(
var L: TList; X, Y: TStringList;
begin
  L := TList.Create;
  X := TStringList.Create;
  Y := TStringList.Create;
  Check(L.Add(X));
  Check(L.Add(Y));
  Check(L.Remove(L));
  Check(L.IndexOf(Y));
  Check(L[1] = Y);
  L[1] := X;
  Check(L.Items[1] = X);
  L.Insert(0, nil);
  Check(L.Count);
  Check(L.Remove(X));
  L.Delete(0);
  Check(L.Count);
  TStringList(L[0]).Add('through the list');
  Check(X.Text);
  L.Clear;
  Check(L.Count);
  X.Free;
  Y.Free;
  L.Free;
end.)")),
            "0 1 -1 1 True True 3 1 1 through the list\r\n 0");

  // An entry whose object died reads back as a dead reference, never as an address.
  EXPECT_NE(RunScript(R"(
var L: TList; X: TStringList;
begin
  L := TList.Create;
  X := TStringList.Create;
  L.Add(X);
  X.Free;
  try
    TStringList(L[0]).Add('x');
  finally
    L.Free;
  end;
end.)")
                .error,
            "");
  // Reading past the end of an empty list raises, the finally frees the list first, and only the
  // ten-character class prefix is compared, so the message wording does not matter.
  EXPECT_EQ(RunScript("var L: TList; begin L := TList.Create; try Check(L[5]) finally L.Free end "
                      "end.")
                .error.substr(0, 10),
            "EListError");
}

TEST(ClassesRttiTest, StringListTextValuesAndSorting) {
  // Setting Sorted reorders b, a so S[0] is a, and the added k=v lands after b. Values and
  // IndexOfName find the name without regard to case. Find reports where the string is or would
  // go: b at 1, bb at 2 with False. Under dupIgnore, Add('a') returns the existing index 0 and
  // Count stays 3.
  EXPECT_EQ(Texts(RunScript(R"(
var S: TStringList; i: Integer;
begin
  S := TStringList.Create;
  S.Add('b');
  S.Add('a');
  S.Sorted := True;
  Check(S[0]);
  Check(S.Sorted);
  S.Values['k'] := 'v';
  Check(S.Text);
  Check(S.Values['K']);
  Check(S.Names[2]);
  Check(S.IndexOfName('k'));
  Check(S.Find('b', i));
  Check(i);
  Check(S.Find('bb', i));
  Check(i);
  S.Duplicates := dupIgnore;
  Check(S.Add('a'));
  Check(S.Count);
  S.Free;
end.)")),
            "a True a\r\nb\r\nk=v\r\n v k 2 True 1 False 2 0 3");

  // The quoted "y z" stays one entry. Move(0, 2) gives Y,w,x; Sort orders without regard to case,
  // giving w,x,Y. Insert then Delete(1) leave first,x,Y, so Y is at 2. ClassName names the built
  // class, not the declared TStrings.
  EXPECT_EQ(Texts(RunScript(R"(
var S: TStrings;
begin
  S := TStringList.Create;
  S.CommaText := 'x,"y z",w';
  Check(S.Count);
  Check(S.Strings[1]);
  S[1] := 'Y';
  S.Move(0, 2);
  Check(S.CommaText);
  TStringList(S).Sort;
  Check(S.CommaText);
  S.Insert(0, 'first');
  S.Delete(1);
  Check(S.IndexOf('Y'));
  S.Text := 'one'#13#10'two';
  Check(S.Count);
  S.Clear;
  Check(S.Count);
  Check(S.ClassName);
  S.Free;
end.)")),
            "3 y z Y,w,x w,x,Y 2 2 0 TStringList");
}

TEST(ClassesRttiTest, StringListErrorsReachTheScript) {
  // Each body runs against an empty TStringList inside try/finally, so the list is freed before
  // the error leaves the script.
  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {"S.Sorted := True; S.Duplicates := dupError; S.Add('a'); S.Add('a')",
       "EStringListError: Stringliste lässt keine Duplikate zu"},
      {"Check(S[3])", "EStringListError: Der Index der Liste überschreitet das Maximum (3)"},
      {"S.Sorted := True; S.Insert(0, 'x')", "EStringListError"},
      // A number that is no object cannot stand in an object slot.
      {"S.AddObject('n', TObject(5))", "Exception"},
      {"S.LoadFromStream(nil)", "EAccessViolation"},
      {"S.LoadFromStream(TStream(S))", "EInvalidCast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const std::string source = "var S: TStringList;\r\nbegin\r\n  S := TStringList.Create;\r\n"
                               "  try\r\n    " +
                               std::string(c.body) +
                               ";\r\n  finally\r\n    S.Free;\r\n  end;\r\nend.";
    const std::string error = RunScript(source).error;
    // Only as many characters as the expected text has are compared, so entries that give just a
    // class name match any message of that class.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
}

TEST(ClassesRttiTest, StringListObjectsAndAssign) {
  // InsertObject(0, 'first', T) makes T the object of entry 0, so 'reached' goes into T;
  // T.Assign(S) then replaces T's lines with S's, which is why reached is gone from the comma
  // text.
  EXPECT_EQ(Texts(RunScript(R"(
var S, T: TStringList;
begin
  S := TStringList.Create;
  T := TStringList.Create;
  S.Add('a');
  S.AddObject('obj', T);
  Check(S.Objects[1] = T);
  Check(S.IndexOfObject(T));
  S.Objects[1] := nil;
  Check(S.Objects[1] = nil);
  S.InsertObject(0, 'first', T);
  TStringList(S.Objects[0]).Add('reached');
  T.Assign(S);
  Check(T.CommaText);
  T.Free;
  S.Free;
end.)")),
            "True 1 True first,a,obj");
}

TEST(ClassesRttiTest, FileAndMemoryStreams) {
  const TestFolder folder;
  const AnsiString path = folder.System() + "stream.txt";
  const AnsiString copy = folder.System() + "copy.txt";
  // The PATH and COPY placeholders in the script become the UTF-8 forms of the folder paths, every
  // occurrence of each.
  const std::string source = Replace(Replace(R"(
var F: TFileStream; M, N: TMemoryStream; S, T: TStringList; Buffer: String; Got: Integer;
begin
  F := TFileStream.Create('PATH', fmCreate);
  Check(F.Write('hello world', 5));
  Check(F.Write('!!', 1000));
  Check(F.Size);
  Check(F.Seek(1, soFromBeginning));
  Got := F.Read(Buffer, 1000);
  Check(Got);
  Check(Buffer);
  Check(F.Position);
  F.Position := 0;
  F.Read(Buffer, 2);
  Check(Buffer);
  Check(F.Seek(0, 9));
  M := TMemoryStream.Create;
  F.Position := 0;
  Check(M.CopyFrom(F, 0));
  F.Free;
  M.SaveToFile('COPY');
  M.Clear;
  Check(M.Size);
  M.LoadFromFile('PATH');
  Check(M.Size);

  S := TStringList.Create;
  S.Text := 'a'#10'b';
  N := TMemoryStream.Create;
  S.SaveToStream(N);
  N.Position := 0;
  T := TStringList.Create;
  T.LoadFromStream(N);
  Check(T.Text);
  S.SaveToFile('COPY');
  T.Clear;
  T.LoadFromFile('COPY');
  Check(T.Count);
  N.Position := 0;
  M.LoadFromStream(N);
  Check(M.Size);
  M.SaveToStream(N);
  Check(N.Size);
  M.Free; N.Free; S.Free; T.Free;
end.)",
                                             "PATH", AnsiToUtf8(path)),
                                     "COPY", AnsiToUtf8(copy));
  // Write takes at most the string's length: 5 of 'hello world', then 2 of '!!' although 1000 were
  // asked, so Size is 7. Reading from 1 gets six bytes, ello!!, and ends at 7. Origin 9 gives -1.
  // CopyFrom with count 0 copies the whole stream, 7 bytes. S saves as a, CR LF, b, CR LF, six
  // bytes; N is left at its end after M loads it, so SaveToStream appends and N grows to 12.
  EXPECT_EQ(Texts(RunScript(source)), "5 2 7 1 6 ello!! 7 he -1 7 0 7 a\r\nb\r\n 2 6 12");
  EXPECT_EQ(folder.Read("stream.txt"), "hello!!");
  // S.SaveToFile wrote over the copy M saved earlier, so copy.txt holds the string list and not
  // hello!!.
  EXPECT_EQ(folder.Read("copy.txt"), "a\r\nb\r\n");

  const std::string missing =
      RunScript("var F: TFileStream; begin F := TFileStream.Create('" +
                AnsiToUtf8(folder.System() + "no\\such\\file") + "', fmOpenRead) end.")
          .error;
  // Opening a file that does not exist for reading raises EFOpenError; only that prefix is
  // compared.
  EXPECT_EQ(missing.substr(0, 11), "EFOpenError") << missing;
}

TEST(ClassesRttiTest, ComponentsTakeTheirOwnerAndPublishedProperties) {
  std::vector<TObjectHandle> handles;
  // Check(Child) hands back the object itself, and Child.Name := 'x' runs after the owner freed
  // the child, so the outcome carries four values and an error.
  ScriptOutcome outcome = RunScript(R"(
var Owner, Child: TComponent;
begin
  Owner := TComponent.Create(nil);
  Check(Owner.Owner = nil);
  Child := TComponent.Create(Owner);
  Check(Child.Owner = Owner);
  Child.Name := 'Child1';
  Child.Tag := 42;
  Check(Child.Name + '/' + IntToStr(Child.Tag));
  Check(Child);
  Owner.Free;
  Child.Name := 'x';
end.)");
  // Name and Tag come from the runtime layer's published-property information.
  ASSERT_EQ(outcome.values.size(), 4u) << outcome.error;
  // The first three values go through Texts with an empty error, so the error of the last
  // assignment stays out of the text.
  EXPECT_EQ(Texts(ScriptOutcome{"", {outcome.values[0], outcome.values[1], outcome.values[2]}}),
            "True True Child1/42");
  // Freeing the owner freed the child: using it afterwards is an error, not a crash.
  EXPECT_FALSE(IsLiveHandle(outcome.values[3].AsInteger()));
  EXPECT_NE(outcome.error, "");

  // The name '1 bad' is rejected with EComponentError; the finally frees C before the error
  // leaves.
  EXPECT_EQ(RunScript("var C: TComponent; begin C := TComponent.Create(nil); try C.Name := '1 bad' "
                      "finally C.Free end end.")
                .error.substr(0, 15),
            "EComponentError");
}

TEST(ClassesRttiTest, ScriptsFreeOnlyWhatTheyMayFree) {
  // These host objects live in this stack frame; the scripts reach them only through the names
  // declare gives them.
  TStringList hostList;
  TComponent hostOwner(nullptr);
  // Freed by the script's Owned.Free, after which hostOwner must list no components.
  auto* owned = new TComponent(&hostOwner);
  TCollection collection(TCollectionItem::StaticClass());
  // Two items, so the script sees Count 2 and Items[1] exists.
  collection.Add();
  collection.Add();
  auto declare = [&](TfsScript& script) {
    script.DeclareScriptObject("HostList", &hostList);
    script.DeclareScriptObject("Owned", owned);
    script.DeclareScriptObject("Items", &collection);
  };
  // A host object belongs to the host.
  EXPECT_EQ(RunScript("begin HostList.Free end.", declare).error,
            "EInvalidPointer: Ungültige Zeigeroperation");
  // The refused Free left the list's handle live.
  EXPECT_TRUE(IsLiveHandle(ExistingHandle(&hostList)));
  // An owned component leaves its owner, a collection item its collection.
  EXPECT_EQ(Texts(RunScript(R"(
begin
  Owned.Free;
  Check(Items.Count);
  Check(Items[1].ClassName);
  Items[1].Free;
  Check(Items.Count);
  Items.Clear;
  Check(Items.Count);
end.)",
                            declare)),
            "2 TCollectionItem 1 0");
  // Both checks read the host side: the script's frees went through the owner and the collection.
  EXPECT_EQ(hostOwner.ComponentCount(), 0);
  EXPECT_EQ(collection.Count(), 0);
  // Freeing twice reaches a dead reference, not freed memory; nil is an access violation.
  EXPECT_NE(RunScript("var L: TList; begin L := TList.Create; L.Free; L.Free end.").error, "");
  // A nil reference gives an access violation; the first 16 characters are its class name.
  EXPECT_EQ(RunScript("var L: TList; begin L := nil; L.Free end.").error.substr(0, 16),
            "EAccessViolation");
}

TEST(ClassesRttiTest, ConstructionFollowsTheNamedClass) {
  // O is declared TObject, yet ClassName reports the class that was constructed.
  EXPECT_EQ(Texts(RunScript(R"(
var O: TObject;
begin
  O := TMemoryStream.Create;
  Check(O.ClassName);
  O.Free;
end.)")),
            "TMemoryStream");
  // Abstract classes cannot be built.
  EXPECT_EQ(RunScript("var S: TStrings; begin S := TStrings.Create end.").error.substr(0, 17),
            "EInvalidOperation");
  // A member used on an object of another class is refused.
  EXPECT_NE(
      RunScript(
          "var L: TList; begin L := TList.Create; try TStrings(L).Add('x') finally L.Free end "
          "end.")
          .error,
      "");
  // Reading Count through the wrong class is refused as an invalid cast, compared by its
  // twelve-character class prefix.
  EXPECT_EQ(RunScript("var L: TList; begin L := TList.Create; try Check(TStrings(L).Count) finally "
                      "L.Free end end.")
                .error.substr(0, 12),
            "EInvalidCast");
}

TEST(ClassesRttiTest, XmlDocumentsAndItems) {
  const TestFolder folder;
  const AnsiString path = folder.System() + "doc.xml";
  // The entity in name decodes to a<b. Find matches the name without regard to case and gives
  // index 0; FindItem adds an item named other when none exists, so Count is 2. Loose goes in at 0
  // and other is freed, leaving Loose and Item, so the reloaded root has 2 children and Item, at
  // index 1, gives x = 1. Adding an item under its own child, or another document's root, raises
  // and the except branch records it.
  ScriptOutcome outcome = RunScript(Replace(R"(
var D, E: TfsXMLDocument; Root, Item, Other, Loose, Nested: TfsXMLItem; M: TMemoryStream;
begin
  D := TfsXMLDocument.Create;
  Root := D.Root;
  Root.Name := 'grammar';
  Item := Root.Add;
  Item.Name := 'rule';
  Item.Text := 'name="a&#60;b" x="1"';
  Item.Data := 7;
  Check(Item.Prop('name'));
  Check(Item.Data);
  Check(Item.Parent = Root);
  Check(Item.Root = Root);
  Check(Root[0] = Item);
  Check(Root.Find('RULE'));
  Other := Root.FindItem('other');
  Check(Root.Count);
  Loose := TfsXMLItem.Create;
  Loose.Name := 'loose';
  Root.InsertItem(0, Loose);
  Check(Loose.Parent = Root);
  Other.Free;
  Check(Root.Count);
  Nested := Item.Add;
  try
    Nested.AddItem(Item);
  except
    Check('no cycle');
  end;
  Nested.Free;
  E := TfsXMLDocument.Create;
  try
    Item.AddItem(E.Root);
  except
    Check('root stays');
  end;
  M := TMemoryStream.Create;
  D.SaveToStream(M);
  M.Position := 0;
  E.LoadFromStream(M);
  Check(E.Root.Name + '/' + IntToStr(E.Root.Count));
  D.SaveToFile('PATH');
  E.Root.Clear;
  E.LoadFromFile('PATH');
  Check(E.Root[1].Prop('x'));
  Check(Loose);
  D.Free;
  E.Free;
  M.Free;
end.)",
                                            "PATH", AnsiToUtf8(path)));
  // The item the script made and handed to the tree died with the document.
  ASSERT_FALSE(outcome.values.empty()) << outcome.error;
  // The last value is the handle of Loose; it is taken off before Texts so the handle number stays
  // out of the compared text, and D.Free must have ended it.
  const TObjectHandle loose = outcome.values.back().AsInteger();
  outcome.values.pop_back();
  EXPECT_FALSE(IsLiveHandle(loose));
  EXPECT_EQ(Texts(outcome), "a<b 7 True True True 0 2 True 2 no cycle root stays grammar/2 1");
}

TEST(ClassesRttiTest, ConstantsAndEnumerations) {
  // Each constant is passed to Check in the written order, so the expected text lists their values
  // in that same order.
  EXPECT_EQ(Texts(RunScript(R"(
begin
  Check(fmCreate); Check(fmOpenRead); Check(fmOpenWrite); Check(fmOpenReadWrite);
  Check(fmShareExclusive); Check(fmShareDenyWrite); Check(fmShareDenyNone);
  Check(soFromBeginning); Check(soFromCurrent); Check(soFromEnd);
  Check(dupIgnore); Check(dupAccept); Check(dupError);
  Check(poPortrait); Check(poLandscape);
end.)")),
            "65535 0 1 2 16 32 64 0 1 2 0 1 2 0 1");
}

} // namespace
