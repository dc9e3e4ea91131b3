// The real library as the host meets it: loaded with dlopen (only the four exports visible,
// load and unload repeatable), and driven through the command-line host with request files.
#include "platform/rtl/CodePages.h"
#include "plugin/Rasterpreise.h"
#include "tests/plugin/support/PluginTestSupport.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kLibrary = std::string(RP_LIB_DIR) + "/librasterpreise.so";
const std::string kHost = std::string(RP_BIN_DIR) + "/pricehost";
const std::string kRequests = std::string(RP_TEST_DIR) + "/requests/";
const std::string kDescription =
    "Mit dieser Funktion können <B>Rasterpreise aus XLS-Dateien (Eingabe Breite * Länge)</B> "
    "ermittelt werden.";

struct HostRun {
  int ExitCode = -1;
  std::string Output;
};

// Runs pricehost with the arguments (a shell command tail) and collects its standard output.
HostRun RunHost(const std::string& arguments) {
  HostRun run;
  // Standard error is dropped unless the arguments redirect it themselves. A sanitizer finding
  // in the host gives its own exit code; leaks at unload are the library test's business.
  const std::string command =
      "ASAN_OPTIONS=detect_leaks=0:exitcode=86 " + kHost + " 2>/dev/null " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> chunk;
  std::size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.Output.append(chunk.data(), n);
  const int status = pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Library, ExportsOnlyTheFourEntryPointsAndLoadsAgainAfterUnload) {
  // Each round is one life of the library in a host: load, calls, unload. What the library
  // leaves behind at unload shows up as a leak when this test's process ends.
  for (int round = 0; round < 2; ++round) {
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    for (const char* name : {"ExternalPriceProvider", "ExternalPriceProviderSetup",
                             "ExternalPriceProviderInfo", "ExternalPriceProviderExInfo"})
      EXPECT_NE(dlsym(handle, name), nullptr) << name;
    // Units of the plug-in and of the libraries it is built from stay inside.
    for (const char* name :
         {"_Z16InitScriptTablesv", "_Z17InitNumberFormatsv", "_Z16GlobalScriptUnitv",
          "_Z10Utf8ToAnsiSt17basic_string_viewIcSt11char_traitsIcEE"})
      EXPECT_EQ(dlsym(handle, name), nullptr) << name;

    auto info = reinterpret_cast<bool (*)(char*)>(dlsym(handle, "ExternalPriceProviderInfo"));
    ASSERT_NE(info, nullptr);
    std::vector<char> buffer(AgreedBufferSize);
    std::strcpy(buffer.data(), "Verinfo=V5");
    EXPECT_TRUE(info(buffer.data()));
    EXPECT_EQ(std::string(buffer.data()), Utf8ToAnsi(kDescription));

    if (ScriptEngineBuildsPrograms()) {
      auto price = reinterpret_cast<bool (*)(char*)>(dlsym(handle, "ExternalPriceProvider"));
      std::strcpy(buffer.data(), "Verinfo=V5\r\nEXPRESSION=begin OutPut('1', a_stock); end.\r\n");
      EXPECT_TRUE(price(buffer.data()));
      EXPECT_EQ(std::string(buffer.data()), "Stueck=1\r\n");
    }
    EXPECT_EQ(dlclose(handle), 0);
  }
}

TEST(PriceHost, DescriptionCallPrintsTrueAndTheTextInUtf8) {
  const HostRun run = RunHost("info");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "True\n" + kDescription);
}

TEST(PriceHost, UsageAndLoadErrorsExitWithTwo) {
  const char* const arguments[] = {
      "",
      "preis",
      "--unknown info",
      "info a b",
      "--library",
      "--library /nonexistent/librasterpreise.so info",
      "price /nonexistent/request.txt",
  };
  for (const char* argument : arguments) {
    const HostRun run = RunHost(argument);
    EXPECT_EQ(run.ExitCode, 2) << argument;
    EXPECT_EQ(run.Output, "") << argument;
  }
}

TEST(PriceHost, SimpleRequestAnswersWithTheResponseList) {
  REQUIRE_SCRIPT_ENGINE();
  const HostRun run = RunHost("price " + kRequests + "simple.txt");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "True\n"
                        "PRICE=100\n"
                        "Stueck=2\n"
                        "Einheit=Stück\n"
                        "Bezeichnung1=Rahmen 1000 x 500 mm\n"
                        "benutzer=READONLYCOL-Einzelbetrag=1 <br>MB=1000<br>MH=500\n"
                        "Einzelbetrag=100\n");
}

TEST(PriceHost, RequestsInUtf8Or1252WithAnyLineEndsMeetTheSameAnswer) {
  REQUIRE_SCRIPT_ENGINE();
  PluginTestFolder folder;
  const std::string lines[] = {"Verinfo=V5", "Bezeichnung1=Größe",
                               "EXPRESSION=begin OutPut(PartText1, a_parttext1); end."};
  std::string utf8Lf, ansiCrLf;
  for (const std::string& line : lines) {
    utf8Lf += line + "\n";
    ansiCrLf += Utf8ToAnsi(line) + "\r\n";
  }
  folder.Write("utf8.txt", "\xEF\xBB\xBF" + utf8Lf.substr(0, utf8Lf.size() - 1));
  folder.Write("ansi.txt", ansiCrLf);
  const std::string expected = "True\nBezeichnung1=Größe\n";
  for (const std::string& argument : {folder.Native() + "/utf8.txt", folder.Native() + "/ansi.txt",
                                      std::string("- < ") + folder.Native() + "/ansi.txt"}) {
    const HostRun run = RunHost("price " + argument);
    EXPECT_EQ(run.ExitCode, 0) << argument;
    EXPECT_EQ(run.Output, expected) << argument;
  }
}

TEST(PriceHost, NoOutputPrintsFalseAndTheUntouchedRequest) {
  REQUIRE_SCRIPT_ENGINE();
  PluginTestFolder folder;
  folder.Write("r.txt", "Verinfo=V5\nEXPRESSION=begin end.\n");
  const HostRun run = RunHost("price " + folder.Native() + "/r.txt");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "False\nVerinfo=V5\nEXPRESSION=begin end.\n");
}

// Reads a file the host's standard error went to.
std::string Captured(const std::string& path) {
  std::ifstream captured(path);
  return std::string((std::istreambuf_iterator<char>(captured)), std::istreambuf_iterator<char>());
}

TEST(PriceHost, HelpPrintsTheUsageAndExitsWithZero) {
  const HostRun run = RunHost("--help");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output.rfind("usage: pricehost ", 0), 0u) << run.Output;
}

TEST(PriceHost, DriveRulesThatCannotBeUsedAreReportedBeforeTheLibraryLoads) {
  PluginTestFolder folder;
  folder.Write("bad-rules.txt", "TFXLS set DB=1000\n");
  const struct {
    std::string Rules;
    std::string Error;
  } cases[] = {
      {folder.Native() + "/missing.txt", "kann nicht geöffnet werden"},
      {folder.Native() + "/bad-rules.txt", "line 1: missing ':' after the form class"},
  };
  for (const auto& c : cases) {
    for (const std::string& how :
         {"--drive " + c.Rules, "--library /nonexistent.so --drive " + c.Rules}) {
      const HostRun run =
          RunHost(how + " price " + kRequests + "simple.txt 2>" + folder.Native() + "/stderr.txt");
      EXPECT_EQ(run.ExitCode, 2) << how;
      EXPECT_EQ(run.Output, "") << how;
      const std::string messages = Captured(folder.Native() + "/stderr.txt");
      EXPECT_NE(messages.find(c.Rules), std::string::npos) << messages;
      EXPECT_NE(messages.find(c.Error), std::string::npos) << messages;
      // The library was not loaded: the missing one is not complained about.
      EXPECT_EQ(messages.find("nonexistent"), std::string::npos) << messages;
    }
  }
}

TEST(PriceHost, AFailedScriptIsReportedWithItsPositionAndTheAnswerStaysFalse) {
  REQUIRE_SCRIPT_ENGINE();
  PluginTestFolder folder;
  folder.Write("compile.txt", "Verinfo=V5\nEXPRESSION=var i: Integer; begin i := 'x'; end.\n");
  folder.Write("run.txt", "Verinfo=V5\nEXPRESSION=var i: Integer;<br>begin<br>  OutPut('1', "
                          "a_stock);<br>  i := 0;<br>  i := 10 div i;<br>end.\n");
  const struct {
    const char* File;
    const char* Diagnostic;
  } cases[] = {
      {"compile.txt", "rasterpreise: 1:23: Incompatible types"},
      {"run.txt", "rasterpreise: 5:3: "},
  };
  for (const auto& c : cases) {
    const HostRun run =
        RunHost("price " + folder.Native() + "/" + c.File + " 2>" + folder.Native() + "/err.txt");
    EXPECT_EQ(run.ExitCode, 1) << c.File;
    EXPECT_EQ(run.Output.substr(0, 17), "False\nVerinfo=V5\n") << c.File;
    const std::string messages = Captured(folder.Native() + "/err.txt");
    EXPECT_NE(messages.find(c.Diagnostic), std::string::npos) << messages;
  }
  // Without the channel the library says nothing.
  const HostRun quiet = RunHost("price " + folder.Native() + "/compile.txt");
  EXPECT_EQ(quiet.ExitCode, 1);
}

TEST(PriceHost, EveryCallKindLeavesNothingBehindAtUnload) {
  REQUIRE_SCRIPT_ENGINE();
  PluginTestFolder folder;
  folder.Write("rules.txt", "MessageBox: result 1\n*: result 2\n");
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  folder.Write("ok.txt", "Verinfo=V5\nEXPRESSION=begin OutPut('1', a_stock); end.\n");
  for (const char* call :
       {"price old.txt", "price ok.txt", "setup old.txt", "info", "exinfo ok.txt"}) {
    // The host unloads the library before it ends; the leak checker then looks (exit code 86).
    const std::string command = "cd " + folder.Native() +
                                " && ASAN_OPTIONS=detect_leaks=1:exitcode=86 " + kHost +
                                " --drive rules.txt " + call + " >/dev/null 2>leaks.txt";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << call;
    EXPECT_NE(WEXITSTATUS(status), 86) << call << Captured(folder.Native() + "/leaks.txt");
  }
}

TEST(PriceHost, TheVersionMessageIsAnsweredByTheDriveRules) {
  PluginTestFolder folder;
  folder.Write("rules.txt", "MessageBox: capture; result 1\n");
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  const HostRun run = RunHost("--drive " + folder.Native() + "/rules.txt price " + folder.Native() +
                              "/old.txt 2>" + folder.Native() + "/stderr.txt");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output, "False\nVerinfo=V4\nPRICE=5\n");
  std::ifstream captured(folder.Native() + "/stderr.txt");
  const std::string messages((std::istreambuf_iterator<char>(captured)),
                             std::istreambuf_iterator<char>());
  EXPECT_NE(messages.find("Ihre Korvex Version ist zu gering."), std::string::npos) << messages;
  EXPECT_NE(messages.find("Eine Benutzung ist nur nach einem Update von Korvex möglich."),
            std::string::npos)
      << messages;
}

TEST(PriceHost, WithoutDisplayOrRulesAMessageIsClosedAndReportedInsteadOfWaiting) {
  PluginTestFolder folder;
  folder.Write("old.txt", "Verinfo=V4\nPRICE=5\n");
  // No display and no rules file: nobody could answer the version message. timeout ends a
  // hang with 124, which the test would see.
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u RASTERPREISE_DRIVE timeout 60 " + kHost + " setup " +
      folder.Native() + "/old.txt >/dev/null 2>" + folder.Native() + "/stderr.txt";
  const int status = std::system(("ASAN_OPTIONS=detect_leaks=0 " + command).c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1); // the setup call's dialog does not open, so False
  std::ifstream captured(folder.Native() + "/stderr.txt");
  const std::string messages((std::istreambuf_iterator<char>(captured)),
                             std::istreambuf_iterator<char>());
  EXPECT_NE(messages.find("driver: unexpected message box"), std::string::npos) << messages;
}

} // namespace
