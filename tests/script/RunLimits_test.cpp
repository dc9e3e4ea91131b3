// What a run may take: its time (the script's TimeLimit, less the time the user has in dialogs),
// the size of a single string, array or list, and the objects it leaves behind.
#include "ScriptRunSupport.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestTickClock.h"

#include "platform/rtl/Handles.h"
#include "platform/rtl/StringLists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

using script_test::RunScriptIn;

namespace {

// A limit a runaway script reaches at once, far above what the finite programs here take.
constexpr int kTinyLimit = 40;

std::function<void(TfsScript&)> WithTimeLimit(int milliseconds) {
  return [milliseconds](TfsScript& script) { script.SetTimeLimit(milliseconds); };
}

TEST(RunLimits, ARunThatNeverEndsStopsAtItsTimeLimit) {
  struct Case {
    const char* language;
    const char* source;
  };
  const Case cases[] = {
      {"PascalScript", "begin while True do ; end."},
      {"PascalScript", "begin repeat until False; end."},
      {"PascalScript", "var i: Integer; begin for i := 0 to 2147483647 do i := 0; end."},
      // Recursion alone, without a loop.
      {"PascalScript", "function Fib(n: Integer): Integer; begin if n < 2 then Result := n "
                       "else Result := Fib(n - 1) + Fib(n - 2); end;\r\nbegin Fib(60); end."},
      // The script's own error handling cannot keep it going.
      {"PascalScript", "begin while True do try while True do ; except end; end."},
      {"C++Script", "{ int i; for (i = 0; i < 1; i = 0) {} }"},
      {"JScript", "while (true) {}"},
      {"BasicScript", "while true\r\nwend\r\n"},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    script_test::ScriptOutcome outcome =
        RunScriptIn(c.language, c.source, WithTimeLimit(kTinyLimit));
    EXPECT_EQ(outcome.error, "EfsTimeLimitExceeded: Script time limit exceeded") << c.source;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.source;
  }
}

// A single long library call looks at the run's clock too: the sort of a long list stops inside,
// and the list keeps all its lines.
TEST(RunLimits, ALongSortStopsAtTheTimeLimit) {
  TStringList list;
  for (int i = 0; i < 400000; ++i)
    list.Add("Zeile " + IntToStr(static_cast<int>((std::int64_t{i} * 7919) % 400000)));
  const auto outcome = RunScriptIn(
      "PascalScript", "var Reached: Integer; begin L.Sort; Reached := 1; end.",
      [&list](TfsScript& script) {
        script.SetTimeLimit(kTinyLimit);
        script.DeclareScriptVariable("L", "TStringList", Variant(ObjectToHandle(&list)));
      });
  EXPECT_EQ(outcome.error, "EfsTimeLimitExceeded: Script time limit exceeded");
  EXPECT_EQ(list.Count(), 400000);
}

// The host's dialog waits longer than the whole limit, twice, on the runtime's clock, while the
// script's own work takes no time on it; the same wait outside a dialog ends the run.
TEST(RunLimits, TimeInDialogsDoesNotCount) {
  constexpr int kDialogLimit = 100;
  for (const bool paused : {true, false}) {
    TTestTickClock clock;
    script_test::ScriptOutcome outcome = RunScriptIn(
        "PascalScript",
        "var i, n: Integer; begin for i := 1 to 2 do begin Dialog; for n := 1 to 1000 do ; end; "
        "Check(i); end.",
        [paused](TfsScript& script) {
          script.SetTimeLimit(kDialogLimit);
          script.DeclareScriptMethod("procedure Dialog",
                                     [paused](TObject*, TClass, const AnsiString&, Variant&) {
                                       if (paused) TfsScript::PauseRunClock();
                                       ClockSleep(kDialogLimit + 50);
                                       if (paused) TfsScript::ResumeRunClock();
                                       return Variant(0);
                                     });
        });
    if (paused) {
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.values.size(), 1u);
    } else {
      EXPECT_EQ(outcome.error, "EfsTimeLimitExceeded: Script time limit exceeded");
    }
    EXPECT_EQ(clock.Sleeps, (std::vector<unsigned>(paused ? 2 : 1, kDialogLimit + 50)));
  }
}

TEST(RunLimits, TheLimitIsAPropertyOfTheScript) {
  TfsScript script(nullptr);
  EXPECT_EQ(script.TimeLimit(), 60000);
  const TPropInfo* info = script.ClassType()->FindProperty("TimeLimit");
  ASSERT_NE(info, nullptr);
  info->Set(&script, Variant(1500));
  EXPECT_EQ(script.TimeLimit(), 1500);
  // No limit: a run that ends by itself is never stopped.
  script.SetTimeLimit(0);
  EXPECT_EQ(RunScriptIn("PascalScript", "var i: Integer; begin for i := 1 to 100000 do ; end.",
                        WithTimeLimit(0))
                .error,
            "");
}

TEST(RunLimits, ValuesBeyond256MiBAreOutOfMemory) {
  const std::string outOfMemory = "EOutOfMemory: " + AnsiToUtf8(SOutOfMemory());
  struct Case {
    const char* source;
    const char* reported; // what the script checked before it stopped
  };
  const Case cases[] = {
      // The join of two texts of 128 MiB and a byte each is refused before it is made.
      {"var s: String; begin SetLength(s, 134217729); Check(Length(s)); s := s + s; Check(1); "
       "end.",
       "134217729"},
      {"var s: String; begin SetLength(s, 2000000000); Check(Length(s)); end.", ""},
      {"var s: String; begin s := 'ab'; Insert(s, s, 1); SetLength(s, 300000000); end.", ""},
      {"var a: Variant; begin a := VarArrayCreate([0, 9], 12); SetLength(a, 200000000); end.", ""},
      {"var a: Variant; begin a := VarArrayCreate([0, 99999, 0, 99999], 12); end.", ""},
      // Eight million lines would take more than the text's 8 MiB: each line is an entry.
      {"var s: String; i: Integer; l: TStringList;\r\n"
       "begin s := #10; for i := 1 to 23 do s := s + s; l := TStringList.Create;\r\n"
       "  try l.Text := s; finally Check(l.Count); l.Free; end; end.",
       "0"},
  };
  for (const Case& c : cases) {
    script_test::ScriptOutcome outcome = RunScriptIn("PascalScript", c.source);
    EXPECT_EQ(outcome.error, outOfMemory) << c.source;
    std::string last = outcome.values.empty() ? "" : AnsiToUtf8(VarToStr(outcome.values.back()));
    EXPECT_EQ(last, c.reported) << c.source;
  }
  // The same lines from a file are refused before the list takes them.
  const TestFolder folder;
  folder.Write("lines.txt", std::string(std::size_t{8} << 20, '\n'));
  script_test::ScriptOutcome loaded = RunScriptIn(
      "PascalScript",
      "var l: TStringList; begin l := TStringList.Create; l.Add('kept');\r\n"
      "  try l.LoadFromFile(FileName); finally Check(l.Text); l.Free; end; end.",
      [&](TfsScript& script) {
        script.DeclareScriptConst("FileName", "String", Variant(folder.System() + "lines.txt"));
      });
  EXPECT_EQ(loaded.error, outOfMemory);
  ASSERT_EQ(loaded.values.size(), 1u);
  EXPECT_EQ(AnsiToUtf8(VarToStr(loaded.values[0])), "kept\r\n");

  // The error is an ordinary run error: the script may handle it and go on.
  script_test::ScriptOutcome handled = RunScriptIn(
      "PascalScript", "var s: String; begin try SetLength(s, 2000000000); except Check('no'); "
                      "end; SetLength(s, 3); Check(Length(s)); end.");
  EXPECT_EQ(handled.error, "");
  ASSERT_EQ(handled.values.size(), 2u);
  EXPECT_EQ(handled.values[1].AsInteger(), 3);
}

TEST(RunLimits, ObjectsTheRunMadeAndLeftAreFreedWhenItEnds) {
  TStringList hostList;
  TComponent hostOwner(nullptr);
  ObjectToHandle(&hostList);
  ObjectToHandle(&hostOwner);
  GlobalScriptUnit();
  const std::size_t before = LiveHandleCount();
  auto declare = [&](TfsScript& script) {
    script.DeclareScriptObject("HostList", &hostList);
    script.DeclareScriptObject("HostOwner", &hostOwner);
  };
  script_test::ScriptOutcome outcome =
      RunScriptIn("PascalScript",
                  "var i: Integer; l: TStringList; c, d, e: TComponent;\r\n"
                  "begin\r\n"
                  "  for i := 1 to 1000 do begin l := TStringList.Create; l.Add('x'); end;\r\n"
                  "  c := TComponent.Create(nil); d := TComponent.Create(c);\r\n"
                  "  e := TComponent.Create(HostOwner);\r\n"
                  "  l := TStringList.Create; l.Free;\r\n"
                  "  HostList.Add('from the script');\r\n"
                  "end.",
                  declare);
  EXPECT_EQ(outcome.error, "");
  // The host's own objects and what the host's owner now holds stay; the rest is gone.
  EXPECT_EQ(hostList.Count(), 1);
  EXPECT_EQ(hostOwner.ComponentCount(), 1);
  EXPECT_EQ(LiveHandleCount(), before + 1);

  // Also when the run ends by an error.
  outcome = RunScriptIn("PascalScript",
                        "var l: TStringList; begin l := TStringList.Create; l.Add(1 div 0); end.");
  EXPECT_NE(outcome.error, "");
  EXPECT_EQ(LiveHandleCount(), before + 1);
}

} // namespace
