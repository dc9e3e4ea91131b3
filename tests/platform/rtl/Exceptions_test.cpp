/*
 * Checks the exception classes and error texts. Each class reports its name, answers InheritsFrom
 * for itself and its ancestors by case-insensitive name, and can be caught as its C++ base. The
 * tests also cover the German message texts, FormatErrorText's placeholder substitution, OS errors
 * built from an errno value, and the help context.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/rtl/CodePages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <vector>

TEST(Exception, CarriesMessage) {
  try {
    throw Exception("Fehler");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Fehler");
    // what() returns the same text as Message().
    EXPECT_STREQ(e.what(), "Fehler");
  }
}

TEST(Exception, ClassNamesAndHierarchy) {
  struct Case {
    std::function<void()> raise;
    const char* className;
    std::vector<const char*> ancestors;
    std::vector<const char*> notAncestors;
  } cases[] = {
      {[] { throw EConvertError("x"); }, "EConvertError", {"Exception"}, {"EVariantError"}},
      {[] { throw EStringListError("x"); }, "EStringListError", {"Exception"}, {"EListError"}},
      {[] { throw EFOpenError("x"); }, "EFOpenError", {"EStreamError"}, {"EFilerError"}},
      {[] { throw EReadError("x"); }, "EReadError", {"EFilerError", "EStreamError"}, {}},
      {[] { throw EClassNotFound("x"); }, "EClassNotFound", {"EFilerError"}, {}},
      {[] { throw EDivByZero("x"); }, "EDivByZero", {"EIntError", "EExternal"}, {"EMathError"}},
      {[] { throw EZeroDivide("x"); }, "EZeroDivide", {"EMathError", "EExternal"}, {"EIntError"}},
      {[] { throw EOutOfMemory("x"); }, "EOutOfMemory", {"EHeapException"}, {}},
      {[] { throw EVariantTypeCastError("x"); },
       "EVariantTypeCastError",
       {"EVariantError"},
       {"EInvalidCast"}},
      {[] { throw EOSError("x", 5); }, "EOSError", {"Exception"}, {"EInOutError"}},
      {[] { throw EOleSysError("x", 5); }, "EOleSysError", {"EOleError"}, {}},
      {[] { Abort(); }, "EAbort", {"Exception"}, {"EOSError"}},
  };
  // notAncestors lists related classes that must stay outside the chain. For example, EDivByZero
  // is an EIntError but not an EMathError, and EZeroDivide is the reverse.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.className);
      EXPECT_TRUE(e.InheritsFrom(c.className));
      EXPECT_TRUE(e.InheritsFrom(UpperCase(c.className))); // class names ignore case
      EXPECT_TRUE(e.InheritsFrom("Exception"));
      for (const char* ancestor : c.ancestors)
        EXPECT_TRUE(e.InheritsFrom(ancestor)) << ancestor;
      for (const char* other : c.notAncestors)
        EXPECT_FALSE(e.InheritsFrom(other)) << other;
    }
  }
}

TEST(Exception, CatchesByBaseClass) {
  // EXPECT_THROW names a base class, so each check passes only if the thrown class really derives
  // from it.
  EXPECT_THROW(throw EFCreateError("x"), EStreamError);
  EXPECT_THROW(throw EIntOverflow("x"), EIntError);
  EXPECT_THROW(throw EOverflow("x"), EMathError);
  EXPECT_THROW(throw EVariantBadIndexError("x"), EVariantError);
  EXPECT_THROW(throw EAccessViolation("x"), EExternal);
  try {
    Abort();
  } catch (const EAbort& e) {
    // Abort raises EAbort with a fixed German message.
    EXPECT_EQ(e.Message(), "Operation abgebrochen");
  }
}

TEST(Exception, GermanMessageTextsIn1252) {
  // Each literal is split right after a \x escape, because the following letters (b, f) are hex
  // digits and would otherwise be read into the escape.
  EXPECT_EQ(FormatErrorText(SListIndexError(), {5}), "Der Index der Liste \xFC"
                                                     "berschreitet das Maximum (5)");
  EXPECT_EQ(FormatErrorText(SFOpenError(), {"C:\\a.ini"}), "Datei C:\\a.ini kann nicht ge\xF6"
                                                           "ffnet werden");
  EXPECT_EQ(FormatErrorText(SFCreateError(), {"x"}), "Datei x kann nicht erstellt werden");
  EXPECT_EQ(FormatErrorText(SInvalidInteger(), {"1a"}), "'1a' ist kein g\xFCltiger Integerwert");
  EXPECT_EQ(SInvalidCast(), "Ung\xFCltige Typumwandlung");
  // A std::size_t argument fills %d just as an int does.
  EXPECT_EQ(FormatErrorText(SListCountError(), {std::size_t{7}}),
            "Zu viele Eintr\xE4ge in der Liste (7)");
}

// %.8x pads to eight upper-case hex digits, and %x of -1 prints its 32-bit pattern. %4d
// right-aligns in four columns. A dangling "%-", an unknown "%q" or a trailing "%" is copied
// unchanged. Mismatched kinds print the argument as given.
TEST(Exception, FormatErrorText) {
  struct Case {
    const char* pattern;
    std::vector<ErrorTextArg> args;
    const char* expected;
  } cases[] = {
      {"(%d)", {-12}, "(-12)"},
      {"%s/%s", {"a", "b"}, "a/b"},
      {"$%.8x", {255}, "$000000FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%4d|%-", {7}, "   7|%-"},
      {"100%%", {}, "100%"},
      {"(%s) (%s)", {"only"}, "(only) (%s)"}, // a missing argument leaves the placeholder
      {"%d", {"text"}, "text"},
      {"%s", {42}, "42"},
      {"%q %d", {1}, "%q 1"},
      {"end %", {1}, "end %"},
  };
  for (const Case& c : cases) {
    AnsiString result;
    // The argument list is built per count, so at most two arguments reach FormatErrorText.
    switch (c.args.size()) {
    case 0:
      result = FormatErrorText(c.pattern, {});
      break;
    case 1:
      result = FormatErrorText(c.pattern, {c.args[0]});
      break;
    default:
      result = FormatErrorText(c.pattern, {c.args[0], c.args[1]});
      break;
    }
    EXPECT_EQ(result, c.expected) << c.pattern;
  }
}

TEST(Exception, OSErrors) {
  try {
    RaiseLastOSError(ENOENT);
    ADD_FAILURE();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOENT);
    // "Systemfehler. Code: 2.\r\n" is 24 characters, so a longer message proves the system's text
    // was appended.
    EXPECT_EQ(e.Message().rfind("Systemfehler. Code: 2.\r\n", 0), 0u) << e.Message();
    EXPECT_GT(e.Message().size(), 24u); // the system's text follows
  }
  try {
    RaiseLastOSError(0);
    ADD_FAILURE();
  } catch (const EOSError& e) {
    // Code 0 gives the SUnkOSError() text instead of a code line.
    EXPECT_EQ(e.Message(), SUnkOSError());
  }
  EXPECT_FALSE(SysErrorMessage(EACCES).empty());
}

TEST(Exception, HelpContext) {
  Exception e("x", 60673);
  EXPECT_EQ(e.HelpContext(), 60673);
  e.SetHelpContext(1);
  // SetMessage also changes what(), not only Message().
  e.SetMessage("y");
  EXPECT_EQ(e.HelpContext(), 1);
  EXPECT_STREQ(e.what(), "y");
}
