// The stored tests of published properties.
#include "platform/ui/StoredProps.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatString.h"
#include "platform/rtl/Strings.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Tests {
  std::mutex lock;
  std::map<std::pair<TClass, AnsiString>, std::function<bool(TObject*)>> byClass;
};

Tests& Registry() {
  static Tests tests;
  return tests;
}

} // namespace

// Names are stored upper-cased, so lookups ignore case; registering the same class and name again
// replaces the earlier test.
void RegisterStoredTest(TClass aClass, std::string_view propName,
                        std::function<bool(TObject*)> test) {
  Tests& tests = Registry();
  std::lock_guard guard(tests.lock);
  tests.byClass[{aClass, UpperCase(AnsiString(propName))}] = std::move(test);
}

bool IsStoredProp(TObject* instance, std::string_view propName) {
  if (GetPropInfo(instance, propName) == nullptr)
    throw EPropertyError(Format("Eigenschaft %s existiert nicht", {AnsiString(propName)}));
  const AnsiString key = UpperCase(AnsiString(propName));
  // The test is copied out under the lock and run only after the lock is released, so a test may
  // itself register or query without deadlocking the non-recursive mutex.
  std::function<bool(TObject*)> test;
  {
    Tests& tests = Registry();
    std::lock_guard guard(tests.lock);
    // The nearest class up the line that has a test for the name decides.
    for (TClass c = instance->ClassType(); c != nullptr && !test; c = c->ClassParent()) {
      const auto found = tests.byClass.find({c, key});
      if (found != tests.byClass.end()) test = found->second;
    }
  }
  // A property with no test on its class or any ancestor is stored.
  return !test || test(instance);
}
