#pragma once
// The stored tests of published properties: a form writer stores a property's value only while
// its test holds (a property without a test is always stored). Kept beside the class
// descriptions, which carry no such test, for the controls whose constructor value differs from
// the value their description names as the default.
#include "platform/rtl/Objects.h"

#include <functional>

// Gives the property of the class (and its descendants) a stored test.
void RegisterStoredTest(TClass aClass, std::string_view propName,
                        std::function<bool(TObject*)> test);
// Whether a form writer stores the published property of this instance. Unknown names raise as
// GetPropInfo's callers do.
bool IsStoredProp(TObject* instance, std::string_view propName);
