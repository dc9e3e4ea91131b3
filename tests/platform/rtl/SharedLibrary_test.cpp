/*
 * Checks on-demand loading of shared libraries, with the system zlib as a library that is sure to
 * exist. RP_LIBRARY_ENTRY_POINTS builds a table type whose members are resolved when
 * TLibraryOnDemand::Get() first succeeds. An optional start callback then sees the filled table,
 * once even under concurrent first calls. A load that fails raises on every Get() and leaves
 * Loaded() false.
 */
#include "platform/rtl/SharedLibrary.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each X(name) becomes a member of the table typed like the zlib function of that name, so
// api.crc32 is called like crc32 itself.
#define SHARED_LIBRARY_TEST_ENTRY_POINTS(X) X(zlibVersion) X(crc32)
RP_LIBRARY_ENTRY_POINTS(ZlibApi, SHARED_LIBRARY_TEST_ENTRY_POINTS)

std::atomic<int> starts{0};

// Runs as the start callback; calling zlibVersion proves the table is filled by then, and the
// atomic counter takes increments from any thread.
void CountStart(const ZlibApi& api) {
  if (api.zlibVersion() != nullptr) ++starts;
}

// Returns the message of whatever exception opening the library, or resolving entry, raised; an
// empty string means both succeeded.
std::string LoadError(const char* library, const char* entry = nullptr) {
  try {
    TSharedLibrary opened(library, "Die Testbibliothek");
    if (entry != nullptr) opened.Address(entry);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

} // namespace

TEST(SharedLibrary, ResolvedEntryPointsAreCallable) {
  TLibraryOnDemand<ZlibApi> zlib("libz.so.1", "Die Testbibliothek");
  const ZlibApi& api = zlib.Get();
  const unsigned char text[] = "123456789";
  // crc32 from seed 0 over the nine digits must give the well-known checksum, which shows the
  // resolved pointer is the real function.
  EXPECT_EQ(api.crc32(0, text, 9), 0xCBF43926u);
  EXPECT_TRUE(zlib.Loaded());
}

TEST(SharedLibrary, AMissingLibraryOrEntryPointIsNamedInTheError) {
  const std::string noLibrary = LoadError("libabsent-for-test.so.7");
  EXPECT_EQ(noLibrary.rfind("Die Testbibliothek libabsent-for-test.so.7 fehlt", 0), 0u)
      << noLibrary;
  const std::string noEntry = LoadError("libz.so.1", "rp_no_such_entry");
  EXPECT_NE(noEntry.find("libz.so.1"), std::string::npos) << noEntry;
  EXPECT_NE(noEntry.find("rp_no_such_entry"), std::string::npos) << noEntry;

  // A failed load is no success kept for later: every use raises again.
  TLibraryOnDemand<ZlibApi> absent("libabsent-for-test.so.7", "Die Testbibliothek");
  for (int i = 0; i < 2; ++i)
    EXPECT_THROW(absent.Get(), Exception);
  EXPECT_FALSE(absent.Loaded());
}

// Eight threads race into Get(); the start count must be exactly 1, and no thread may see an
// unresolved crc32 entry.
TEST(SharedLibrary, ThreadsRacingForTheFirstUseStartTheLibraryOnce) {
  TLibraryOnDemand<ZlibApi> zlib("libz.so.1", "Die Testbibliothek", CountStart);
  std::vector<std::thread> threads;
  // Each thread sees the whole table, filled before any of them returned from Get().
  std::vector<decltype(&::crc32)> seen(8);
  for (std::size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] { seen[i] = zlib.Get().crc32; });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(starts.load(), 1);
  for (auto entry : seen)
    EXPECT_NE(entry, nullptr);
}
