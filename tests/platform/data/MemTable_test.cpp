/*
 * Drives the in-memory table through its public data-set interface: defining fields and opening,
 * appending and reading back records, navigation flags, edit states, Locate, filtering, bookmarks,
 * event order, data links and type information. Most tests build the Table fixture, which owns a
 * named table through a TComponent owner, defines ID, NAME and PRICE and opens it. Its Add appends
 * and posts one record, and Ids lists the visible records and then restores the cursor. ErrorOf
 * turns a thrown Exception into its message so that tests can compare exact error texts. Several
 * tests load the record storage with many edits, deletions and refills, then check that values,
 * order and bookmarks read back unchanged.
 */
#include "platform/data/MemTable.h"

#include "platform/data/DBConsts.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A table of an integer ID, a string NAME (size 10) and a float PRICE.
struct Table {
  // Declared before table, so owner.get() is already valid when the table's initializer runs. The
  // raw table pointer is never deleted by the fixture; the DataSource test deletes the released
  // owner and expects the table to be gone from its source.
  std::unique_ptr<TComponent> owner = std::make_unique<TComponent>(nullptr);
  TMemTable* table = new TMemTable(owner.get());

  Table() {
    // The name prefixes the table's error messages, as the expected texts "KM: ..." in the tests
    // show.
    table->SetName("KM");
    table->FieldDefs()->Add("ID", ftInteger);
    table->FieldDefs()->Add("NAME", ftString, 10);
    table->FieldDefs()->Add("PRICE", ftFloat);
    // Open creates the default fields from the three definitions. FieldByName works only after
    // this, and closing drops those fields again.
    table->Open();
  }
  void Add(int id, const AnsiString& name, double price) {
    // Field values can be set only in an insert or edit state; outside one, SetAsString raises the
    // not-editing error (see EditStateRulesAndErrors).
    table->Append();
    table->FieldByName("ID")->SetAsInteger(id);
    table->FieldByName("NAME")->SetAsString(name);
    table->FieldByName("PRICE")->SetAsFloat(price);
    // After Post the new record stays current, which is what Id() then reads.
    table->Post();
  }
  int Id() const { return table->FieldByName("ID")->AsInteger(); }
  // The IDs of the visible records, in order ("1,2,3").
  std::string Ids() {
    std::string result;
    // The cursor is saved first so the walk does not move it for the caller. A bookmark of 0
    // stands for no record and is not restored.
    TBookmark keep = table->GetBookmark();
    // With Filtered on, only the records the filter accepts are visited, so the list shows what a
    // grid would show.
    for (table->First(); !table->Eof(); table->Next())
      result += (result.empty() ? "" : ",") + std::to_string(Id());
    // GotoBookmark raises for a bookmark whose record is gone, so validity is checked before
    // jumping back.
    if (keep != 0 && table->BookmarkValid(keep)) table->GotoBookmark(keep);
    return result;
  }
};

// Runs action and returns the message of any Exception it throws; other exception types pass
// through. When nothing is thrown it returns a fixed marker that no expected message equals, so a
// missing error fails the comparison.
template <class F> AnsiString ErrorOf(F&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no error)";
}

TEST(MemTable, GridPriceLayoutKeepsEveryCellAndCutsTextsAtTheirSize) {
  // The grid-price dialog's use: string fields "1".."n" of size 100, filled row by row.
  TMemTable table(nullptr);
  // Close and Clear on a table that was never opened must not fail; afterwards the definitions
  // come only from the loop below.
  table.Close();
  table.FieldDefs()->Clear();
  for (int i = 0; i < 3; ++i)
    table.FieldDefs()->Add(IntToStr(i + 1), ftString, 100);
  table.Open();
  // Bulk filling happens with controls disabled; the EnableControls below balances this call.
  table.DisableControls();
  // The first cell of row one and the last cell of row three are empty, so those two must read
  // back as null.
  const char* rows[3][3] = {{"", "100", "200"}, {"50", "12,5000", "13,0000"}, {"80", "Text", ""}};
  for (auto& row : rows) {
    table.Append();
    for (int c = 0; c < 3; ++c)
      table.Fields()->Fields(c)->SetAsString(row[c]);
    table.Post();
  }
  table.EnableControls();
  ASSERT_EQ(table.RecordCount(), 3);
  table.First();
  for (auto& row : rows) {
    ASSERT_FALSE(table.Eof());
    for (int c = 0; c < 3; ++c) {
      TField* field = table.FieldByName(IntToStr(c + 1));
      EXPECT_EQ(field->AsString(), row[c]);
      // Compares IsNull with whether the expected text is empty: "" must be null, and any other
      // text must not.
      EXPECT_EQ(field->IsNull(), row[c][0] == '\0'); // an empty text is stored as null
    }
    table.Next();
  }
  EXPECT_TRUE(table.Eof());

  table.Edit();
  // A text of 154 characters goes into a field of size 100: only the first 100 'x' remain and
  // "tail" is lost.
  table.FieldByName("2")->SetAsString(AnsiString(150, 'x') + "tail");
  table.Post();
  EXPECT_EQ(table.FieldByName("2")->AsString(), AnsiString(100, 'x'));
  EXPECT_EQ(table.FieldByName("2")->DataType(), ftString);
  EXPECT_EQ(table.FieldByName("2")->Size(), 100);
  EXPECT_EQ(table.FieldByName("2")->DisplayLabel(), "2");
  // Index is zero-based: field "3" is the third definition, so its index is 2.
  EXPECT_EQ(table.FieldByName("3")->Index(), 2);
  EXPECT_TRUE(table.FieldByName("3")->Visible());
}

TEST(MemTable, RecordsOfAnyTextLengthRoundTrip) {
  // Text lengths around the limits of the 1-, 2- and 4-byte offsets of a packed record.
  TMemTable table(nullptr);
  table.FieldDefs()->Add("A", ftString, 10);
  table.FieldDefs()->Add("M", ftMemo);
  table.FieldDefs()->Add("I", ftInteger);
  // A string defined after the memo and the integer checks that values following a long text still
  // read back unchanged.
  table.FieldDefs()->Add("B", ftString, 10);
  table.FieldDefs()->Add("W", ftWideString, 5);
  table.Open();
  // The values come in pairs on each side of a limit, such as 255 and 256 or 65535 and 65536. The
  // trailing 5 checks a short text after very long ones.
  const std::size_t lengths[] = {0, 1, 200, 255, 256, 65000, 65535, 65536, 70000, 300000, 5};
  for (std::size_t length : lengths) {
    table.Append();
    table.FieldByName("A")->SetAsString("a");
    table.FieldByName("M")->SetAsString(AnsiString(length, 'm'));
    table.FieldByName("I")->SetAsInteger(static_cast<int>(length));
    // length % 1000 keeps B within its ten characters: 300000 gives "b0" and 65535 gives "b535".
    table.FieldByName("B")->SetAsString("b" + IntToStr(static_cast<int>(length % 1000)));
    table.FieldByName("W")->SetAsWideString(u"wide");
    table.Post();
  }
  table.First();
  for (std::size_t length : lengths) {
    // Labels any failure with the length under test, since the loop itself gives no clue.
    SCOPED_TRACE(length);
    EXPECT_EQ(table.FieldByName("A")->AsString(), "a");
    EXPECT_EQ(table.FieldByName("M")->AsString().size(), length);
    EXPECT_EQ(table.FieldByName("I")->AsInteger(), static_cast<int>(length));
    EXPECT_EQ(table.FieldByName("B")->AsString(), "b" + IntToStr(static_cast<int>(length % 1000)));
    EXPECT_EQ(table.FieldByName("W")->AsWideString(), u"wide");
    // Editing one value keeps the others (the record is unpacked and packed again).
    table.Edit();
    table.FieldByName("A")->SetAsString("edited");
    table.Post();
    // The memo was not touched by the edit, yet its full length must survive the Post.
    EXPECT_EQ(table.FieldByName("M")->AsString().size(), length);
    EXPECT_EQ(table.FieldByName("B")->AsString(), "b" + IntToStr(static_cast<int>(length % 1000)));
    table.Next();
  }
}

TEST(MemTable, NavigationFlagsFollowThePlatform) {
  Table t;
  TMemTable& table = *t.table;
  // A freshly opened empty table is at both ends at once and has no record number.
  EXPECT_TRUE(table.Bof());
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.RecNo(), 0);
  table.Next();
  EXPECT_TRUE(table.Eof());
  EXPECT_TRUE(table.FieldByName("NAME")->IsNull()); // no record: null, no error

  for (int i = 1; i <= 4; ++i)
    t.Add(i, "n" + IntToStr(i), i);
  table.First();
  EXPECT_TRUE(table.Bof());
  EXPECT_FALSE(table.Eof());
  table.Next();
  EXPECT_FALSE(table.Bof());
  EXPECT_EQ(table.RecNo(), 2);
  // From record 2 of 4 the cursor can move only two steps; MoveBy returns the distance actually
  // moved, and hitting the end sets Eof.
  EXPECT_EQ(table.MoveBy(10), 2); // stops at the last record
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(t.Id(), 4);
  // At Eof, MoveBy(1) cannot move and returns 0.
  EXPECT_EQ(table.MoveBy(1), 0);
  table.Last();
  // Last sets Eof, as on the platform, while Bof stays false with four records.
  EXPECT_TRUE(table.Eof());
  EXPECT_FALSE(table.Bof());
  table.Prior();
  EXPECT_EQ(t.Id(), 3);
  EXPECT_FALSE(table.Eof());
  // From record 3 only two steps back are possible, so -2 is returned and Bof is set on ID 1.
  EXPECT_EQ(table.MoveBy(-10), -2);
  EXPECT_TRUE(table.Bof());
  EXPECT_EQ(t.Id(), 1);
  table.SetRecNo(99); // clamped
  EXPECT_EQ(table.RecNo(), 4);
  table.SetRecNo(2);
  EXPECT_EQ(t.Id(), 2);
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_FALSE(table.IsEmpty());
}

TEST(MemTable, EditingInsertsUpdatesCancelsAndDeletes) {
  Table t;
  TMemTable& table = *t.table;
  t.Add(1, "a", 1);
  t.Add(3, "c", 3);
  EXPECT_EQ(table.RecNo(), 2); // the posted record is current

  table.First();
  table.Next();
  table.Insert(); // before the current record
  EXPECT_EQ(table.State(), dsInsert);
  table.FieldByName("ID")->SetAsInteger(2);
  table.Post();
  EXPECT_EQ(table.State(), dsBrowse);
  EXPECT_EQ(t.Id(), 2);
  // Inserting while record 3 was current places the new ID 2 between 1 and 3.
  EXPECT_EQ(t.Ids(), "1,2,3");

  table.Edit();
  table.FieldByName("NAME")->SetAsString("changed");
  table.Cancel();
  // Cancel drops the typed name. NAME stays null because the insert set only ID.
  EXPECT_EQ(table.FieldByName("NAME")->IsNull(), true);
  table.Edit();
  table.FieldByName("NAME")->SetAsString("b");
  table.Post();
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), "b");

  table.Delete(); // the next record becomes current
  EXPECT_EQ(t.Id(), 3);
  // ID 3 was the last record, so deleting it makes the new last record, ID 1, current without
  // setting Eof.
  table.Delete(); // the last one gone: the new last is current
  EXPECT_EQ(t.Id(), 1);
  EXPECT_FALSE(table.Eof());
  table.Delete();
  EXPECT_TRUE(table.Bof() && table.Eof());
  // The message carries the table prefix, so the test looks for the empty-table text inside it
  // rather than comparing the whole message.
  EXPECT_NE(ErrorOf([&] { table.Delete(); }).find(SDataSetEmpty()), AnsiString::npos);

  // The import's copy mode empties a table this way.
  for (int i = 0; i < 5; ++i)
    t.Add(i, "x", 0);
  table.First();
  // Delete makes the following record current, so the loop needs no Next and ends when the table
  // is empty.
  while (!table.Eof())
    table.Delete();
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST(MemTable, EditStateRulesAndErrors) {
  Table t;
  TMemTable& table = *t.table;
  TField* name = table.FieldByName("name"); // field names ignore letter case
  // The field belongs to a table in browse state, so setting it raises the not-editing error with
  // the table's name in front.
  EXPECT_EQ(ErrorOf([&] { name->SetAsString("x"); }), "KM: " + SNotEditing());
  EXPECT_EQ(ErrorOf([&] { table.Post(); }), "KM: " + SNotEditing());
  // FieldByName raises for an unknown name, while FindField below returns null instead.
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("MISSING"); }), "KM: Feld 'MISSING' nicht gefunden");
  EXPECT_EQ(table.FindField("MISSING"), nullptr);

  table.Edit(); // on an empty table this inserts
  EXPECT_EQ(table.State(), dsInsert);
  table.Cancel();
  // Cancelling the implicit insert leaves no record behind.
  EXPECT_EQ(table.RecordCount(), 0);

  // Moving posts a modified record and drops an untouched one.
  table.Append();
  // The first appended record was never modified, so this second Append drops it; no record has
  // been posted yet.
  table.Append();
  EXPECT_EQ(table.RecordCount(), 0);
  table.FieldByName("ID")->SetAsInteger(7);
  // Moving the cursor posts the pending record because a field was set, so the count rises to 1.
  table.First();
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(t.Id(), 7);

  table.Close();
  EXPECT_EQ(ErrorOf([&] { table.First(); }), "KM: " + SDataSetClosed());
  // A name that differs from "ID" only in letter case counts as a duplicate; the message quotes
  // the name as it was passed.
  EXPECT_EQ(ErrorOf([&] { table.FieldDefs()->Add("id", ftString, 5); }),
            "KM: Doppelter Feldname 'id'");
}

TEST(MemTable, LocateMatchesSeveralKeysWithOptions) {
  Table t;
  TMemTable& table = *t.table;
  // Utf8ToAnsi turns the UTF-8 source text into the table's character set, so the stored and
  // searched umlaut match.
  t.Add(10, Utf8ToAnsi("Müller"), 1.5);
  t.Add(20, "Meier", 2.5);
  t.Add(30, "Meier", 3.5);
  table.Append();
  table.FieldByName("ID")->SetAsInteger(40); // NAME stays null
  table.Post();

  struct Case {
    const char* fields;
    Variant values;
    TLocateOptions options;
    int expectedId; // 0: not found
  } cases[] = {
      {"ID", Variant(20), {}, 20},
      {"ID", Variant("30"), {}, 30}, // the key is converted to the field's type
      {"NAME", Variant("meier"), {}, 0},
      {"NAME", Variant("meier"), {loCaseInsensitive}, 20},
      {"NAME", Variant(Utf8ToAnsi("MÜLLER")), {loCaseInsensitive}, 10},
      {"NAME", Variant("Mei"), {}, 0},
      {"NAME", Variant("Mei"), {loPartialKey}, 20},
      {"NAME", Variant("mü"), {loPartialKey}, 0},
      {"NAME;PRICE", VarArrayOf({Variant("Meier"), Variant(3.5)}), {}, 30},
      {"name ; id", VarArrayOf({Variant("meier"), Variant(30)}), {loCaseInsensitive}, 30},
      {"NAME;ID", VarArrayOf({Variant("Meier"), Variant(10)}), {}, 0},
      {"NAME", Null(), {}, 40},
      {"NAME", Variant(""), {}, 40},
      {"ID", VarArrayOf({Variant(20)}), {}, 20},
  };
  // The cases show that matching is exact and case-sensitive by default. loPartialKey matches a
  // prefix, so "Mei" finds 20, the first Meier, while "mü" misses "Müller" on case. Several fields
  // are split at ';', with spaces and letter case ignored. A Null or empty key finds the record
  // whose NAME is null (40), and a one-element array acts as a single value.
  for (const Case& c : cases) {
    table.First(); // a failed search leaves the cursor here
    bool found = table.Locate(c.fields, c.values, c.options);
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(found, c.expectedId != 0);
    // Each case starts at the first record, ID 10, so a search that finds nothing must still show
    // ID 10.
    EXPECT_EQ(t.Id(), c.expectedId != 0 ? c.expectedId : 10);
  }
  // An unknown field in a field list raises the same message as FieldByName.
  EXPECT_EQ(ErrorOf([&] {
              table.Locate("ID;NOPE", VarArrayOf({Variant(1), Variant(2)}), {});
            }),
            "KM: Feld 'NOPE' nicht gefunden");
  // "abc" cannot be converted to the integer type of ID, so the conversion raises a variant error.
  EXPECT_THROW(table.Locate("ID", Variant("abc"), {}), EVariantError);
  // Two field names need an array of two values; a single value raises.
  EXPECT_THROW(table.Locate("ID;NAME", Variant(1), {}), EVariantError);
}

TEST(MemTable, FilterRecordHidesRecordsAndFollowsChanges) {
  Table t;
  TMemTable& table = *t.table;
  for (int i = 1; i <= 6; ++i)
    t.Add(i, "n", i);
  TMemTable* self = &table;
  // The handler checks that it is called with this table in dsFilter state, then accepts only even
  // IDs.
  table.OnFilterRecord = TFilterRecordEvent(nullptr, [self](TDataSet* dataSet, bool& accept) {
    EXPECT_EQ(dataSet, self);
    EXPECT_EQ(dataSet->State(), dsFilter);
    accept = dataSet->FieldByName("ID")->AsInteger() % 2 == 0;
  });
  table.SetFiltered(true);
  EXPECT_EQ(t.Ids(), "2,4,6");
  // RecordCount counts only the accepted records, and RecNo below numbers only those records.
  EXPECT_EQ(table.RecordCount(), 3);
  table.Last();
  EXPECT_EQ(table.RecNo(), 3);
  EXPECT_FALSE(table.Locate("ID", Variant(3), {})); // hidden records are not found

  // A posted record the filter hides gives way to its next shown neighbour.
  table.First();
  table.Edit();
  // Record 2 becomes ID 5, which the filter hides once posted, so the cursor moves on to 4.
  table.FieldByName("ID")->SetAsInteger(5);
  table.Post();
  EXPECT_EQ(t.Ids(), "4,6");
  EXPECT_EQ(t.Id(), 4);
  t.Add(8, "n", 8);
  t.Add(9, "n", 9);
  EXPECT_EQ(t.Ids(), "4,6,8");
  EXPECT_EQ(t.Id(), 8); // 9 was hidden at once; its previous neighbour is current

  table.SetFiltered(false);
  // With the filter off, the edited record shows as 5 in its stored place, second in the order.
  EXPECT_EQ(t.Ids(), "1,5,3,4,5,6,8,9");
  // FindFirst/FindNext apply the filter although Filtered is off.
  ASSERT_TRUE(table.FindFirst());
  EXPECT_EQ(t.Id(), 4);
  ASSERT_TRUE(table.FindNext());
  EXPECT_EQ(t.Id(), 6);
  ASSERT_TRUE(table.FindLast());
  EXPECT_EQ(t.Id(), 8);
  // FindNext past the last accepted record returns false and leaves the cursor on 8.
  EXPECT_FALSE(table.FindNext());
  EXPECT_EQ(t.Id(), 8);

  table.SetFilter("ID > 3");
  EXPECT_THROW(table.SetFiltered(true), EDatabaseError); // expressions are not evaluated
  // A failed switch leaves Filtered off instead of half on.
  EXPECT_FALSE(table.Filtered());
}

TEST(MemTable, BookmarksSurviveInsertsAndDieWithTheirRecord) {
  Table t;
  TMemTable& table = *t.table;
  for (int i = 1; i <= 3; ++i)
    t.Add(i, "n", i);
  table.First();
  table.Next();
  TBookmark second = table.GetBookmark();
  table.Last();
  TBookmark third = table.GetBookmark();
  table.First();
  table.Insert(); // before the first: the stored order no longer follows creation
  table.FieldByName("ID")->SetAsInteger(0);
  table.Post();
  table.GotoBookmark(second);
  EXPECT_EQ(t.Id(), 2);
  // The two bookmarks compare in their order in the table, -1 one way and 1 the other.
  EXPECT_EQ(table.CompareBookmarks(second, third), -1);
  EXPECT_EQ(table.CompareBookmarks(third, second), 1);
  // The no-record bookmark 0 compares lower than a real one.
  EXPECT_EQ(table.CompareBookmarks(0, third), -1);
  // Deletes ID 2, which GotoBookmark made current.
  table.Delete();
  EXPECT_FALSE(table.BookmarkValid(second));
  // Jumping to a bookmark whose record was deleted raises "record not found" with the table
  // prefix.
  EXPECT_EQ(ErrorOf([&] { table.GotoBookmark(second); }), "KM: Datensatz nicht gefunden");
  EXPECT_TRUE(table.BookmarkValid(third));
  // A number the table never handed out is not a valid bookmark.
  EXPECT_FALSE(table.BookmarkValid(123456));
  table.GotoBookmark(third);
  EXPECT_EQ(t.Id(), 3);
}

TEST(MemTable, RecordsStayIntactWhileTheTableIsEditedOverAndOver) {
  // Edits and deletions leave the old packed records behind; the table packs its records afresh
  // from time to time. Values, order, bookmarks and the filter must come through that unchanged.
  Table t;
  TMemTable& table = *t.table;
  const int count = 3000;
  std::vector<TBookmark> marks;
  for (int i = 0; i < count; ++i) {
    t.Add(i, "n" + IntToStr(i), i * 0.5);
    // One bookmark per record, indexed by ID, checked after all the edits below.
    marks.push_back(table.GetBookmark());
  }
  // Builds a distinct name per record and round, such as "5r3", so stale text from an earlier
  // round would be caught.
  auto name = [](int id, int round) { return IntToStr(id) + "r" + IntToStr(round); };
  for (int round = 1; round <= 4; ++round) {
    for (table.First(); !table.Eof(); table.Next()) {
      table.Edit();
      table.FieldByName("NAME")->SetAsString(name(t.Id(), round));
      table.Post();
    }
  }
  // Every third record goes; one record comes in before the first.
  table.First();
  // Every ID divisible by 3 is deleted; Delete already advances, so Next runs only when the record
  // is kept.
  while (!table.Eof())
    if (t.Id() % 3 == 0)
      table.Delete();
    else
      table.Next();
  table.First();
  table.Insert();
  table.FieldByName("ID")->SetAsInteger(-1);
  table.Post();
  table.SetFiltered(true);
  table.OnFilterRecord = TFilterRecordEvent(nullptr, [](TDataSet* d, bool& accept) {
    accept = d->FieldByName("ID")->AsInteger() % 2 != 0;
  });
  // Filtering was switched on before the handler existed; switching it off and on again makes the
  // table evaluate the new handler.
  table.SetFiltered(false);
  table.SetFiltered(true);
  // The expected order starts with the inserted -1, which is odd and therefore shown, followed by
  // IDs divisible by neither 2 nor 3: 1, 5, 7, 11 and so on.
  int expectedId = -1;
  int shown = 0;
  for (table.First(); !table.Eof(); table.Next(), ++shown) {
    if (expectedId != -1) {
      while (expectedId % 3 == 0 || expectedId % 2 == 0)
        ++expectedId;
    }
    ASSERT_EQ(t.Id(), expectedId);
    // The inserted -1 has no NAME or PRICE, so only original records have their values checked.
    if (expectedId >= 0) {
      EXPECT_EQ(table.FieldByName("NAME")->AsString(), name(expectedId, 4));
      EXPECT_DOUBLE_EQ(table.FieldByName("PRICE")->AsFloat(), expectedId * 0.5);
    }
    expectedId = expectedId == -1 ? 1 : expectedId + 1;
  }
  // Confirms that the filtered RecordCount matches the records actually walked.
  EXPECT_EQ(shown, table.RecordCount());
  table.SetFiltered(false);
  for (int i = 0; i < count; i += 7) {
    SCOPED_TRACE(i);
    // Samples every seventh bookmark. Multiples of 3 were deleted, so 21 must be invalid while 7
    // must still lead to ID 7 with NAME "7r4".
    ASSERT_EQ(table.BookmarkValid(marks[i]), i % 3 != 0);
    if (i % 3 == 0) continue;
    table.GotoBookmark(marks[i]);
    EXPECT_EQ(t.Id(), i);
    EXPECT_EQ(table.FieldByName("NAME")->AsString(), name(i, 4));
  }
  // EmptyTable after all this churn must still let a new record be added and read back alone.
  table.EmptyTable();
  t.Add(7, "again", 1);
  EXPECT_EQ(t.Ids(), "7");
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), "again");
}

TEST(MemTable, EmptiedTableFilledAgainHoldsOnlyTheNewRecords) {
  // An emptied table keeps its memory for the records that follow: fills of other sizes and
  // texts of other lengths must read back exactly, with nothing of the former records.
  Table t;
  TMemTable& table = *t.table;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // The fills are 15000, then 40000, then 15000 records, so a larger fill follows a smaller one
    // and a smaller fill follows a larger one.
    const int count = round == 1 ? 40000 : 15000;
    table.EmptyTable();
    EXPECT_EQ(table.RecordCount(), 0);
    for (int i = 0; i < count; ++i)
      t.Add(i, AnsiString(static_cast<std::size_t>((i + round) % 11), char('a' + round)), round);
    ASSERT_EQ(table.RecordCount(), count);
    int i = 0;
    for (table.First(); !table.Eof(); table.Next(), ++i) {
      ASSERT_EQ(t.Id(), i);
      const auto length = static_cast<std::size_t>((i + round) % 11);
      // A text beyond the field's ten characters is cut; an empty one is null.
      ASSERT_EQ(table.FieldByName("NAME")->AsString(),
                AnsiString(std::min<std::size_t>(length, 10), char('a' + round)));
      ASSERT_EQ(table.FieldByName("NAME")->IsNull(), length == 0);
      // PRICE carries the round number, which catches values left over from a former fill.
      ASSERT_EQ(table.FieldByName("PRICE")->AsFloat(), round);
    }
  }
}

TEST(MemTable, TextsWrittenOverAndOverInOneEdit) {
  // Each longer text goes behind the others in the record being edited; the replaced ones are
  // dropped from time to time. Every field must keep its last value, also when a field is given
  // another field's text.
  TComponent owner(nullptr);
  auto* table = new TMemTable(&owner);
  table->FieldDefs()->Add("LONG", ftString, 8000);
  table->FieldDefs()->Add("SHORT", ftString, 100);
  table->FieldDefs()->Add("COPY", ftString, 8000);
  table->Open();
  table->Append();
  TField* longField = table->FieldByName("LONG");
  TField* shortField = table->FieldByName("SHORT");
  TField* copyField = table->FieldByName("COPY");
  AnsiString text;
  for (int i = 0; i < 600; ++i) {
    // For i below 600, i * 13 stays under 7919, so the length is simply i * 13 (599 gives 7787)
    // with a letter cycling through the alphabet.
    text = AnsiString(static_cast<std::size_t>(i * 13 % 7919 % 8000), char('a' + i % 26));
    longField->SetAsString(text);
    shortField->SetAsString("s" + IntToStr(i));
    // COPY is given the text just read from LONG, so a read that still points at data being
    // replaced would show up here.
    copyField->SetAsString(longField->AsString());
    ASSERT_EQ(longField->AsString(), text) << i;
    ASSERT_EQ(copyField->AsString(), text) << i;
  }
  table->Post();
  EXPECT_EQ(longField->AsString(), text);
  // "s599" is the value from the last pass; earlier values written in the same edit must not show
  // through.
  EXPECT_EQ(shortField->AsString(), "s599");
  EXPECT_EQ(copyField->AsString(), text);
}

TEST(MemTable, EventsFireInThePlatformsOrder) {
  Table t;
  TMemTable& table = *t.table;
  std::string log;
  auto logger = [&log](const char* name) {
    // Each handler appends its name and a space, so the log records the order in which events
    // fired.
    return TDataSetNotifyEvent(nullptr,
                               [&log, name](TDataSet*) { log += std::string(name) + " "; });
  };
  table.BeforeInsert = logger("BeforeInsert");
  table.AfterInsert = logger("AfterInsert");
  table.OnNewRecord = logger("NewRecord");
  table.BeforePost = logger("BeforePost");
  table.AfterPost = logger("AfterPost");
  table.BeforeEdit = logger("BeforeEdit");
  table.AfterEdit = logger("AfterEdit");
  table.BeforeCancel = logger("BeforeCancel");
  table.AfterCancel = logger("AfterCancel");
  table.BeforeDelete = logger("BeforeDelete");
  table.AfterDelete = logger("AfterDelete");
  table.BeforeScroll = logger("BeforeScroll");
  table.AfterScroll = logger("AfterScroll");
  table.BeforeClose = logger("BeforeClose");
  table.AfterClose = logger("AfterClose");
  table.BeforeOpen = logger("BeforeOpen");
  table.AfterOpen = logger("AfterOpen");

  // Add's Append, field writes and Post together produce the insert, scroll and post events logged
  // below.
  t.Add(1, "a", 1);
  EXPECT_EQ(log,
            "BeforeInsert BeforeScroll NewRecord AfterInsert AfterScroll BeforePost AfterPost ");
  log.clear();
  table.Edit();
  table.Cancel();
  EXPECT_EQ(log, "BeforeEdit AfterEdit BeforeCancel AfterCancel ");
  log.clear();
  table.Delete();
  // Delete moves the cursor as well, so scroll events surround AfterDelete.
  EXPECT_EQ(log, "BeforeDelete BeforeScroll AfterDelete AfterScroll ");
  log.clear();
  table.Close();
  table.Open();
  EXPECT_EQ(log, "BeforeClose AfterClose BeforeOpen AfterOpen "); // empty: no AfterScroll

  // A handler of OnNewRecord may fill the new record.
  table.OnNewRecord = TDataSetNotifyEvent(
      nullptr, [](TDataSet* d) { d->FieldByName("NAME")->SetAsString("default"); });
  table.Append();
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), "default");
  // Values written by an OnNewRecord handler do not count as a modification of the new record.
  EXPECT_FALSE(table.Modified());
}

// Records every notification a data link receives.
class LoggingLink : public TDataLink {
public:
  std::string log;

protected:
  void ActiveChanged() override { log += Active() ? "active " : "inactive "; }
  void EditingChanged() override { log += Editing() ? "editing " : "browsing "; }
  void DataSetChanged() override { log += "changed "; }
  // The distance is logged too, so a one-record move appears as "scrolled1".
  void DataSetScrolled(int distance) override {
    log += "scrolled" + std::to_string(distance) + " ";
  }
  void LayoutChanged() override { log += "layout "; }
  void RecordChanged(TField* field) override {
    // A null field is logged as "-", so a change of the whole record can be told apart from one
    // field.
    log += "record(" + (field ? field->FieldName() : AnsiString("-")) + ") ";
  }
  void UpdateData() override { log += "update "; }
};

TEST(DataSource, NotifiesLinksAndHoldsBackWhileControlsAreDisabled) {
  Table t;
  TMemTable& table = *t.table;
  TDataSource source(nullptr);
  LoggingLink link;
  // The link is attached before the source has a data set, so it starts inactive.
  link.SetDataSource(&source);
  std::string sourceLog;
  source.OnStateChange = TNotifyEvent(nullptr, [&](TObject*) { sourceLog += "state "; });
  source.OnDataChange = TDataChangeEvent(nullptr, [&](TObject*, TField* field) {
    sourceLog += "data(" + (field ? field->FieldName() : AnsiString("-")) + ") ";
  });
  // Giving the source an open table activates the link and fires a state change, then a data
  // change without a field.
  source.SetDataSet(&table);
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(link.log, "active ");
  EXPECT_EQ(sourceLog, "state data(-) ");

  link.log.clear();
  t.Add(1, "a", 1);
  // Append reports editing and a change, each field write reports its own field, and Post asks the
  // link for its data before returning to browsing.
  EXPECT_EQ(link.log, "editing changed record(ID) record(NAME) record(PRICE) update browsing "
                      "changed ");
  link.log.clear();
  t.Add(2, "b", 2);
  table.First();
  link.log.clear();
  table.Next();
  EXPECT_EQ(link.log, "scrolled1 ");

  link.log.clear();
  sourceLog.clear();
  table.DisableControls();
  // The calls nest; only the matching outermost EnableControls may notify again.
  table.DisableControls();
  for (int i = 3; i < 10; ++i)
    t.Add(i, "n", i);
  table.First();
  table.EnableControls();
  EXPECT_EQ(link.log, "");
  table.EnableControls(); // the outer one sends one catch-up notification
  EXPECT_EQ(link.log, "changed ");
  EXPECT_EQ(sourceLog, "data(-) ");

  // A state change while disabled is reported on enabling.
  link.log.clear();
  table.DisableControls();
  table.Edit();
  table.EnableControls();
  // The edit that began while controls were disabled is reported as the switch to editing plus one
  // change.
  EXPECT_EQ(link.log, "editing changed ");

  link.log.clear();
  source.SetEnabled(false);
  // Disabling the source deactivates the link and also reports it back in browse mode.
  EXPECT_EQ(link.log, "inactive browsing ");
  source.SetEnabled(true);
  link.log.clear();
  table.Close();
  EXPECT_EQ(link.log, "inactive browsing ");

  // The data set goes first: the source forgets it and the link turns inactive.
  table.Open();
  // Releasing the unique_ptr before deleting stops the fixture from freeing the owner a second
  // time at the end of the scope.
  delete t.owner.release();
  EXPECT_EQ(source.DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
}

TEST(DataSource, FieldDataLinkFollowsItsField) {
  Table t;
  TMemTable& table = *t.table;
  t.Add(1, "a", 1);
  t.Add(2, "b", 2);
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  TFieldDataLink link;
  int changes = 0;
  int updates = 0;
  link.OnDataChange = TNotifyEvent(nullptr, [&](TObject*) { ++changes; });
  link.OnUpdateData = TNotifyEvent(nullptr, [&](TObject*) {
    ++updates;
    // The update handler writes NAME, standing in for a control that hands over its typed text.
    table.FieldByName("NAME")->SetAsString("typed");
  });
  link.SetFieldName("NAME");
  // Without a data source the link cannot resolve its field name.
  EXPECT_EQ(link.Field(), nullptr);
  link.SetDataSource(&source);
  EXPECT_EQ(link.Field(), table.FieldByName("NAME"));
  changes = 0;
  table.First();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(link.Edit()); // AutoEdit
  EXPECT_EQ(table.State(), dsEdit);
  changes = 0;
  table.FieldByName("ID")->SetAsInteger(5); // another field: no change for this link
  EXPECT_EQ(changes, 0);
  // Marks the link as holding pending input, which makes the following Post call OnUpdateData.
  link.Modified();
  table.Post(); // the link writes its pending input first
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(table.FieldByName("NAME")->AsString(), "typed");
  // An unknown field name gives a null field instead of an error.
  link.SetFieldName("NOPE");
  EXPECT_EQ(link.Field(), nullptr);
  table.Close();
  EXPECT_FALSE(link.Active());
}

TEST(MemTable, CloseKeepsRecordsForTheSameLayoutOnly) {
  Table t;
  TMemTable& table = *t.table;
  t.Add(1, "a", 1);
  t.Add(2, "b", 2);
  table.Close();
  EXPECT_EQ(table.FieldCount(), 0); // default fields go with closing
  table.Open();
  // Closing and reopening with unchanged definitions keeps the records.
  EXPECT_EQ(t.Ids(), "1,2");
  table.EmptyTable();
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_TRUE(table.Eof());
  t.Add(3, "c", 3);
  table.Close();
  // Changing the size of NAME (item 1) changes the layout, so the records are gone after
  // reopening.
  table.FieldDefs()->Items(1)->SetSize(20);
  table.Open();
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST(MemTable, PersistentFieldsDefineTheTable) {
  TComponent form(nullptr);
  TMemTable table(nullptr);
  // The fields belong to form but are attached to the table, so they define its layout when it
  // opens.
  auto* code = new TStringField(&form);
  code->SetFieldName("CODE");
  code->SetSize(4);
  code->SetDataSet(&table);
  auto* count = new TIntegerField(&form);
  count->SetFieldName("COUNT");
  count->SetDataSet(&table);
  table.Open();
  // Persistent fields replace the default ones, and the table derives its two field definitions
  // from them.
  EXPECT_FALSE(table.DefaultFields());
  EXPECT_EQ(table.FieldDefs()->Count(), 2);
  table.Append();
  code->SetAsString("ABCDEF");
  count->SetAsInteger(3);
  table.Post();
  // The persistent field's size of 4 cuts "ABCDEF" to "ABCD".
  EXPECT_EQ(code->AsString(), "ABCD");
  EXPECT_THROW(code->SetDataSet(nullptr), EDatabaseError); // not while open
  table.Close();
  EXPECT_EQ(table.FieldCount(), 2); // persistent fields stay

  // A field freed by its owner leaves the table's list.
  delete count;
  EXPECT_EQ(table.FieldCount(), 1);

  // A definition of another type than the field's is refused.
  table.FieldDefs()->Clear();
  table.FieldDefs()->Add("CODE", ftInteger);
  // The definition makes CODE an integer while the persistent field is a string, so Open raises
  // and the table stays closed.
  EXPECT_THROW(table.Open(), EDatabaseError);
  EXPECT_FALSE(table.Active());
}

TEST(MemTable, AutoIncrementAndRequiredFields) {
  TMemTable table(nullptr);
  table.FieldDefs()->Add("ID", ftAutoInc);
  // The last argument marks NAME as required.
  table.FieldDefs()->Add("NAME", ftString, 5, true);
  table.Open();
  for (const char* name : {"a", "b"}) {
    table.Append();
    table.FieldByName("NAME")->SetAsString(name);
    table.Post();
  }
  // The auto-increment field numbers the two posted records 1 and 2.
  EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 2);
  table.Append();
  // This table has no name, and the required-field message carries no prefix.
  EXPECT_EQ(ErrorOf([&] { table.Post(); }), "Feld 'NAME' muss einen Wert haben");
  // A failed Post keeps the record in insert state, so it can still be fixed or cancelled.
  EXPECT_EQ(table.State(), dsInsert);
  table.Cancel();
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST(MemTable, TypeInformationReachesTheScriptMembers) {
  Table t;
  TMemTable& table = *t.table;
  t.Add(5, "five", 5.5);
  // Writing Active through its property on an open table must leave the records in place.
  SetPropValue(&table, "Active", Variant(true));
  EXPECT_EQ(GetPropValue(&table, "RecordCount").AsInteger(), 1);
  EXPECT_EQ(GetPropValue(&table, "State").AsInteger(), dsBrowse);
  TField* name = table.FieldByName("NAME");
  EXPECT_EQ(GetPropValue(name, "AsString").AsString(), "five");
  EXPECT_EQ(GetPropValue(name, "DataType").AsInteger(), ftString);
  // The Value of a float field comes back as a double variant.
  EXPECT_EQ(VarType(GetPropValue(table.FieldByName("PRICE"), "Value")), varDouble);
  const TPropInfo* filter = GetPropInfo(&table, "OnFilterRecord");
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->Kind, tkMethod);
  // Eof is published for reading only.
  EXPECT_FALSE(GetPropInfo(&table, "Eof")->IsWritable());
  TObject* fields = GetObjectProp(&table, "Fields");
  EXPECT_EQ(fields, table.Fields());
  EXPECT_TRUE(TStringField::StaticClass()->InheritsFrom(TField::StaticClass()));
  EXPECT_TRUE(TCurrencyField::StaticClass()->InheritsFrom(TFloatField::StaticClass()));
  TStringList names;
  table.GetFieldNames(&names);
  // Field names come in definition order.
  EXPECT_EQ(names.CommaText(), "ID,NAME,PRICE");
}

} // namespace

TEST(MemTable, ARecordWrittenOverAndOverKeepsItsLatestTexts) {
  // Each write of a text adds its bytes to the record being edited; replaced bytes are given up
  // once they outweigh the live ones. Every length from 0 to 40 passes once per field.
  TMemTable table(nullptr);
  table.FieldDefs()->Add("A", ftString, 100);
  table.FieldDefs()->Add("B", ftString, 100);
  table.FieldDefs()->Add("C", ftString, 100);
  table.Open();
  table.Append();
  // Builds a text that cycles through 23 characters from first, so textOf('a', 3) is "abc"; a
  // shifted or stale byte would change it.
  auto textOf = [](char first, std::size_t length) {
    AnsiString text(length, first);
    for (std::size_t i = 0; i < length; ++i)
      text[i] = static_cast<char>(first + i % 23);
    return text;
  };
  for (int round = 0; round < 4000; ++round) {
    // Length runs 0 to 40 and B gets 40 minus it, so together A and B always hold 40 characters.
    const std::size_t length = static_cast<std::size_t>(round) % 41;
    table.FieldByName("A")->SetAsString(textOf('a', length));
    table.FieldByName("B")->SetAsString(textOf('A', 40 - length));
    // C is rewritten only every seventh round, with half of A's length, so it keeps an older value
    // over several rounds.
    if (round % 7 == 0) table.FieldByName("C")->SetAsString(textOf('0', length / 2));
    ASSERT_EQ(table.FieldByName("A")->AsString(), textOf('a', length)) << round;
    ASSERT_EQ(table.FieldByName("B")->AsString(), textOf('A', 40 - length)) << round;
  }
  table.FieldByName("A")->SetAsString(textOf('a', 39));
  table.Post();
  EXPECT_EQ(table.FieldByName("A")->AsString(), textOf('a', 39));
  // The last round is 3999, where length is 3999 % 41 = 22, so B holds 18 characters.
  EXPECT_EQ(table.FieldByName("B")->AsString(), textOf('A', 40 - 3999 % 41));
  // The last round divisible by 7 is 3997, giving length 3997 % 41 = 20 and a C of 10 characters.
  EXPECT_EQ(table.FieldByName("C")->AsString(), textOf('0', 3997 % 41 / 2));
}
