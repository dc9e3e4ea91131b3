// The platform services: command-line splitting, the test double's clock, real program starts.
#include "platform/ui/PlatformServices.h"

#include "platform/ui/Forms.h"
#include "platform/ui/QtBridge.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(PlatformServices, SplitCommandLineFollowsThePlatformRules) {
  struct Case {
    const char* Line;
    std::vector<AnsiString> Args;
  };
  // Inside quotes a doubled quote gives one literal quote, so "a ""quoted"" b" becomes a "quoted"
  // b, and an empty line gives no arguments at all.
  const Case cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"  prog   a  ", {"prog", "a"}},
      {"\"C:\\Program Files\\x.exe\" \"a b\"", {"C:\\Program Files\\x.exe", "a b"}},
      {"a\\\\b c", {"a\\\\b", "c"}}, // backslashes not before a quote stay
      {"a\\\"b", {"a\"b"}},          // an escaped quote
      {"\"a\\\\\" b", {"a\\", "b"}}, // two backslashes before a quote: one, quote closes
      {"\"a \"\"quoted\"\" b\"", {"a \"quoted\" b"}},
      {"", {}},
      {"x; rm -rf /", {"x;", "rm", "-rf", "/"}}, // no shell: separators are plain text
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitCommandLine(c.Line), c.Args) << c.Line;
}

TEST(PlatformServices, FakeClockFiresTimersInTimeOrder) {
  auto services = TTestPlatformServices::Install();
  std::vector<std::string> fired;
  TTimerId slow = PlatformServices().StartTimer(30, [&] { fired.push_back("slow"); });
  // The id is declared before the callback that reads it and is captured by reference, so the
  // callback sees the value that StartTimer returns.
  TTimerId fast = 0;
  fast = PlatformServices().StartTimer(20, [&] {
    fired.push_back("fast");
    if (fired.size() >= 3) PlatformServices().StopTimer(fast); // a timer may stop itself
  });
  // Over 65 ms, fast fires at 20 and 40 and then stops itself on the third entry, and slow fires
  // at 30 and 60, giving fast, slow, fast, slow.
  services->Advance(65);
  EXPECT_EQ(fired, (std::vector<std::string>{"fast", "slow", "fast", "slow"}));
  EXPECT_EQ(GetTickCount(), 65u);
  // The clock moves from 65 to 95, so slow fires once more, at 90.
  services->Advance(30);
  EXPECT_EQ(fired.back(), "slow");
  PlatformServices().StopTimer(slow);
  EXPECT_EQ(services->ActiveTimers(), 0u);
  // Sleep is recorded and advances the fake clock, so 95 plus 40 gives 135.
  PlatformServices().Sleep(40);
  EXPECT_EQ(services->Sleeps, std::vector<unsigned>{40});
  EXPECT_EQ(GetTickCount(), 135u);
  // Answers come from the queues, else the cautious ones.
  EXPECT_EQ(PlatformServices().MessageBox("t", "c", MB_YESNOCANCEL), IDCANCEL);
  TFileDialogRequest request;
  EXPECT_FALSE(PlatformServices().ExecuteFileDialog(request));
  // A queued answer is used by the next dialog, which fills in the request's file name.
  services->FileDialogAnswers.push_back(std::vector<AnsiString>{"C:\\a.txt"});
  EXPECT_TRUE(PlatformServices().ExecuteFileDialog(request));
  EXPECT_EQ(request.FileName, "C:\\a.txt");
  // The extension is matched without regard to case, so .PDF finds .pdf, and a dot in a directory
  // name does not count as an extension.
  services->Associations[".pdf"] = "viewer";
  EXPECT_EQ(PlatformServices().FindExecutable("X:\\Doc.PDF"), "viewer");
  EXPECT_EQ(PlatformServices().FindExecutable("X:\\a.b\\noext"), "");
}

TEST(PlatformServices, DesktopMessageBoxButtonsSpeakGerman) {
  auto desktop = CreateDesktopPlatformServices();
  // The hook is moved aside and cleared so that the real box shows, then restored after the box
  // closes.
  auto hook = std::move(ui_hooks::MessageBoxShown);
  ui_hooks::MessageBoxShown = nullptr;
  ui_bridge::EnsureApplication();
  QStringList captions;
  // A zero-delay single shot runs once the box's own event loop is handling events, so the visible
  // box can be read and its No button clicked.
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
        for (auto kind : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
          captions << box->button(kind)->text();
        box->button(QMessageBox::No)->click();
      }
  });
  const int answer = desktop->MessageBox("Speichern?", "Brief", MB_YESNOCANCEL);
  ui_hooks::MessageBoxShown = std::move(hook);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(captions, (QStringList{"&Ja", "&Nein", "Abbrechen"}));
}

TEST(PlatformServices, DesktopStartsProgramsWithAnArgumentVector) {
  auto desktop = CreateDesktopPlatformServices();
  // sh counts the arguments after "sh", which becomes $0; "a b; c" must arrive as one argument, so
  // the exit code is 1 + 2 = 3.
  TProgramId id =
      desktop->StartProgram("/bin/sh", {"-c", "exit $(( $# + 2 ))", "sh", "a b; c"}, SW_SHOW);
  ASSERT_NE(id, 0);
  int code = -1;
  // Poll up to 500 times at 10 ms each, about five seconds, until the program ends.
  for (int i = 0; i < 500 && !desktop->ProgramEnded(id, &code); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(code, 3); // one argument arrived, blanks and separator included
  // A program that cannot be started gives id 0.
  EXPECT_EQ(desktop->StartProgram("/no/such/program", {}, SW_SHOW), 0);
  std::uint32_t a = desktop->TickCount();
  std::uint32_t b = desktop->TickCount();
  EXPECT_LE(a, b);
  EXPECT_FALSE(desktop->Monitors().empty());
  // Opening a file that does not exist reports file not found rather than starting anything.
  EXPECT_EQ(desktop->ShellExecute("open", "Z:\\does\\not\\exist.txt", "", "", SW_SHOWNORMAL),
            SE_ERR_FNF);
}

} // namespace
