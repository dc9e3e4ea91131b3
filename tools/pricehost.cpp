// pricehost [--library PATH] [--drive RULES] CALL [REQUEST]
// pricehost [--drive RULES] --setup-base [REQUEST]
//
// A small host for the price plug-in: loads the library with dlopen, calls one of its four
// exports with a request and prints the result. The setup call shows the grid-price setup dialog
// for a person at the display, or runs it under the rules of --drive. --setup-base instead opens the script setup
// dialog's base form on the request (the plug-in's units in this program, no library loaded):
// "Übernehmen" prints True and the request with the edited script, anything else False and the
// request as it came.
//   CALL     price | setup | info | exinfo
//   REQUEST  a file of request lines (UTF-8, Windows-1252, or UTF-16 with a byte-order mark; LF
//            or CR LF line ends), or "-" for standard input; none gives an empty request. It is
//            handed over as the 1252 text with CR LF after every line that the order application
//            passes.
//   --library  the plug-in (default: ../lib/librasterpreise.so beside this program's folder)
//   --drive    a rules file for the GUI layer's modal driver (RASTERPREISE_DRIVE), so that
//              dialogs are answered without a person; without a display and without this
//              option every dialog is closed and reported on standard error
//   --setup-base  the script setup dialog on the request instead of a CALL
//   --help     prints the usage
// Output: "True" or "False" on the first line, then the buffer's text as UTF-8 with CR LF shown
// as LF. A price script that fails to compile or run is reported on standard error with its
// position (the library writes to the descriptor named in RASTERPREISE_DIAGNOSTICS). Exit code 0
// when the call returned True, 1 when False, 2 on a usage, rules or load error.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "common/MonitorPlacement.h"
#include "plugin/LibraryUnits.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionsSetup.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {
constexpr std::size_t kBufferSize = 1024 * 1024;

using ExportFunction = bool (*)(char*);

const char kUsage[] =
    "usage: pricehost [--library PATH] [--drive RULES] price|setup|info|exinfo [REQUEST|-]\n"
    "       pricehost [--drive RULES] --setup-base [REQUEST|-]\n";

int Usage(const char* message) {
  std::fprintf(stderr, "pricehost: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

// A rules file that cannot be read or parsed made every call answer False without a word: it is
// checked here, before the library is loaded. Empty when the rules can be used, else the error.
std::string RulesError(const char* path) {
  try {
    TModalDriver::FromFile(path);
    return {};
  } catch (const Exception& e) {
    return AnsiToUtf8(e.Message());
  }
}

std::string OwnFolder() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return ".";
  std::string exe(path.data(), static_cast<std::size_t>(length));
  const std::size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

bool ReadAll(const std::string& name, std::string& bytes) {
  if (name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream file(name, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

// A file that starts with a UTF-16 byte-order mark (as editors save "Unicode" text) becomes 1252
// text; characters 1252 lacks become "?". False for UTF-16 of an odd number of bytes.
bool FromUtf16(std::string& bytes) {
  const bool little = bytes.rfind("\xFF\xFE", 0) == 0;
  const bool big = bytes.rfind("\xFE\xFF", 0) == 0;
  if (!little && !big) return true;
  if (bytes.size() % 2 != 0) return false;
  std::u16string wide;
  wide.reserve(bytes.size() / 2);
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    wide += static_cast<char16_t>(little ? first | second << 8 : first << 8 | second);
  }
  bytes = WideToAnsi(wide);
  return true;
}

// The request as the host passes it: 1252 text, every line followed by CR LF. A file that is
// well-formed UTF-8 is taken as UTF-8 (a leading byte-order mark dropped), anything else as 1252.
std::string RequestLines(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t end = bytes.find_first_of("\r\n", position);
    const std::size_t lineEnd = end == std::string::npos ? bytes.size() : end;
    text.append(bytes, position, lineEnd - position);
    text += "\r\n";
    position = lineEnd;
    if (position < bytes.size() && bytes[position] == '\r') ++position;
    if (position < bytes.size() && bytes[position] == '\n') ++position;
  }
  return text;
}

std::string RequestText(std::string bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    bytes = Utf8ToAnsi(bytes);
  }
  return RequestLines(bytes);
}

std::string ShownText(const char* buffer) {
  std::string utf8 = AnsiToUtf8(std::string_view(buffer, strnlen(buffer, kBufferSize)));
  std::string shown;
  shown.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    shown += utf8[i];
  }
  return shown;
}
// The script setup dialog's base form on the request, as the setup call would show it: the
// default script for a request without one, the request's monitor. True when accepted.
bool SetupBase(const std::string& requestText, std::string& answer) {
  try {
    LoadLibraryUnits();
    TStringList request;
    request.SetText(requestText);
    ApplyDefaultExpression(&request);
    SetPreferredMonitor(ScreenIndex(request.Values("Screen")));
    const std::unique_ptr<TModalDriver> driver = TModalDriver::InstallFromEnvironment();
    TExpressionSetup form(nullptr);
    form.SetRequestList(&request);
    if (form.ShowModal() != mrOk) return false;
    answer = request.Text();
    return true;
  } catch (const Exception& e) {
    std::fprintf(stderr, "pricehost: %s\n", AnsiToUtf8(e.Message()).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pricehost: %s\n", e.what());
  }
  return false;
}
} // namespace

int main(int argc, char** argv) {
  std::string library = OwnFolder() + "/../lib/librasterpreise.so";
  std::vector<std::string> positional;
  bool setupBase = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--setup-base") {
      setupBase = true;
      continue;
    }
    if (argument == "--library" || argument == "--drive") {
      if (i + 1 >= argc) return Usage("option without a value");
      if (argument == "--library")
        library = argv[++i];
      else
        setenv("RASTERPREISE_DRIVE", argv[++i], 1);
    } else if (argument.size() > 1 && argument.front() == '-' && argument != "-") {
      return Usage("unknown option");
    } else {
      positional.emplace_back(argument);
    }
  }
  // With --setup-base the only positional argument is the request.
  if (setupBase) positional.insert(positional.begin(), "setup");
  if (positional.empty() || positional.size() > 2) return Usage("CALL expected");
  // Without a display nobody can see, let alone answer, a dialog, and a modal wait would never
  // end: a driver without rules then closes every window and reports it on standard error.
  if (std::getenv("RASTERPREISE_DRIVE") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("RASTERPREISE_DRIVE", "/dev/null", 1);

  if (const char* rules = std::getenv("RASTERPREISE_DRIVE"); rules != nullptr && *rules != '\0') {
    const std::string error = RulesError(rules);
    if (!error.empty()) {
      std::fprintf(stderr, "pricehost: rules file %s: %s\n", rules, error.c_str());
      return 2;
    }
  }
  // The library tells us why a price script failed; the host's answer stays the same.
  setenv("RASTERPREISE_DIAGNOSTICS", "2", 0);

  const std::string& call = positional[0];
  const char* exportName = call == "price"    ? "ExternalPriceProvider"
                           : call == "setup"  ? "ExternalPriceProviderSetup"
                           : call == "info"   ? "ExternalPriceProviderInfo"
                           : call == "exinfo" ? "ExternalPriceProviderExInfo"
                                              : nullptr;
  if (exportName == nullptr) return Usage("CALL must be price, setup, info or exinfo");

  std::string request;
  if (positional.size() == 2) {
    std::string bytes;
    if (!ReadAll(positional[1], bytes)) {
      std::fprintf(stderr, "pricehost: cannot read %s\n", positional[1].c_str());
      return 2;
    }
    const bool wide = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
    if (!FromUtf16(bytes)) {
      std::fprintf(stderr, "pricehost: %s is no complete UTF-16 text\n", positional[1].c_str());
      return 2;
    }
    // Decoded UTF-16 is 1252 already: it must not be taken for UTF-8 again.
    request = wide ? RequestLines(bytes) : RequestText(std::move(bytes));
  }
  if (request.size() >= kBufferSize) {
    std::fprintf(stderr, "pricehost: the request does not fit into the %zu-byte buffer\n",
                 kBufferSize);
    return 2;
  }

  if (setupBase) {
    std::string answer = request;
    const bool accepted = SetupBase(request, answer);
    const std::string output = (accepted ? "True\n" : "False\n") + ShownText(answer.c_str());
    std::fwrite(output.data(), 1, output.size(), stdout);
    return accepted ? 0 : 1;
  }

  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "pricehost: cannot load %s: %s\n", library.c_str(), dlerror());
    return 2;
  }
  auto function = reinterpret_cast<ExportFunction>(dlsym(handle, exportName));
  if (function == nullptr) {
    std::fprintf(stderr, "pricehost: %s does not export %s\n", library.c_str(), exportName);
    dlclose(handle);
    return 2;
  }

  auto buffer = std::make_unique<char[]>(kBufferSize);
  std::memcpy(buffer.get(), request.data(), request.size());
  buffer[request.size()] = '\0';
  const bool result = function(buffer.get());

  std::string output = result ? "True\n" : "False\n";
  output += ShownText(buffer.get());
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  dlclose(handle);
  return result ? 0 : 1;
}
