// The data-aware controls and the navigator on a real in-memory table, driven through real key
// and mouse input.
#include "platform/datacontrols/DBCtrls.h"
#include "platform/ui/Clipbrd.h"

#include "platform/data/DBConsts.h"
#include "platform/data/MemTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A table whose records cannot be changed once filled (a data set that answers CanModify with
// false).
class TReadOnlyTable : public TMemTable {
public:
  using TMemTable::TMemTable;
  // Answers false once locked is set, so both the controls and the data set itself treat the
  // filled table as read-only.
  bool CanModify() const override { return TMemTable::CanModify() && !locked; }
  // False while MakeTable appends the rows, because a locked table refuses Append; MakeTable sets
  // it afterwards.
  bool locked = false;
};

// The bytes of a bitmap of the given size, as a graphic field holds them.
AnsiString BitmapBytes(int width, int height) {
  TBitmap bitmap;
  bitmap.SetSize(width, height);
  TStringStream stream;
  // Saving into a string stream yields the bitmap's bytes in the form the graphic field stores, so
  // SetAsString on the field can take them directly and TDBImage can read them back.
  bitmap.SaveToStream(&stream);
  return stream.DataString();
}

const char* StateName(TCheckBoxState state) {
  // Every state other than checked or unchecked reads as grayed, so cases can compare plain
  // strings.
  return state == cbChecked ? "checked" : state == cbUnchecked ? "unchecked" : "grayed";
}

// Fixture shared by every test. A form owns everything: a three-record table behind source and a
// four-record names table behind namesSource for the lookups. Add places a control on the form and
// binds it to source and one field.
class DBCtrlsTest : public ::testing::Test {
public:
  // Declared first, so the test platform services are installed before the form is built and,
  // since members are destroyed in reverse order, removed only after it.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form{nullptr};
  // Set by MakeTable; the table is owned by the form.
  TMemTable* table = nullptr;
  TDataSource* source = new TDataSource(&form);
  // Exception messages, collected only after CatchErrors routes the application's exception
  // handler here.
  std::vector<AnsiString> errors;

  // The records a lookup chooses from: KEY, NAME.
  TMemTable* names = new TMemTable(&form);
  TDataSource* namesSource = new TDataSource(&form);

  DBCtrlsTest() {
    MakeTable(new TMemTable(&form));
    names->FieldDefs()->Add("KEY", ftInteger);
    names->FieldDefs()->Add("NAME", ftString, 20);
    names->Open();
    // Keys 1, 2 and 3 match the main table's IDs; key 7 has no record there, so choosing Dora
    // writes an ID no record had before.
    for (auto [key, name] : {std::pair{1, "Anna"}, {2, "Bert"}, {3, "Carl"}, {7, "Dora"}}) {
      names->Append();
      names->FieldByName("KEY")->SetAsInteger(key);
      names->FieldByName("NAME")->SetAsString(name);
      names->Post();
    }
    // The names table stands on its first record, Anna, before any lookup is attached.
    names->First();
    namesSource->SetDataSet(names);
  }

  // A lookup control on field that chooses by keyField among the names.
  template <class T>
  T* AddLookup(const char* field, const char* keyField = "KEY", int height = 21) {
    // Bound to source and field like any other control; the list side then reads the names table,
    // showing NAME and matching the field against keyField.
    auto* control = Add<T>(field, 8, 8, 120, height);
    control->SetListSource(namesSource);
    control->SetKeyField(keyField);
    control->SetListField("NAME");
    return control;
  }

  // A radio group on a field, one button for each text.
  TDBRadioGroup* AddRadioGroup(const char* field, std::initializer_list<const char*> items) {
    auto* group = Add<TDBRadioGroup>(field, 8, 8, 150, 100);
    for (const char* item : items)
      group->Items()->Add(item);
    return group;
  }
  // The handler's lambda captures this fixture, so it is removed before the fixture is destroyed.
  ~DBCtrlsTest() override { Application()->OnException = nullptr; }

  // ID, NAME, ACTIVE, FLAG ("J"/"N"), NOTE (memo), PIC (graphic); three records.
  void MakeTable(TMemTable* t) {
    // Set first so that FreshTable and the test helpers reach the new table.
    table = t;
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 20);
    table->FieldDefs()->Add("ACTIVE", ftBoolean);
    table->FieldDefs()->Add("FLAG", ftString, 5);
    table->FieldDefs()->Add("NOTE", ftMemo);
    table->FieldDefs()->Add("PIC", ftGraphic);
    table->Open();
    struct Row {
      int id;
      const char* name;
      int active; // -1: null
      const char* flag;
      const char* note;
      int picture; // width and height of the bitmap, 0: none
    };
    // FLAG holds J, a lower-case n and an unknown ?, so the check box and radio group cases cover
    // case folding and unmatched text; record 2 has an empty note and no picture.
    const Row rows[] = {{1, "Anna", 1, "J", "erste\r\nZeile", 16},
                        {2, "Bert", 0, "n", "", 0},
                        {3, "Carl", -1, "?", "x", 4}};
    for (const Row& row : rows) {
      table->Append();
      table->FieldByName("ID")->SetAsInteger(row.id);
      table->FieldByName("NAME")->SetAsString(row.name);
      // Left unset for record 3, whose ACTIVE stays null.
      if (row.active >= 0) table->FieldByName("ACTIVE")->SetAsBoolean(row.active == 1);
      table->FieldByName("FLAG")->SetAsString(row.flag);
      table->FieldByName("NOTE")->SetAsString(row.note);
      if (row.picture > 0)
        table->FieldByName("PIC")->SetAsString(BitmapBytes(row.picture, row.picture));
      table->Post();
    }
    // The lock is set only after the rows are posted, because a locked table refuses Append.
    if (auto* readOnly = dynamic_cast<TReadOnlyTable*>(table)) readOnly->locked = true;
    // Each table starts on record 1, Anna, before the source is attached, so controls bound later
    // show that record.
    table->First();
    source->SetDataSet(table);
  }

  template <class T>
  T* Add(const char* field, int left = 8, int top = 8, int width = 120, int height = 21) {
    // The form owns the control, so tests need not delete it; cases that do delete one free it
    // early.
    auto* control = new T(&form);
    control->SetParent(&form);
    control->SetBounds(left, top, width, height);
    control->SetDataSource(source);
    control->SetDataField(field);
    return control;
  }

  // Types text into the focused control, key by key.
  void Type(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
      const char c = *p;
      // Letter keys use the upper-case ASCII code as their virtual-key code. A lower-case letter
      // is therefore sent as that code without Shift, and an upper-case letter as the same code
      // with Shift: Zoe becomes Shift+Z, O, E. Digits and other characters are sent as their own
      // code, and a carriage return becomes the Return key.
      if (c >= 'a' && c <= 'z')
        ui_input::Key(&form, c - 'a' + 'A');
      else if (c >= 'A' && c <= 'Z')
        ui_input::Key(&form, c, ui_input::Shift);
      else if (c == ' ')
        ui_input::Key(&form, VK_SPACE);
      else if (c == '\r')
        ui_input::Key(&form, VK_RETURN);
      else
        ui_input::Key(&form, c);
    }
  }

  void CatchErrors() {
    // An exception a control raises during input then only adds its message to errors, so a test
    // can count the errors and read them.
    Application()->OnException = TExceptionEvent(
        nullptr, [this](TObject*, const Exception& e) { errors.push_back(e.Message()); });
  }

  AnsiString FieldText(const char* name) { return table->FieldByName(name)->AsString(); }
  // The three records as they were at the start.
  void FreshTable() {
    // The source lets go of the old table before it is deleted, so no control stays linked to a
    // freed data set.
    source->SetDataSet(nullptr);
    delete table;
    MakeTable(new TMemTable(&form));
  }
};

// ---------------------------------------------------------------------------------------------

TEST_F(DBCtrlsTest, EveryControlShowsTheFieldOfTheRecordItStandsOn) {
  // Each case builds one control, reads what it shows through an accessor of its own kind, and
  // lists what it should show on records 1, 2 and 3.
  struct Case {
    const char* name;
    std::function<TControl*(DBCtrlsTest&)> make;
    std::function<std::string(TControl*)> shown;
    std::vector<std::string> expected; // first, next, last record
  };
  const auto items = [](TStrings* list) {
    for (const char* s : {"Anna", "Bert", "Carl", "Dora"})
      list->Add(s);
  };
  const Case cases[] = {
      {"edit",
       [](DBCtrlsTest& t) { return t.Add<TDBEdit>("NAME"); },
       [](TControl* c) { return std::string(c->Text()); },
       {"Anna", "Bert", "Carl"}},
      {"edit on a number",
       [](DBCtrlsTest& t) { return t.Add<TDBEdit>("ID"); },
       [](TControl* c) { return std::string(c->Text()); },
       {"1", "2", "3"}},
      {"text",
       [](DBCtrlsTest& t) { return t.Add<TDBText>("NAME"); },
       [](TControl* c) { return std::string(c->Caption()); },
       {"Anna", "Bert", "Carl"}},
      {"check box on a Boolean (null is grey)",
       [](DBCtrlsTest& t) { return t.Add<TDBCheckBox>("ACTIVE"); },
       [](TControl* c) { return std::string(StateName(static_cast<TDBCheckBox*>(c)->State())); },
       {"checked", "unchecked", "grayed"}},
      {"check box on texts (letter case aside, unknown is grey)",
       [](DBCtrlsTest& t) {
         // The check box lists are split at semicolons, with spaces allowed. Record 1's J checks
         // the box, record 2's n unchecks it by a case-insensitive match, and record 3's ? matches
         // neither, so the box is grey.
         auto* box = t.Add<TDBCheckBox>("FLAG");
         box->SetValueChecked("ja; J");
         box->SetValueUnchecked("N;nein");
         return box;
       },
       [](TControl* c) { return std::string(StateName(static_cast<TDBCheckBox*>(c)->State())); },
       {"checked", "unchecked", "grayed"}},
      {"drop-down list",
       [&](DBCtrlsTest& t) {
         auto* combo = t.Add<TDBComboBox>("NAME");
         // As a drop-down list the combo shows the index of the matching item rather than free
         // text.
         combo->SetStyle(csDropDownList);
         items(combo->Items());
         return combo;
       },
       [](TControl* c) { return std::to_string(static_cast<TDBComboBox*>(c)->ItemIndex()); },
       {"0", "1", "2"}},
      {"combo edit",
       [](DBCtrlsTest& t) { return t.Add<TDBComboBox>("NAME"); },
       [](TControl* c) { return std::string(c->Text()); },
       {"Anna", "Bert", "Carl"}},
      {"list box",
       [&](DBCtrlsTest& t) {
         auto* list = t.Add<TDBListBox>("NAME", 8, 8, 120, 80);
         items(list->Items());
         return list;
       },
       [](TControl* c) { return std::to_string(static_cast<TDBListBox*>(c)->ItemIndex()); },
       {"0", "1", "2"}},
      {"memo",
       [](DBCtrlsTest& t) { return t.Add<TDBMemo>("NOTE", 8, 8, 120, 60); },
       [](TControl* c) { return std::string(c->Text()); },
       {"erste\r\nZeile", "", "x"}},
      {"radio group (values compared with letter case, an empty one is the item's text)",
       [](DBCtrlsTest& t) {
         // Record 2's n equals no value when letter case counts, so no button is chosen (-1) while
         // Value still reports n. Record 3's ? matches the third item because that item's empty
         // value stands for its text ?.
         auto* group = t.AddRadioGroup("FLAG", {"Ja", "Nein", "?"});
         for (const char* value : {"J", "N", ""})
           group->Values()->Add(value);
         return group;
       },
       [](TControl* c) {
         auto* group = static_cast<TDBRadioGroup*>(c);
         return std::to_string(group->ItemIndex()) + std::string(group->Value());
       },
       {"0J", "-1n", "2?"}},
      {"lookup list box",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupListBox>("ID", "KEY", 80); },
       [](TControl* c) { return std::string(static_cast<TDBLookupListBox*>(c)->SelectedItem()); },
       {"Anna", "Bert", "Carl"}},
      {"lookup combo box",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupComboBox>("ID"); },
       [](TControl* c) { return std::string(static_cast<TDBLookupComboBox*>(c)->Text()); },
       {"Anna", "Bert", "Carl"}},
      {"image",
       [](DBCtrlsTest& t) { return t.Add<TDBImage>("PIC", 8, 8, 60, 60); },
       [](TControl* c) {
         // Record 2 has no picture, so the picture reads 0 by 0.
         TPicture* p = static_cast<TDBImage*>(c)->Picture();
         return std::to_string(p->Width()) + "x" + std::to_string(p->Height());
       },
       {"16x16", "0x0", "4x4"}},
  };
  // The form is shown once; every case adds its control to the visible form.
  form.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TControl* control = c.make(*this);
    std::vector<std::string> seen;
    // Each case starts from record 1, since the previous case left the table on the last record
    // and reopened it.
    table->First();
    seen.push_back(c.shown(control));
    table->Next();
    seen.push_back(c.shown(control));
    table->Last();
    seen.push_back(c.shown(control));
    EXPECT_EQ(seen, c.expected);
    // Closing the table empties the control; opening shows the current record again.
    table->Close();
    // An emptied control shows nothing in the terms of its kind: an empty text, no item (-1), an
    // unchecked box or an empty picture.
    const std::string closed = c.shown(control);
    EXPECT_TRUE(closed.empty() || closed == "-1" || closed == "unchecked" || closed == "0x0")
        << closed;
    // Reopening puts the table on record 1, so the control must show the first expected value
    // again.
    table->Open();
    EXPECT_EQ(c.shown(control), c.expected[0]);
    // Deleted so the next case's control is the only one bound to the table.
    delete control;
  }
}

TEST_F(DBCtrlsTest, UserInputEditsTheRecordAndPostWritesTheField) {
  // Each case names the field it edits, builds the control, gives it keys or clicks, and states
  // the text the field holds after the post.
  struct Case {
    const char* name;
    const char* field;
    std::function<TWinControl*(DBCtrlsTest&)> make;
    std::function<void(DBCtrlsTest&, TWinControl*)> input;
    const char* written;
    bool writesAtOnce = false; // the lookups write the chosen key into the field at once
  };
  const auto items = [](TStrings* list) {
    for (const char* s : {"Anna", "Bert", "Carl", "Dora"})
      list->Add(s);
  };
  // Starting values are NAME Anna, ID 1, ACTIVE true and FLAG J. So Delete on the focused edit
  // clears the whole selected name. Letters typed into the ID edit are refused, leaving 42 from
  // 4x2. A click on the checked box writes False.
  const Case cases[] = {
      {"edit: typing replaces the selected text", "NAME",
       [](DBCtrlsTest& t) { return t.Add<TDBEdit>("NAME"); },
       [](DBCtrlsTest& t, TWinControl*) { t.Type("Zoe"); }, "Zoe"},
      {"edit: Delete edits too", "NAME", [](DBCtrlsTest& t) { return t.Add<TDBEdit>("NAME"); },
       [](DBCtrlsTest&, TWinControl* c) { ui_input::Key(c, VK_DELETE); }, ""},
      {"edit: backspace after the caret moved to the end", "NAME",
       [](DBCtrlsTest& t) { return t.Add<TDBEdit>("NAME"); },
       [](DBCtrlsTest& t, TWinControl* c) {
         ui_input::Key(c, VK_END);
         ui_input::Key(c, VK_BACK);
         // End put the caret after Anna, Backspace dropped the last a, and e is typed: Anne.
         t.Type("e");
       },
       "Anne"},
      {"edit on a number refuses letters", "ID",
       [](DBCtrlsTest& t) { return t.Add<TDBEdit>("ID"); },
       [](DBCtrlsTest& t, TWinControl*) { t.Type("4x2"); }, "42"},
      {"check box: a click", "ACTIVE", [](DBCtrlsTest& t) { return t.Add<TDBCheckBox>("ACTIVE"); },
       [](DBCtrlsTest&, TWinControl* c) { ui_input::Click(c, 5, 8); }, "False"},
      {"check box on texts: the space bar writes the first text", "FLAG",
       [](DBCtrlsTest& t) {
         // Space unchecks the box, which stood checked on J, and an unchecked box writes the first
         // text of its unchecked list, N.
         auto* box = t.Add<TDBCheckBox>("FLAG");
         box->SetValueChecked("J;ja");
         box->SetValueUnchecked("N;nein");
         return box;
       },
       [](DBCtrlsTest&, TWinControl* c) { ui_input::Key(c, VK_SPACE); }, "N"},
      {"drop-down list: arrow down", "NAME",
       [&](DBCtrlsTest& t) {
         // Down moves from Anna, item 0, to Bert, item 1.
         auto* combo = t.Add<TDBComboBox>("NAME");
         combo->SetStyle(csDropDownList);
         items(combo->Items());
         return combo;
       },
       [](DBCtrlsTest&, TWinControl* c) { ui_input::Key(c, VK_DOWN); }, "Bert"},
      {"combo edit: typing", "NAME",
       [&](DBCtrlsTest& t) {
         // A combo that can be typed into keeps its text; the typed ix lands after Anna, giving
         // Annaix.
         auto* combo = t.Add<TDBComboBox>("NAME");
         items(combo->Items());
         return combo;
       },
       [](DBCtrlsTest& t, TWinControl*) { t.Type("ix"); }, "Annaix"},
      {"list box: a click on the third item", "NAME",
       [&](DBCtrlsTest& t) {
         auto* list = t.Add<TDBListBox>("NAME", 8, 8, 120, 80);
         items(list->Items());
         return list;
       },
       [](DBCtrlsTest&, TWinControl* c) {
         auto* list = static_cast<TDBListBox*>(c);
         // The click lands inside the third item's rectangle, choosing Carl.
         const TRect r = list->ItemRect(2);
         ui_input::Click(c, r.Left + 5, r.Top + 2);
       },
       "Carl"},
      {"radio group: a click on the second button writes its value", "FLAG",
       [](DBCtrlsTest& t) {
         // The second button writes its value N, not its caption Nein.
         auto* group = t.AddRadioGroup("FLAG", {"Ja", "Nein"});
         group->Values()->Add("J");
         group->Values()->Add("N");
         return group;
       },
       [](DBCtrlsTest&, TWinControl* c) {
         ui_input::Click(static_cast<TDBRadioGroup*>(c)->Buttons(1), 5, 5);
       },
       "N"},
      {"radio group without values: a click writes the button's text", "FLAG",
       [](DBCtrlsTest& t) {
         // With no Values, the caption of the clicked third button, y, is the value written.
         return t.AddRadioGroup("FLAG", {"J", "x", "y"});
       },
       [](DBCtrlsTest&, TWinControl* c) {
         ui_input::Click(static_cast<TDBRadioGroup*>(c)->Buttons(2), 5, 5);
       },
       "y"},
      {"lookup list box: a click on the third row", "ID",
       [](DBCtrlsTest& t) {
         auto* list = t.AddLookup<TDBLookupListBox>("ID");
         // Four rows fill the list, so a quarter of the client height is one row.
         list->SetRowCount(4);
         return list;
       },
       [](DBCtrlsTest&, TWinControl* c) {
         const int row = c->ClientHeight() / 4;
         // The middle of the third row is Carl, whose KEY 3 goes into ID.
         ui_input::Click(c, 10, 2 * row + row / 2);
       },
       "3", true},
      {"lookup list box: End and a typed letter", "ID",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupListBox>("ID", "KEY", 80); },
       [](DBCtrlsTest& t, TWinControl* c) {
         ui_input::Key(c, VK_END);
         EXPECT_EQ(static_cast<TDBLookupListBox*>(c)->SelectedItem(), "Dora");
         // End chose the last entry, Dora; the typed b then chooses Bert, so key 2 is written.
         t.Type("b");
       },
       "2", true},
      {"lookup combo box: arrow down while closed", "ID",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupComboBox>("ID"); },
       [](DBCtrlsTest&, TWinControl* c) { ui_input::Key(c, VK_DOWN); }, "2", true},
      {"lookup combo box: Alt+Down, two rows down, Return", "ID",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupComboBox>("ID"); },
       [](DBCtrlsTest&, TWinControl* c) {
         auto* combo = static_cast<TDBLookupComboBox*>(c);
         ui_input::Key(c, VK_DOWN, ui_input::Alt);
         EXPECT_TRUE(combo->DroppedDown());
         // Two steps down from Anna highlight Carl; the following Return takes it, so key 3 is
         // written.
         ui_input::Key(c, VK_DOWN);
         ui_input::Key(c, VK_DOWN);
         EXPECT_EQ(combo->Text(), "Anna"); // the list only highlights until Return
         ui_input::Key(c, VK_RETURN);
         EXPECT_FALSE(combo->DroppedDown());
       },
       "3", true},
      {"lookup combo box: a click drops the list, a click on a row takes it", "ID",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupComboBox>("ID"); },
       [](DBCtrlsTest&, TWinControl* c) {
         auto* combo = static_cast<TDBLookupComboBox*>(c);
         ui_input::Click(c, 10, 5);
         ASSERT_TRUE(combo->DroppedDown());
         // The dropped list is the combo's first child control.
         auto* list = dynamic_cast<TDBLookupListBox*>(combo->Controls(0));
         ASSERT_NE(list, nullptr);
         EXPECT_TRUE(list->Showing());
         const int row = list->ClientHeight() / 4;
         // The middle of the fourth row is Dora, so key 7 is written and the list closes and
         // hides.
         ui_input::Click(list, 10, 3 * row + row / 2);
         EXPECT_FALSE(combo->DroppedDown());
         EXPECT_FALSE(list->Showing());
       },
       "7", true},
      {"memo: typing a new line", "NOTE",
       [](DBCtrlsTest& t) { return t.Add<TDBMemo>("NOTE", 8, 8, 120, 60); },
       [](DBCtrlsTest& t, TWinControl* c) {
         // Ctrl+End puts the caret after the last line, so the Return and drei are appended as a
         // new line.
         ui_input::Key(c, VK_END, ui_input::Ctrl);
         t.Type("\rdrei");
       },
       "erste\r\nZeile\r\ndrei"},
  };
  // A plain edit elsewhere on the form that takes the focus away from the control under test.
  auto* other = new TEdit(&form);
  other->SetParent(&form);
  other->SetBounds(8, 120, 100, 21);
  form.Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts on the original three records, since the previous case posted or cancelled
    // changes.
    FreshTable();
    // The field's value before input, used to tell input held in the control from input written to
    // the field.
    const AnsiString before = FieldText(c.field);
    TWinControl* control = c.make(*this);
    control->SetFocus();
    // Focusing alone must not start editing.
    ASSERT_EQ(table->State(), dsBrowse);
    c.input(*this, control);
    EXPECT_EQ(table->State(), dsEdit);
    // The input waits in the control until the record is posted.
    EXPECT_EQ(FieldText(c.field), c.writesAtOnce ? AnsiString(c.written) : before);
    table->Post();
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(FieldText(c.field), c.written);

    // Leaving the control writes the input into the field without posting; cancel restores.
    FreshTable();
    // Focus moves away first, so the next SetFocus enters the control again after the table was
    // rebuilt.
    other->SetFocus();
    control->SetFocus();
    c.input(*this, control);
    // Leaving writes the control's input into the field while the record stays in edit mode.
    other->SetFocus();
    EXPECT_EQ(FieldText(c.field), c.written);
    EXPECT_EQ(table->State(), dsEdit);
    // Cancelling the record restores the field's value from before the input.
    table->Cancel();
    EXPECT_EQ(FieldText(c.field), before);
    delete control;
  }
}

TEST_F(DBCtrlsTest, EscapeAndCancelPutTheFieldsValueBack) {
  auto* edit = Add<TDBEdit>("NAME");
  auto* box = Add<TDBCheckBox>("ACTIVE", 8, 40);
  form.Show();
  edit->SetFocus();
  Type("Zoe");
  EXPECT_EQ(edit->Text(), "Zoe");
  // Escape gives the edit the field's value back; the record stays in edit mode.
  ui_input::Key(edit, VK_ESCAPE);
  EXPECT_EQ(edit->Text(), "Anna");
  EXPECT_EQ(table->State(), dsEdit);
  Type("Zoe");
  // Cancelling the record also discards the text typed again into the control, and the field was
  // never written.
  table->Cancel();
  EXPECT_EQ(edit->Text(), "Anna");
  EXPECT_EQ(FieldText("NAME"), "Anna");
  // The check box's click is undone by cancelling the record.
  ui_input::Click(box, 5, 8);
  // Record 1 has ACTIVE true, so the click unchecks the box and starts editing.
  EXPECT_EQ(box->State(), cbUnchecked);
  table->Cancel();
  EXPECT_EQ(box->State(), cbChecked);
  EXPECT_EQ(FieldText("ACTIVE"), "True");
}

TEST_F(DBCtrlsTest, AnEditShowsANumberAtTheRightUntilItHasTheFocus) {
  auto* edit = Add<TDBEdit>("ID", 8, 8, 120, 21);
  auto* other = Add<TDBEdit>("NAME", 8, 40);
  form.Show();
  other->SetFocus();
  // The leftmost column holding text.
  const auto textStart = [&] {
    TBitmap picture;
    GrabWindow(edit, picture);
    // Three pixels at each border are skipped so that the frame is not taken for text. The first
    // column holding any pixel unlike the window colour is returned, or -1 if there is none.
    for (int x = 3; x < picture.Width() - 3; ++x)
      for (int y = 3; y < picture.Height() - 3; ++y)
        if (ColorToRGB(picture.Canvas()->Pixels(x, y)) != ColorToRGB(clWindow)) return x;
    return -1;
  };
  // Unfocused, the 1 sits against the right side of the 120-pixel edit.
  EXPECT_GT(textStart(), 90);
  edit->SetFocus();
  const int focused = textStart();
  EXPECT_GE(focused, 0);
  // With the focus, the same text starts near the left side.
  EXPECT_LT(focused, 20);
  other->SetFocus();
  EXPECT_GT(textStart(), 90);
}

TEST_F(DBCtrlsTest, ReadOnlyLinksFieldsAndDataSetsRefuseInput) {
  // Each kind forbids input in a different way, and every control is tried under every kind.
  struct Case {
    const char* name;
    std::function<void(DBCtrlsTest&, TControl*)> setUp;
  };
  const Case kinds[] = {
      {"read-only control",
       [](DBCtrlsTest&, TControl* c) {
         if (auto* e = dynamic_cast<TDBEdit*>(c)) e->SetReadOnly(true);
         if (auto* b = dynamic_cast<TDBCheckBox*>(c)) b->SetReadOnly(true);
         if (auto* l = dynamic_cast<TDBListBox*>(c)) l->SetReadOnly(true);
         if (auto* m = dynamic_cast<TDBMemo*>(c)) m->SetReadOnly(true);
         if (auto* g = dynamic_cast<TDBRadioGroup*>(c)) g->SetReadOnly(true);
         if (auto* l = dynamic_cast<TDBLookupControl*>(c)) l->SetReadOnly(true);
       }},
      {"read-only field",
       [](DBCtrlsTest& t, TControl*) { t.table->FieldByName("NAME")->SetReadOnly(true); }},
      {"data source without AutoEdit",
       [](DBCtrlsTest& t, TControl*) { t.source->SetAutoEdit(false); }},
      {"read-only data set",
       [](DBCtrlsTest& t, TControl*) {
         // AutoEdit was turned off by the previous kind and stays off on the source, so it is
         // turned on again to test the data set alone.
         t.source->SetAutoEdit(true);
         t.source->SetDataSet(nullptr);
         // MakeTable builds a new locked three-record table for each control of this kind and
         // reattaches the source.
         t.MakeTable(new TReadOnlyTable(&t.form));
       }},
  };
  struct Control {
    const char* name;
    std::function<TWinControl*(DBCtrlsTest&)> make;
    std::function<void(DBCtrlsTest&, TWinControl*)> input;
  };
  const Control controls[] = {
      {"edit", [](DBCtrlsTest& t) { return t.Add<TDBEdit>("NAME"); },
       [](DBCtrlsTest& t, TWinControl* c) {
         t.Type("Zoe");
         ui_input::Key(c, VK_DELETE);
       }},
      {"check box", [](DBCtrlsTest& t) { return t.Add<TDBCheckBox>("NAME"); },
       [](DBCtrlsTest&, TWinControl* c) {
         // NAME's Anna matches neither of the box's checked or unchecked texts, so the box stays
         // grey whatever the input.
         ui_input::Click(c, 5, 8);
         ui_input::Key(c, VK_SPACE);
       }},
      {"list box",
       [](DBCtrlsTest& t) {
         // Created with no field, filled, and only then bound, so the binding finds Anna as item
         // 0.
         auto* list = t.Add<TDBListBox>("", 8, 8, 120, 80);
         for (const char* s : {"Anna", "Bert", "Carl"})
           list->Items()->Add(s);
         list->SetDataField("NAME");
         return list;
       },
       [](DBCtrlsTest&, TWinControl* c) {
         // Both the click on Bert and the Down key would change the item if input were allowed.
         ui_input::Click(c, 5, static_cast<TDBListBox*>(c)->ItemRect(1).Top + 2);
         ui_input::Key(c, VK_DOWN);
       }},
      {"memo", [](DBCtrlsTest& t) { return t.Add<TDBMemo>("NAME", 8, 8, 120, 60); },
       [](DBCtrlsTest& t, TWinControl*) { t.Type("Zoe\r"); }},
      {"radio group",
       [](DBCtrlsTest& t) {
         return t.AddRadioGroup("NAME", {"Anna", "Bert"});
       },
       [](DBCtrlsTest&, TWinControl* c) {
         auto* group = static_cast<TDBRadioGroup*>(c);
         ui_input::Click(group->Buttons(1), 5, 5);
       }},
      {"lookup list box",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupListBox>("NAME", "NAME", 80); },
       [](DBCtrlsTest&, TWinControl* c) {
         // A click near the bottom row and a Down key, either of which would choose another name.
         ui_input::Click(c, 10, c->ClientHeight() - 3);
         ui_input::Key(c, VK_DOWN);
       }},
      {"lookup combo box",
       [](DBCtrlsTest& t) { return t.AddLookup<TDBLookupComboBox>("NAME", "NAME"); },
       [](DBCtrlsTest&, TWinControl* c) {
         ui_input::Key(c, VK_DOWN);
         ui_input::Key(c, VK_DOWN, ui_input::Alt);
         ui_input::Key(c, VK_DOWN);
         ui_input::Key(c, VK_RETURN);
       }},
  };
  form.Show();
  // The kinds run in order on the same fixture. The read-only flag of NAME is cleared after each
  // control, so it only affects its own kind.
  for (const Case& kind : kinds) {
    for (const Control& c : controls) {
      SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
      TWinControl* control = c.make(*this);
      kind.setUp(*this, control);
      control->SetFocus();
      // The shown text before input, which must survive the input.
      const AnsiString text = control->Text();
      c.input(*this, control);
      // Under every kind the record stays in browse mode, the field keeps Anna and the control's
      // text is unchanged.
      EXPECT_EQ(table->State(), dsBrowse);
      EXPECT_EQ(FieldText("NAME"), "Anna");
      EXPECT_EQ(control->Text(), text);
      if (auto* box = dynamic_cast<TDBCheckBox*>(control)) {
        EXPECT_EQ(box->State(), cbGrayed);
      }
      if (auto* list = dynamic_cast<TDBListBox*>(control)) {
        EXPECT_EQ(list->ItemIndex(), 0);
      }
      if (auto* group = dynamic_cast<TDBRadioGroup*>(control)) {
        EXPECT_EQ(group->ItemIndex(), 0);
        EXPECT_TRUE(group->Buttons(0)->Checked());
        EXPECT_FALSE(group->Buttons(1)->Checked());
      }
      if (auto* lookup = dynamic_cast<TDBLookupControl*>(control)) {
        // These lookups are keyed by NAME, so their key value is the name itself.
        EXPECT_EQ(VarToStr(lookup->KeyValue()), "Anna");
      }
      delete control;
      table->FieldByName("NAME")->SetReadOnly(false);
    }
  }
  // The read-only data set refuses changes in code as well.
  EXPECT_THROW(table->Edit(), EDatabaseError);
  // The last kind leaves a locked table in place, so Insert is refused by the data set itself,
  // with the platform's localized message.
  try {
    table->Insert();
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("Eine schreibgeschützte Datenmenge kann nicht geändert "
                                      "werden"));
  }
}

TEST_F(DBCtrlsTest, AFieldNameTheDataSetLacksIsTheFormsError) {
  auto* edit = new TDBEdit(&form);
  // Named because the error message starts with the control's name.
  edit->SetName("DBEdit1");
  edit->SetParent(&form);
  edit->SetDataSource(source);
  try {
    // PREIS is not among the table's fields.
    edit->SetDataField("PREIS");
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "DBEdit1: Feld 'PREIS' nicht gefunden");
  }
  // After the failed lookup the control has no field and shows nothing.
  EXPECT_EQ(edit->Field(), nullptr);
  EXPECT_EQ(edit->Text(), "");
  // Opening the data set raises it too; the data set is open all the same.
  table->Close();
  // Reopening makes the control look up PREIS again, and that fails once more.
  EXPECT_THROW(table->Open(), EDatabaseError);
  EXPECT_TRUE(table->Active());
  // A name the data set has binds again.
  edit->SetDataField("NAME");
  EXPECT_EQ(edit->Text(), "Anna");
  // A string field's size limits the input, and follows the field.
  EXPECT_EQ(edit->MaxLength(), 20);
  edit->SetDataField("FLAG");
  EXPECT_EQ(edit->MaxLength(), 5);
  edit->SetDataField("ID");
  // A non-string field sets no limit, so MaxLength is 0.
  EXPECT_EQ(edit->MaxLength(), 0);
  edit->SetMaxLength(3);
  edit->SetDataField("NAME");
  // A length set by hand stays when the field changes, instead of following the field's size.
  EXPECT_EQ(edit->MaxLength(), 3);
  // Without a data set nothing is looked up.
  auto* unbound = new TDBText(&form);
  // With no data source there is nothing to look the name up in, so no error is raised.
  unbound->SetDataField("PREIS");
  EXPECT_EQ(unbound->Field(), nullptr);
}

TEST_F(DBCtrlsTest, AValueTheFieldRefusesKeepsTheFocusOnLeaving) {
  auto* edit = Add<TDBEdit>("ID");
  auto* other = Add<TDBEdit>("NAME", 8, 40);
  // Errors raised while leaving the edit are recorded in errors.
  CatchErrors();
  form.Show();
  edit->SetFocus();
  Type("99999999999"); // beyond the integer range
  // Tab tries to leave the edit; writing the text into the integer field fails.
  ui_input::Key(edit, VK_TAB);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("99999999999"), AnsiString::npos) << errors[0];
  // The failed write keeps the focus on the edit, and the field still holds 1.
  EXPECT_EQ(FindControl(GetFocus()), edit);
  EXPECT_EQ(FieldText("ID"), "1");
  // Escape restores 1, so the second Tab leaves without a new error.
  ui_input::Key(edit, VK_ESCAPE);
  ui_input::Key(edit, VK_TAB);
  EXPECT_EQ(FindControl(GetFocus()), other);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DBCtrlsTest, NavigatorButtonsActOnTheDataSetAndFollowItsState) {
  auto* navigator = new TDBNavigator(&form);
  navigator->SetParent(&form);
  navigator->SetBounds(8, 8, 240, 25);
  navigator->SetDataSource(source);
  std::vector<TNavigateBtn> clicked;
  // Records every button the navigator reports as clicked, to compare with the enabled buttons
  // clicked below.
  navigator->OnClick =
      ENavClick(nullptr, [&](TObject*, TNavigateBtn button) { clicked.push_back(button); });
  form.Show();
  // In the order of the buttons from nbFirst to nbRefresh, so that names[i] is the name of button
  // i.
  const char* names[] = {"First",  "Prior", "Next", "Last",   "Insert",
                         "Delete", "Edit",  "Post", "Cancel", "Refresh"};
  // Joins the names of the enabled buttons with spaces, in button order.
  const auto enabled = [&] {
    std::string result;
    for (int i = nbFirst; i <= nbRefresh; ++i)
      if (navigator->Buttons(static_cast<TNavigateBtn>(i))->Enabled())
        result += (result.empty() ? "" : " ") + std::string(names[i]);
    return result;
  };
  const auto click = [&](TNavigateBtn button) {
    TNavButton* b = navigator->Buttons(button);
    // Clicks the navigator at the centre of the button's bounds.
    ui_input::Click(navigator, b->Left() + b->Width() / 2, b->Top() + b->Height() / 2);
  };
  // The 240-pixel navigator shares its width among all ten buttons: 240 / 10 = 24.
  EXPECT_EQ(navigator->Buttons(nbFirst)->Width(), 24);
  struct Step {
    TNavigateBtn button;
    int answer; // the delete question's answer, 0 when none is asked
    int id;     // the current record's ID afterwards
    TDataSetState state;
    const char* enabled;
  };
  // From record 1: Next goes to 2; Last goes to 3 and turns Next and Last off; the disabled Next
  // then does nothing. Prior returns to 2, and Edit is cancelled. Insert gives a new empty record
  // whose ID reads 0, cancelled back to 2. Delete answered Cancel keeps 2; answered OK, it removes
  // record 2 and lands on 3. First ends on 1, with First and Prior off.
  const Step steps[] = {
      {nbNext, 0, 2, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbLast, 0, 3, dsBrowse, "First Prior Insert Delete Edit Refresh"},
      {nbNext, 0, 3, dsBrowse, "First Prior Insert Delete Edit Refresh"}, // disabled: nothing
      {nbPrior, 0, 2, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbEdit, 0, 2, dsEdit, "First Prior Next Last Insert Delete Post Cancel Refresh"},
      {nbCancel, 0, 2, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbInsert, 0, 0, dsInsert, "First Prior Next Last Insert Delete Post Cancel Refresh"},
      {nbCancel, 0, 2, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbDelete, IDCANCEL, 2, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbDelete, IDOK, 3, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbRefresh, 0, 3, dsBrowse, "First Prior Next Last Insert Delete Edit Refresh"},
      {nbFirst, 0, 1, dsBrowse, "Next Last Insert Delete Edit Refresh"},
  };
  std::vector<TNavigateBtn> expectedClicks;
  for (const Step& step : steps) {
    SCOPED_TRACE(names[step.button]);
    // Only a click on an enabled button reaches OnClick, so the expected list skips the disabled
    // ones.
    const bool wasEnabled = navigator->Buttons(step.button)->Enabled();
    const std::size_t boxes = services->MessageBoxes.size();
    // The queued answer goes to the delete question; a step with an answer expects exactly one
    // more message box.
    if (step.answer != 0) services->MessageBoxAnswers.push_back(step.answer);
    click(step.button);
    if (wasEnabled) expectedClicks.push_back(step.button);
    EXPECT_EQ(services->MessageBoxes.size(), boxes + (step.answer != 0 ? 1 : 0));
    EXPECT_EQ(table->FieldByName("ID")->AsInteger(), step.id);
    EXPECT_EQ(table->State(), step.state);
    EXPECT_EQ(enabled(), step.enabled);
  }
  EXPECT_EQ(clicked, expectedClicks);
  // Of the three records only the one deleted with OK is gone.
  EXPECT_EQ(table->RecordCount(), 2);
  EXPECT_EQ(services->MessageBoxes.back().Text, Utf8ToAnsi("Datensatz löschen?"));

  // Posting through the navigator writes what a field control holds.
  auto* edit = Add<TDBEdit>("NAME", 8, 40);
  edit->SetFocus();
  Type("Zoe");
  // Typing started editing on record 1, so First and Prior stay off while Post and Cancel turn on.
  EXPECT_EQ(enabled(), "Next Last Insert Delete Post Cancel Refresh");
  click(nbPost);
  EXPECT_EQ(FieldText("NAME"), "Zoe");
  EXPECT_EQ(table->State(), dsBrowse);

  // Without ConfirmDelete nothing is asked; an empty set leaves only Insert and Refresh.
  navigator->SetConfirmDelete(false);
  const std::size_t boxes = services->MessageBoxes.size();
  click(nbDelete);
  // The two deletes empty the two-record table without asking.
  click(nbDelete);
  EXPECT_EQ(services->MessageBoxes.size(), boxes);
  EXPECT_TRUE(table->IsEmpty());
  EXPECT_EQ(enabled(), "Insert Edit Refresh"); // editing an empty set inserts
  table->Close();
  // A closed data set turns every button off.
  EXPECT_EQ(enabled(), "");
  // A read-only data set leaves the moves and Refresh.
  source->SetDataSet(nullptr);
  MakeTable(new TReadOnlyTable(&form));
  // The locked table allows no Insert, Delete or Edit; on record 1 only Next, Last and Refresh
  // remain.
  EXPECT_EQ(enabled(), "Next Last Refresh");
}

TEST_F(DBCtrlsTest, NavigatorLaysOutItsVisibleButtonsAndTakesKeys) {
  auto* navigator = new TDBNavigator(&form);
  navigator->SetParent(&form);
  navigator->SetDataSource(source);
  navigator->SetTabStop(true);
  navigator->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
  // 103 is not a multiple of four visible buttons; 25 pixels each gives a width of 100.
  navigator->SetBounds(8, 8, 103, 25);
  // Unaligned, the width becomes a multiple of the visible buttons.
  EXPECT_EQ(navigator->Width(), 100);
  EXPECT_FALSE(navigator->Buttons(nbInsert)->Visible());
  // The fourth visible button starts at 3 × 25 = 75.
  EXPECT_EQ(navigator->Buttons(nbLast)->Left(), 75);
  // Hints: a line each, empty lines keep the button's own.
  navigator->Hints()->SetTextStr("Anfang\r\n\r\nWeiter");
  EXPECT_EQ(navigator->Buttons(nbFirst)->Hint(), "Anfang");
  EXPECT_EQ(navigator->Buttons(nbPrior)->Hint(), "Vorheriger Datensatz");
  EXPECT_EQ(navigator->Buttons(nbNext)->Hint(), "Weiter");
  form.Show();
  // The arrows move the focused button, the space bar presses it.
  navigator->SetFocus();
  // The focus starts on First; two steps right reach Next, and space then moves to record 2.
  ui_input::Key(navigator, VK_RIGHT);
  ui_input::Key(navigator, VK_RIGHT);
  ui_input::Key(navigator, VK_SPACE);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
  // One step right from Next reaches Last, the last visible button.
  ui_input::Key(navigator, VK_RIGHT);
  ui_input::Key(navigator, VK_RIGHT); // beyond the last visible button: stays
  ui_input::Key(navigator, VK_SPACE);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 3);
  // A disabled navigator disables every button; enabled again, they follow the data set.
  navigator->SetEnabled(false);
  EXPECT_FALSE(navigator->Buttons(nbFirst)->Enabled());
  EXPECT_FALSE(navigator->Buttons(nbPrior)->Enabled());
  navigator->SetEnabled(true);
  // On record 3 Prior is enabled again and Next stays off, following the data set.
  EXPECT_TRUE(navigator->Buttons(nbPrior)->Enabled());
  EXPECT_FALSE(navigator->Buttons(nbNext)->Enabled());
  // Holding Prior repeats it after a pause.
  TNavButton* prior = navigator->Buttons(nbPrior);
  // The press takes no step at once; after advancing the clock 450 ms one step is taken, and after
  // another 100 ms a second.
  ui_input::MouseDown(navigator, prior->Left() + 5, 10);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 3);
  services->Advance(450);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
  services->Advance(100);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 1);
  // Releasing the button takes no further step.
  ui_input::MouseUp(navigator, prior->Left() + 5, 10);
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 1);
}

TEST_F(DBCtrlsTest, MemoAndImageLoadTheirBlobsOnRequestAndImageWritesABitmap) {
  auto* memo = Add<TDBMemo>("NOTE", 8, 8, 120, 60);
  // With AutoDisplay off the memo does not load the blob; after the move away and back it shows
  // the field name in brackets.
  memo->SetAutoDisplay(false);
  table->Next();
  table->First();
  EXPECT_EQ(memo->Text(), "(NOTE)");
  form.Show();
  memo->SetFocus();
  Type("abc"); // types nothing until loaded
  EXPECT_EQ(memo->Text(), "(NOTE)");
  EXPECT_EQ(table->State(), dsBrowse);
  // Return loads the blob, showing record 1's note.
  ui_input::Key(memo, VK_RETURN);
  EXPECT_EQ(memo->Text(), "erste\r\nZeile");

  auto* image = Add<TDBImage>("PIC", 140, 8, 60, 60);
  // Record 1 holds the 16 by 16 bitmap.
  EXPECT_EQ(image->Picture()->Width(), 16);
  table->Edit();
  TBitmap bitmap;
  bitmap.SetSize(7, 5);
  // A graphic put into the picture while editing reaches the field on Post, as the return to
  // record 1 shows.
  image->Picture()->SetGraphic(&bitmap);
  table->Post();
  table->Next();
  // Record 2 has no picture.
  EXPECT_EQ(image->Picture()->Width(), 0);
  table->First();
  EXPECT_EQ(image->Picture()->Width(), 7);
  EXPECT_EQ(image->Picture()->Height(), 5);
  // Bytes that are no bitmap show as an empty picture instead of breaking off the scrolling.
  table->Edit();
  table->FieldByName("PIC")->SetAsString("kein Bild");
  table->Post();
  EXPECT_EQ(image->Picture()->Width(), 0);
  table->Next();
  EXPECT_EQ(table->FieldByName("ID")->AsInteger(), 2);
}

} // namespace

TEST_F(DBCtrlsTest, LookupListsFollowTheirDataSetWithoutMovingIt) {
  auto* list = AddLookup<TDBLookupListBox>("ID", "KEY", 80);
  auto* combo = AddLookup<TDBLookupComboBox>("ID");
  combo->SetTop(100);
  form.Show();
  // The names table stands on its last record before the append.
  names->Last();
  // Reading the list again leaves its data set where it stood.
  names->Append();
  names->FieldByName("KEY")->SetAsInteger(9);
  names->FieldByName("NAME")->SetAsString("Emil");
  EXPECT_EQ(names->State(), dsInsert);
  names->Post();
  EXPECT_EQ(names->FieldByName("NAME")->AsString(), "Emil");
  table->Edit();
  // Setting the field without posting is enough for both lookups to show the new name.
  table->FieldByName("ID")->SetAsInteger(9);
  EXPECT_EQ(list->SelectedItem(), "Emil");
  EXPECT_EQ(combo->Text(), "Emil");
  // A key the list lacks shows nothing; a second list field does not change the text shown.
  table->FieldByName("ID")->SetAsInteger(4);
  EXPECT_EQ(list->SelectedItem(), "");
  // The key value still holds 4 although no name matches it.
  EXPECT_TRUE(VarToStr(list->KeyValue()) == "4");
  // Cancelling returns ID to 1, Anna.
  table->Cancel();
  combo->SetListField("NAME;KEY");
  EXPECT_EQ(combo->Text(), "Anna");
  combo->SetListFieldIndex(1);
  // With two list fields the first, NAME, is shown; index 1 switches the text to KEY.
  EXPECT_EQ(combo->Text(), "1");
  // Names the open list lacks are refused.
  EXPECT_THROW(combo->SetKeyField("NUMMER"), EDatabaseError);
  EXPECT_THROW(list->SetListField("NAME;ORT"), EDatabaseError);
  // After the refused change the list's key field is unchanged.
  EXPECT_EQ(list->KeyField(), "KEY");
  // A closed list shows nothing and does not drop down.
  names->Close();
  EXPECT_EQ(list->SelectedItem(), "");
  combo->SetFocus();
  // F4 would drop the list, but a closed names table keeps it shut.
  ui_input::Key(combo, VK_F4);
  EXPECT_FALSE(combo->DroppedDown());
  names->Open();
  // Reopened, the list shows the name for ID 1 again.
  EXPECT_EQ(list->SelectedItem(), "Anna");
}

TEST_F(DBCtrlsTest, LookupComboClosesOnEscapeOrAClickOutsideWithoutAChoice) {
  auto* combo = AddLookup<TDBLookupComboBox>("ID");
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(8, 150, 75, 25);
  // The button is both the form's default and cancel button, so Return and Escape would click it
  // unless the open combo takes them first.
  button->SetDefault(true);
  button->SetCancel(true);
  int buttonClicks = 0;
  button->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++buttonClicks; });
  std::string log;
  combo->OnDropDown = TNotifyEvent(nullptr, [&](TObject*) { log += "drop;"; });
  combo->OnCloseUp = TNotifyEvent(nullptr, [&](TObject*) { log += "close;"; });
  combo->OnClick = TNotifyEvent(nullptr, [&](TObject*) { log += "click;"; });
  form.Show();
  combo->SetFocus();

  // Escape closes the list: neither the choice nor the form's cancel button.
  ui_input::Key(combo, VK_F4);
  ui_input::Key(combo, VK_DOWN);
  ui_input::Key(combo, VK_ESCAPE);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Anna");
  EXPECT_EQ(table->State(), dsBrowse);
  // OnDropDown and OnCloseUp fire, but OnClick does not, since nothing was chosen.
  EXPECT_EQ(log, "drop;close;");
  // Return takes the highlighted record without pressing the default button.
  log.clear();
  ui_input::Key(combo, VK_F4);
  ui_input::Key(combo, VK_END);
  ui_input::Key(combo, VK_DOWN);
  ui_input::Key(combo, VK_RETURN);
  EXPECT_EQ(combo->Text(), "Bert");
  // A choice fires OnClick between the drop-down and close-up events, and the default button stays
  // unclicked.
  EXPECT_EQ(log, "drop;click;close;");
  EXPECT_EQ(buttonClicks, 0);

  // A press outside the list closes it; the choice stays.
  log.clear();
  // A click on the closed combo drops the list.
  ui_input::Click(combo, 10, 5);
  ASSERT_TRUE(combo->DroppedDown());
  ui_input::MouseDown(combo, 10, 120);
  ui_input::MouseUp(combo, 10, 120);
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(combo->Text(), "Bert");
  EXPECT_EQ(log, "drop;close;");
  // Closed, the keys of the form work again.
  ui_input::Key(combo, VK_RETURN);
  EXPECT_EQ(buttonClicks, 1);
}

TEST_F(DBCtrlsTest, LookupWithoutADataFieldHoldsTheChosenKey) {
  auto* list = AddLookup<TDBLookupListBox>("", "KEY", 80);
  // With no data source the control keeps the chosen key itself.
  list->SetDataSource(nullptr);
  int clicks = 0;
  list->OnClick = TNotifyEvent(nullptr, [&](TObject*) { ++clicks; });
  form.Show();
  EXPECT_TRUE(list->KeyValue().IsNull());
  list->SetFocus();
  ui_input::Key(list, VK_DOWN);
  ui_input::Key(list, VK_DOWN);
  // The first Down chose Anna and the second Bert, whose key 2 is now the key value; each keyboard
  // choice fired OnClick.
  EXPECT_EQ(VarToStr(list->KeyValue()), "2");
  EXPECT_EQ(list->SelectedItem(), "Bert");
  EXPECT_EQ(clicks, 2);
  // Setting the key in code chooses Dora but fires no OnClick.
  list->SetKeyValue(Variant(7));
  EXPECT_EQ(list->SelectedItem(), "Dora");
  EXPECT_EQ(clicks, 2);
  // Published members by name, as the script bindings reach them.
  SetPropValue(list, "ListFieldIndex", Variant(0));
  SetPropValue(list, "RowCount", Variant(3));
  EXPECT_EQ(VarToStr(GetPropValue(list, "RowCount")), "3");
  // ListFieldIndex 0 picks the first, and here only, list field.
  EXPECT_EQ(VarToStr(GetPropValue(list, "ListField")), "NAME");
  EXPECT_EQ(GetObjectProp(list, "ListSource"), namesSource);
  auto* group = AddRadioGroup("FLAG", {"J", "N"});
  SetPropValue(group, "Columns", Variant(2));
  EXPECT_EQ(group->Columns(), 2);
  // Two columns: the second button stands beside the first.
  EXPECT_EQ(group->Buttons(1)->Top(), group->Buttons(0)->Top());
  EXPECT_GT(group->Buttons(1)->Left(), group->Buttons(0)->Left());
  EXPECT_NE(dynamic_cast<TStrings*>(GetObjectProp(group, "Values")), nullptr);
}

// The thumb of a lookup list's scroll bar is dragged; the list follows it and the choice stays.
TEST_F(DBCtrlsTest, LookupListsScrollByTheirDraggedThumb) {
  // Twenty more names, keys 10 to 29, so the list holds 24 records and needs a scroll bar.
  for (int key = 10; key < 30; ++key) {
    names->Append();
    names->FieldByName("KEY")->SetAsInteger(key);
    names->FieldByName("NAME")->SetAsString("N" + std::to_string(key));
    names->Post();
  }
  auto* list = AddLookup<TDBLookupListBox>("ID", "KEY", 80);
  auto* combo = AddLookup<TDBLookupComboBox>("ID");
  combo->SetTop(100);
  form.Show();
  // Width of a vertical scroll bar; an x at the middle of that width from the right edge hits the
  // bar.
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int all = names->RecordCount();
  auto drag = [&](TWinControl* control, int fromY, int toY) {
    const int x = control->ClientWidth() - bar / 2;
    ui_input::MouseDown(control, x, fromY);
    // The move happens with the mouse button still held, dragging whatever the press grabbed.
    ui_input::MouseMove(control, x, toY, true);
  };
  const int visible = list->RowCount();
  // A press just below the top arrow grabs the thumb at the top. Dragging below the track scrolls
  // to the last page, where TopRow is 24 minus the rows shown.
  drag(list, bar + 2, list->ClientHeight() + 40); // past the end of the track
  EXPECT_EQ(list->TopRow(), all - visible);
  // Dragging back to the top with the button held shows the first row again.
  ui_input::MouseMove(list, list->ClientWidth() - bar / 2, bar + 2, true);
  EXPECT_EQ(list->TopRow(), 0);
  ui_input::MouseUp(list, list->ClientWidth() - bar / 2, bar + 2);
  // Moving on without the button scrolls no more and chooses nothing.
  ui_input::MouseMove(list, list->ClientWidth() - bar / 2, list->ClientHeight() - 2);
  EXPECT_EQ(list->TopRow(), 0);
  // The choice stays Anna and the record is not edited.
  EXPECT_EQ(list->SelectedItem(), "Anna");
  EXPECT_EQ(table->State(), dsBrowse);

  // The dropped-down list of the combo box: it stays open while its thumb is dragged.
  combo->SetFocus();
  ui_input::Key(combo, VK_F4);
  ASSERT_TRUE(combo->DroppedDown());
  TDBLookupListBox* popup = nullptr;
  // The popup is found among the components the combo owns.
  for (int i = 0; i < combo->ComponentCount(); ++i)
    if (auto* candidate = dynamic_cast<TDBLookupListBox*>(combo->Components(i))) popup = candidate;
  ASSERT_NE(popup, nullptr);
  drag(popup, bar + 2, popup->ClientHeight() + 40);
  EXPECT_EQ(popup->TopRow(), all - popup->RowCount());
  ui_input::MouseUp(popup, popup->ClientWidth() - bar / 2, popup->ClientHeight() + 40);
  // Releasing the thumb leaves the list dropped.
  EXPECT_TRUE(combo->DroppedDown());
  ui_input::Key(combo, VK_ESCAPE);
  // Escape closes without a choice, so Anna stays.
  EXPECT_EQ(combo->Text(), "Anna");
}

// The image's clipboard keys: copy leaves the record alone, cut and paste edit it and the post
// writes the field; where the record cannot be edited nothing changes.
TEST_F(DBCtrlsTest, ImageCutsCopiesAndPastesItsPictureThroughTheClipboard) {
  auto* image = Add<TDBImage>("PIC", 8, 8, 60, 60);
  form.Show();
  image->SetFocus();
  // Record 1 holds a 16 x 16 bitmap; one pixel is marked to follow it.
  table->Edit();
  TBitmap marked;
  marked.SetSize(16, 16);
  marked.Canvas()->Brush()->SetColor(clRed);
  // Fills exactly the one pixel at 3, 4 with red, which marks this bitmap wherever it goes.
  marked.Canvas()->FillRect(Rect(3, 4, 4, 5));
  image->Picture()->SetGraphic(&marked);
  table->Post();
  SetClipboardText("kein Bild");
  ui_input::Key(image, 'V', ui_input::Ctrl); // text only: nothing to paste
  EXPECT_EQ(table->State(), dsBrowse);
  ui_input::Key(image, 'C', ui_input::Ctrl);
  EXPECT_TRUE(ClipboardHasPicture());
  EXPECT_EQ(table->State(), dsBrowse);

  auto fieldPicture = [&](TBitmap& into) {
    // Reads the field's bytes back as a bitmap; an empty field gives false.
    const AnsiString bytes = FieldText("PIC");
    if (bytes.empty()) return false;
    TStringStream stream(bytes);
    into.LoadFromStream(&stream);
    return true;
  };
  // Ctrl+V and Shift+Ins paste the marked picture copied above, while Shift+Del and Ctrl+X cut.
  // Each key puts record 2 into edit mode, and the post writes the result.
  struct Case {
    int Key;
    unsigned Modifiers;
    bool ExpectPicture; // in the field after the post
  } cases[] = {
      {'V', ui_input::Ctrl, true},
      {VK_DELETE, ui_input::Shift, false},
      {VK_INSERT, ui_input::Shift, true},
      {'X', ui_input::Ctrl, false},
  };
  table->Next(); // record 2: no picture
  for (const Case& c : cases) {
    ui_input::Key(image, c.Key, c.Modifiers);
    EXPECT_EQ(table->State(), dsEdit) << c.Key;
    table->Post();
    TBitmap stored;
    EXPECT_EQ(fieldPicture(stored), c.ExpectPicture) << c.Key;
    if (c.ExpectPicture) {
      EXPECT_EQ(stored.Width(), 16);
      EXPECT_EQ(stored.Canvas()->Pixels(3, 4), clRed);
    }
  }
  // Ctrl+Ins copies; the cut picture was on the clipboard as well.
  SetClipboardText("");
  table->First();
  ui_input::Key(image, VK_INSERT, ui_input::Ctrl);
  EXPECT_TRUE(ClipboardHasPicture());
  TBitmap copied;
  ASSERT_TRUE(GetClipboardPicture(copied));
  EXPECT_EQ(copied.Canvas()->Pixels(3, 4), clRed);

  // Escape gives back the field's picture; a read-only image neither cuts nor pastes.
  table->Last(); // record 3: a 4 x 4 bitmap
  ui_input::Key(image, 'V', ui_input::Ctrl);
  // The pasted 16-pixel picture shows before any post.
  EXPECT_EQ(image->Picture()->Width(), 16);
  ui_input::Key(image, VK_ESCAPE);
  EXPECT_EQ(image->Picture()->Width(), 4);
  // Ends the edit the paste started.
  table->Cancel();
  image->SetReadOnly(true);
  ui_input::Key(image, 'V', ui_input::Ctrl);
  ui_input::Key(image, 'X', ui_input::Ctrl);
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(image->Picture()->Width(), 4);
  image->SetReadOnly(false);

  // A picture pasted before the field's was shown (AutoDisplay off) still reaches the field.
  image->SetAutoDisplay(false);
  table->Prior();
  // Moving away and back leaves record 3 with its picture not loaded.
  table->Next();
  // Pasting while the picture is not loaded still puts the picture into the field on post.
  ui_input::Key(image, 'V', ui_input::Ctrl);
  table->Post();
  TBitmap stored;
  ASSERT_TRUE(fieldPicture(stored));
  EXPECT_EQ(stored.Width(), 16);
}
