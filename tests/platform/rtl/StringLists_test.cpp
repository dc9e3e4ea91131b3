/*
 * Exercises TStringList: joining and splitting Text, quoting in CommaText and DelimitedText,
 * name=value lookups under a case-insensitive locale rule, sorted lists and duplicate modes,
 * quicksort order, capacity steps, index errors, change events, objects bound to their lines, and
 * file and stream I/O. LinesOf and Fill convert between a list and a vector, so each case compares
 * whole contents. The long editing test checks the list against a plain vector model after
 * thousands of random operations.
 */
#include "platform/rtl/StringLists.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/rtl/AnsiText.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<AnsiString>;

// Copies the lines in index order through Get.
Lines LinesOf(const TStrings& list) {
  Lines result;
  for (int i = 0; i < list.Count(); ++i)
    result.push_back(list.Get(i));
  return result;
}

// Clears first so the list holds only these lines; each Add still follows the list's sorting and
// duplicate settings.
void Fill(TStrings& list, const Lines& lines) {
  list.Clear();
  for (const AnsiString& line : lines)
    list.Add(line);
}

// Text ends every line with CR LF, the last one too, and gives "" for an empty list. When
// splitting, CR, LF and CR LF each end one line, and a final line end adds no empty line: "a\n\r"
// is LF ending "a", then CR ending an empty line.
TEST(TStringList, TextJoinsWithCrLfAndSplitsAtEveryLineEnd) {
  TStringList list;
  EXPECT_EQ(list.Text(), "");
  Fill(list, {"a", "", "b"});
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");

  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"\r\n", {""}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r", {"a", ""}}, // LF then CR: two line ends
      {"a\r\r\n", {"a", ""}},
      {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}}, // NUL is kept, not an end
  };
  for (const Case& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text;
  }
}

// An item is quoted when it is empty or holds a blank, a comma, a quote or a control character
// such as tab; inner quotes are doubled, and non-ASCII letters stay bare.
TEST(TStringList, CommaTextQuotesWhatNeedsIt) {
  struct Case {
    Lines lines;
    std::string text;
  };
  const Case cases[] = {
      {{}, ""},
      {{""}, "\"\""},
      {{"a", "b"}, "a,b"},
      {{"a b", "c,d", "e\"f", ""}, "\"a b\",\"c,d\",\"e\"\"f\","},
      {{"x\ty", A("äöü")}, "\"x\ty\"," + A("äöü")},
  };
  TStringList list;
  for (const Case& c : cases) {
    Fill(list, c.lines);
    EXPECT_EQ(list.CommaText(), c.text);
    // What is written reads back the same.
    TStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(LinesOf(back), c.lines) << c.text;
  }
}

// Blanks around items are skipped, text after a closing quote starts a new item (a"b gives a and
// b), and an unclosed quote takes the rest.
TEST(TStringList, CommaTextReadingFollowsThePlatformsRules) {
  struct Case {
    std::string text;
    Lines lines;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"a b", {"a", "b"}}, // blanks outside quotes separate items
      {"  \"a b\" ,  c  ", {"a b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {",a", {"", "a"}},
      {"a,", {"a", ""}}, // a delimiter as the very last character adds an empty item ...
      {"a, ", {"a"}},    // ... but not when blanks follow it
      {"\"a\"\"b\",c", {"a\"b", "c"}},
      {"\"a\"b", {"a", "b"}},
      {"\"abc", {"abc"}}, // unclosed quote: the rest of the text
      {"\"\",\"\"", {"", ""}},
  };
  TStringList list;
  for (const Case& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(LinesOf(list), c.lines) << c.text;
  }
}

// Items are quoted when they hold the configured delimiter, a blank or the quote character, so
// "e,f" stays bare under ';' and "it's" doubles its quote. CommaText always uses ',' and '"' and
// leaves both settings alone.
TEST(TStringList, DelimitedTextUsesDelimiterAndQuoteChar) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  Fill(list, {"a;b", "c d", "e,f", "it's"});
  EXPECT_EQ(list.DelimitedText(), "'a;b';'c d';e,f;'it''s'");
  EXPECT_EQ(list.CommaText(), "a;b,\"c d\",\"e,f\",it's"); // CommaText keeps its own characters
  TStringList back;
  back.SetDelimiter(';');
  back.SetQuoteChar('\'');
  back.SetDelimitedText(list.DelimitedText());
  EXPECT_EQ(LinesOf(back), LinesOf(list));
  EXPECT_EQ(back.Delimiter(), ';'); // reading CommaText does not change the settings
  back.SetCommaText("x,y");
  EXPECT_EQ(back.Delimiter(), ';');
  EXPECT_EQ(back.QuoteChar(), '\'');
}

// A name is the text before the first separator, compared case-insensitively, and the first match
// wins. SetValues rewrites a match under the name as given, appends an unknown name and deletes on
// an empty value; "=x" has the empty name and is found by "".
TEST(TStringList, NamesAndValuesTakeTheFirstMatchWithTheLocaleRule) {
  TStringList list;
  Fill(list, {"a=1", A("Bä=2"), A("bÄ=3"), "c", "=x", "d=e=f"});
  struct Case {
    std::string name;
    int index;
    std::string value;
  };
  const Case cases[] = {
      {"a", 0, "1"},     {"A", 0, "1"},
      {A("BÄ"), 1, "2"}, // first match; ä and Ä are one letter for the locale rule
      {"c", -1, ""},     // a line without separator has no name
      {"", 4, "x"},      {"d", 5, "e=f"}, // the value is everything after the first separator
      {"zz", -1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.IndexOfName(c.name), c.index) << c.name;
    EXPECT_EQ(list.Values(c.name), c.value) << c.name;
  }
  EXPECT_EQ(list.Names(2), A("bÄ"));
  EXPECT_EQ(list.Names(3), "");
  EXPECT_EQ(list.ValueFromIndex(5), "e=f");
  EXPECT_EQ(list.ValueFromIndex(3), ""); // no separator: no value
  EXPECT_EQ(list.ValueFromIndex(-1), "");

  list.SetValues("A", "9"); // replaced in place, under the name as given
  list.SetValues("new", "v");
  list.SetValues(A("bä"), ""); // an empty value deletes the first matching line
  EXPECT_EQ(LinesOf(list), (Lines{"A=9", A("bÄ=3"), "c", "=x", "d=e=f", "new=v"}));
  list.SetValueFromIndex(3, "y");
  list.SetValueFromIndex(-1, "z"); // no line yet: a new one without name
  EXPECT_EQ(list.Get(3), "=y");
  EXPECT_EQ(list.Get(6), "=z");
  // The new separator applies to every later lookup, so "k:v" is found under "K".
  list.SetNameValueSeparator(':');
  list.Add("k:v");
  EXPECT_EQ(list.Values("K"), "v");
}

// Case-insensitive by default, "B" first matches "b" at 0. With duplicates accepted each new line
// goes before its equals, and switching to case-sensitive sorts again, lower case first: a, A, b,
// B.
TEST(TStringList, CaseSensitiveListsCompareWithTheCaseRule) {
  TStringList list;
  Fill(list, {"b", "B", "a", "A"});
  EXPECT_EQ(list.IndexOf("B"), 0);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("B"), 1);
  EXPECT_EQ(list.IndexOf(A("ä")), -1);
  // A sorted list that changes its rule is put in order for the new rule.
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.SetDuplicates(dupAccept);
  Fill(sorted, {"b", "B", "a", "A"});
  EXPECT_EQ(LinesOf(sorted), (Lines{"A", "a", "B", "b"})); // new lines go before equal ones
  sorted.SetCaseSensitive(true);
  EXPECT_EQ(LinesOf(sorted), (Lines{"a", "A", "b", "B"}));
  int index = -1;
  EXPECT_TRUE(sorted.Find("A", index));
  EXPECT_EQ(index, 1);
}

// Sorting uses the locale rule: "ä" falls between "a" and "b", and "Z" after "b" whatever its
// case. dupIgnore returns the equal line's index without adding, dupError raises with the count
// unchanged, and dupAccept inserts before equals: "B" lands at 2, then "b" lands at 2 ahead of it.
TEST(TStringList, SortedListsPlaceLinesAndHandleDuplicates) {
  TStringList list;
  list.SetSorted(true);
  for (const char* s : {"b", "ä", "a", "Z"})
    list.Add(A(s));
  EXPECT_EQ(LinesOf(list), (Lines{"a", A("ä"), "b", "Z"}));

  EXPECT_EQ(list.Add("A"), 0); // dupIgnore: nothing added, the equal line's index
  EXPECT_EQ(list.Count(), 4);

  list.SetDuplicates(dupError);
  try {
    list.Add("B");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), A("Stringliste lässt keine Duplikate zu"));
  }
  EXPECT_EQ(list.Count(), 4);

  // dupAccept: a new line goes before the equal ones, and lookups find it first.
  list.SetDuplicates(dupAccept);
  EXPECT_EQ(list.Add("B"), 2);
  EXPECT_EQ(list.AddObject("b", &list), 2);
  EXPECT_EQ(LinesOf(list), (Lines{"a", A("ä"), "b", "B", "b", "Z"}));
  EXPECT_EQ(list.IndexOf("B"), 2);
  EXPECT_EQ(list.Objects(2), &list);
  int index = -1;
  // Find reports false and sets index to the insertion point: "c" would go at 5, before "Z".
  EXPECT_FALSE(list.Find("c", index));
  EXPECT_EQ(index, 5);
  EXPECT_EQ(list.IndexOf("c"), -1);

  // Operations that would break the order are refused before anything changes.
  for (auto action : std::vector<std::function<void()>>{
           [&] { list.Insert(0, "x"); }, [&] { list.InsertObject(0, "x", nullptr); },
           [&] { list.SetStrings(0, "x"); }, [&] { list.Move(0, 3); }}) {
    try {
      action();
      ADD_FAILURE();
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), "Operation bei sortierten Stringlisten nicht erlaubt");
    }
  }
  EXPECT_EQ(list.Count(), 6);
  EXPECT_EQ(list.Get(0), "a");
}

// SetSorted sorts the existing lines. "a" has no separator and so no name, so "a=x" is added and
// sorts after "a". "K=w" then replaces "k=v" in its slot together with its object, and the empty
// value deletes it.
TEST(TStringList, ValuesOnASortedListKeepTheOrder) {
  TStringList list;
  list.Add("b");
  list.Add("a");
  list.SetSorted(true);
  EXPECT_EQ(list[0], "a");
  list.SetValues("k", "v");
  list.SetValues("a", "x");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "a=x", "b", "k=v"}));
  list.SetObjects(3, &list);
  list.SetValues("K", "w"); // replaced, keeping its object
  EXPECT_EQ(LinesOf(list), (Lines{"a", "a=x", "b", "K=w"}));
  EXPECT_EQ(list.Objects(3), &list);
  list.SetValues("k", "");
  EXPECT_EQ(LinesOf(list), (Lines{"a", "a=x", "b"}));
}

// Sort is not stable, so equal lines end in the order fixed by the platform's quicksort.
// CustomSort takes a negative, zero or positive result; comparing as numbers gives 9, 10, 100
// where text order would give 10, 100, 9.
TEST(TStringList, SortUsesThePlatformsQuicksort) {
  // Equal lines (for the case-insensitive rule) end where the platform's algorithm puts them.
  TStringList list;
  Fill(list, {"x", "X", "y", "Y", "x", "Y", "X"});
  list.Sort();
  EXPECT_EQ(LinesOf(list), (Lines{"X", "x", "x", "X", "Y", "y", "Y"}));

  Fill(list, {"10", "9", "100"});
  list.CustomSort([](TStringList* l, int a, int b) {
    return std::stoi(l->StringRef(a)) - std::stoi(l->StringRef(b));
  });
  EXPECT_EQ(LinesOf(list), (Lines{"9", "10", "100"}));
}

// The storage below grows faster than the capacity callers see; what they see keeps its steps.
TEST(TStringList, CapacityGrowsInThePlatformsSteps) {
  // Capacity grows by 4 while it is at most 8, by 16 up to 64, then by a quarter: 76 + 19 = 95 and
  // 95 + 23 = 118.
  TStringList list;
  std::vector<int> capacities;
  for (int i = 0; i < 2000; ++i) {
    list.Add(std::to_string(i));
    if (capacities.empty() || capacities.back() != list.Capacity())
      capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities,
            (std::vector<int>{4,   8,   12,  28,  44,  60,  76,  95,   118,  147,  183,
                              228, 285, 356, 445, 556, 695, 868, 1085, 1356, 1695, 2118}));
  EXPECT_EQ(list[1999], "1999");
  list.SetCapacity(5000);
  EXPECT_EQ(list.Capacity(), 5000);
  // A capacity below the current count raises and keeps all 2000 lines.
  EXPECT_THROW(list.SetCapacity(10), EStringListError);
  EXPECT_EQ(list.Count(), 2000);
}

// Every out-of-range index raises EStringListError with the bad index in its message. Insert
// accepts Count itself, so 3 is its first bad index, and Move checks its source before its target;
// the final check shows nothing changed.
TEST(TStringList, BadIndexesRaiseTheListError) {
  TStringList list;
  Fill(list, {"a", "b"});
  struct Case {
    const char* what;
    std::function<void()> action;
    int reported;
  };
  const Case cases[] = {
      {"Get(-1)", [&] { list.Get(-1); }, -1},
      {"Get(Count)", [&] { list.Get(2); }, 2},
      {"Put", [&] { list.SetStrings(2, "x"); }, 2},
      {"Delete", [&] { list.Delete(2); }, 2},
      {"Insert", [&] { list.Insert(3, "x"); }, 3},
      {"Objects", [&] { list.Objects(2); }, 2},
      {"SetObjects", [&] { list.SetObjects(-1, nullptr); }, -1},
      {"Exchange", [&] { list.Exchange(0, 2); }, 2},
      {"Move source", [&] { list.Move(5, 0); }, 5},
      {"Move target", [&] { list.Move(0, 2); }, 2},
      {"Names", [&] { list.Names(7); }, 7},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << c.what;
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), A(("Der Index der Liste überschreitet das Maximum (" +
                                std::to_string(c.reported) + ")")
                                   .c_str()))
          << c.what;
    }
  }
  EXPECT_EQ(LinesOf(list), (Lines{"a", "b"}));
}

// OnChanging and OnChange fire once per change and once per update block, whose OnChange comes at
// the outermost EndUpdate with the final count 1. SetText gives one pair, from 1 to 3 lines, and
// Clear on an empty list fires nothing.
TEST(TStringList, ChangeEventsFireOncePerChangeAndOncePerUpdateBlock) {
  TStringList list;
  std::vector<std::string> log;
  list.OnChanging = TNotifyEvent(&list, [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    log.push_back("changing " + std::to_string(list.Count()));
  });
  list.OnChange = TNotifyEvent(
      &list, [&](TObject*) { log.push_back("changed " + std::to_string(list.Count())); });
  list.Add("a");
  list.BeginUpdate();
  list.Add("b");
  list.BeginUpdate();
  list.Delete(0);
  list.EndUpdate();
  list.EndUpdate();
  list.EndUpdate(); // unbalanced: ignored
  list.SetText("x\r\ny\r\nz");
  list.Clear();
  list.Clear(); // nothing to clear: silent
  EXPECT_EQ(log, (std::vector<std::string>{"changing 0", "changed 1", "changing 1", "changed 1",
                                           "changing 1", "changed 3", "changing 3", "changed 0"}));
}

// Exchange and Move carry each object with its line, and IndexOfObject compares pointers. Assign
// replaces "old" and copies lines, objects and settings such as the delimiter, and AddStrings of
// the list itself appends its two lines once.
TEST(TStringList, ObjectsTravelWithTheirLines) {
  TStringList x;
  TStringList y;
  TStringList list;
  list.AddObject("one", &x);
  list.AddObject("two", &y);
  list.Exchange(0, 1);
  EXPECT_EQ(list.Objects(0), &y);
  list.Move(0, 1);
  EXPECT_EQ(LinesOf(list), (Lines{"one", "two"}));
  EXPECT_EQ(list.Objects(1), &y);
  EXPECT_EQ(list.IndexOfObject(&y), 1);
  EXPECT_EQ(list.IndexOfObject(&list), -1);

  TStringList copy;
  copy.Add("old");
  copy.SetDelimiter(';');
  copy.Assign(&list);
  EXPECT_EQ(LinesOf(copy), (Lines{"one", "two"}));
  EXPECT_EQ(copy.Objects(0), &x);
  EXPECT_EQ(copy.Delimiter(), ','); // the settings come along
  EXPECT_TRUE(copy.Equals(&list));

  list.AddStrings(&list); // adding itself copies it once
  EXPECT_EQ(LinesOf(list), (Lines{"one", "two", "one", "two"}));
  EXPECT_EQ(list.Objects(3), &y);
  EXPECT_FALSE(copy.Equals(&list));
}

// Seeding with 11 makes the run repeatable. AddObject returns where the line landed, so inserting
// into the model at that index keeps both in step even when sorted. Operations refused by sorted
// lists are skipped for them, and only the unsorted run clears every 1000 steps.
TEST(TStringList, LinesAndObjectsSurviveLongMixedEditing) {
  // The lines sit in reused slots behind an order index: after many inserts, deletes, moves and
  // sorts every line still carries its own object, and a sorted list stays in order.
  struct Line {
    AnsiString text;
    TObject* object;
  };
  std::vector<TStringList> owners(4);
  std::mt19937 random(11);
  for (bool sorted : {false, true}) {
    TStringList list;
    list.SetSorted(sorted);
    list.SetDuplicates(dupAccept);
    std::vector<Line> model;
    for (int step = 0; step < 3000; ++step) {
      AnsiString text = "k" + std::to_string(random() % 300);
      TObject* object = &owners[random() % owners.size()];
      int count = list.Count();
      // Values 0 and 1 add, making adds twice as likely as each other operation; 2 deletes, 3
      // moves, 4 exchanges, and 5 replaces a line's text.
      switch (random() % 6) {
      case 0:
      case 1: {
        int index = list.AddObject(text, object);
        model.insert(model.begin() + index, Line{text, object});
        break;
      }
      case 2:
        if (count > 0) {
          // The count > 0 guard above keeps the modulo from dividing by zero.
          int index = static_cast<int>(random() % static_cast<unsigned>(count));
          list.Delete(index);
          model.erase(model.begin() + index);
        }
        break;
      case 3:
        if (count > 1 && !sorted) {
          int from = static_cast<int>(random() % static_cast<unsigned>(count));
          int to = static_cast<int>(random() % static_cast<unsigned>(count));
          list.Move(from, to);
          Line line = model[static_cast<std::size_t>(from)];
          model.erase(model.begin() + from);
          model.insert(model.begin() + to, line);
        }
        break;
      case 4:
        if (count > 1 && !sorted) {
          int a = static_cast<int>(random() % static_cast<unsigned>(count));
          int b = static_cast<int>(random() % static_cast<unsigned>(count));
          list.Exchange(a, b);
          std::swap(model[static_cast<std::size_t>(a)], model[static_cast<std::size_t>(b)]);
        }
        break;
      default:
        if (count > 0 && !sorted) {
          int index = static_cast<int>(random() % static_cast<unsigned>(count));
          list.SetStrings(index, text);
          model[static_cast<std::size_t>(index)].text = text;
        }
        break;
      }
      if (step % 1000 == 999 && !sorted) {
        list.Clear();
        model.clear();
      }
    }
    ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < list.Count(); ++i) {
      EXPECT_EQ(list[i], model[static_cast<std::size_t>(i)].text) << i;
      EXPECT_EQ(list.Objects(i), model[static_cast<std::size_t>(i)].object) << i;
      if (sorted && i > 0) {
        // Neighbours are checked with the list's own comparison, so equal lines side by side pass.
        EXPECT_LE(list.CompareStrings(list[i - 1], list[i]), 0) << i;
      }
    }
  }
}

// Every line is written with CR LF whatever ended it in the text, and the non-ASCII byte survives.
// LoadFromFile replaces the old "stale" content, but a failed load keeps the list as it was.
// LoadFromStream reads from position 5 onward, which leaves "x\ny".
TEST(TStringList, FilesAndStreamsKeepTheBytesAndWriteCrLf) {
  AnsiString name = CreateTempFile();
  TStringList list;
  list.SetText(A("a\rb\nc\r\nd ä"));
  list.SaveToFile(name);
  TMemoryStream raw;
  raw.LoadFromFile(name);
  EXPECT_EQ(
      AnsiString(static_cast<const char*>(raw.Memory()), static_cast<std::size_t>(raw.Size())),
      A("a\r\nb\r\nc\r\nd ä\r\n"));
  TStringList back;
  back.Add("stale");
  back.LoadFromFile(name);
  EXPECT_EQ(LinesOf(back), (Lines{"a", "b", "c", A("d ä")}));
  DeleteFile(name);
  EXPECT_THROW(back.LoadFromFile(name), EFOpenError);
  EXPECT_EQ(back.Count(), 4); // a failed load leaves the list alone

  // Streams are read from their current position to the end.
  TStringStream stream("skip|x\ny");
  stream.SetPosition(5);
  back.LoadFromStream(stream);
  EXPECT_EQ(LinesOf(back), (Lines{"x", "y"}));
  TStringStream out;
  back.SaveToStream(out);
  EXPECT_EQ(out.DataString(), "x\r\ny\r\n");
}

} // namespace
