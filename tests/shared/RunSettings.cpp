// Every test program gets a settings folder of its own (RASTERPREISE_SETTINGS), made before the
// first test and removed at the end, and the tools it starts inherit it: the settings a user
// keeps beside the programs (UserMode.INI) neither steer the tests nor are changed by them, and
// tests that run side by side do not share one file.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class RunSettingsFolder {
public:
  RunSettingsFolder() {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "rp-settings-XXXXXX");
    if (error || mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    setenv("RASTERPREISE_SETTINGS", folder_.c_str(), 1);
  }
  ~RunSettingsFolder() {
    if (folder_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  RunSettingsFolder(const RunSettingsFolder&) = delete;
  RunSettingsFolder& operator=(const RunSettingsFolder&) = delete;

private:
  std::string folder_;
};

const RunSettingsFolder runSettingsFolder;

} // namespace
