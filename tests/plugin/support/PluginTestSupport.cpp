#include "tests/plugin/support/PluginTestSupport.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "lettereditor/controller/uRVController.h"
#include "plugin/LibraryUnits.h"
#include "plugin/Rasterpreise.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {
// The tests run with the library loaded, as the host does before its first call, and the letter
// editor's controller as inside the host: owned by the setup dialog, gone with it.
class LoadedLibrary : public ::testing::Environment {
public:
  void SetUp() override {
    LoadLibraryUnits();
    SetLibraryMode(true);
  }
};
[[maybe_unused]] ::testing::Environment* const loadedLibrary =
    ::testing::AddGlobalTestEnvironment(new LoadedLibrary);
} // namespace

AnsiString RequestText(const std::vector<const char*>& utf8Lines) {
  AnsiString text;
  for (const char* line : utf8Lines)
    text += Utf8ToAnsi(line) + "\r\n";
  return text;
}

AnsiString BrJoined(const std::vector<const char*>& utf8Lines) {
  AnsiString text;
  for (const char* line : utf8Lines) {
    if (!text.empty()) text += "<br>";
    text += Utf8ToAnsi(line);
  }
  return text;
}

ExportCall CallExport(ExportFunction function, const AnsiString& request) {
  auto buffer = std::make_unique<char[]>(AgreedBufferSize);
  for (std::size_t i = 0; i < AgreedBufferSize; ++i)
    buffer[i] = static_cast<char>('a' + i % 23);
  std::memcpy(buffer.get(), request.data(), request.size());
  buffer[request.size()] = '\0';
  const std::string before(buffer.get(), AgreedBufferSize);

  ExportCall call;
  call.Result = function(buffer.get());
  call.Text = AnsiString(buffer.get(), strnlen(buffer.get(), AgreedBufferSize));
  call.Untouched = std::memcmp(before.data(), buffer.get(), AgreedBufferSize) == 0;
  return call;
}
