#pragma once
// Harness: the import's mapping language. The input holds a flag byte, then (when the flags ask
// for it) one user-function definition line, then the expression. The expression is compiled and
// evaluated by a TSMIParser with or without an identifier handler; the definition joins the
// process-wide function list for this input only.
#include "fuzz/FuzzInput.h"
#include "import/SMIPars.h"
#include "platform/rtl/Exceptions.h"

#include <cctype>
#include <string>

namespace fuzz {

inline void MappingExpressionOne(const std::uint8_t* data, std::size_t size) {
  InputReader input(data, size);
  const std::uint8_t flags = input.Byte();
  AnsiString rest = input.Rest();
  AnsiString definition;
  if (flags & 4) {
    const std::size_t end = rest.find('\n');
    definition = rest.substr(0, end);
    rest = end == AnsiString::npos ? AnsiString() : rest.substr(end + 1);
  }

  TSMIParserFunctions& functions = SMIParserFunctions();
  const int functionsBefore = functions.Count();
  if (flags & 4) {
    try {
      functions.Add(definition);
    } catch (const Exception&) {
    }
  }
  // The outcome as text: the value's kind and text, or the error.
  auto outcome = [&] {
    TSMIParser parser(nullptr);
    parser.SetProcessBeforeEvent(flags & 2);
    if (flags & 1)
      parser.OnEvaluate =
          TOnEvaluate(nullptr, [](TObject*, const AnsiString& eval, std::span<const Variant> args,
                                  int, bool isChild, Variant& value, bool& done) {
            // Names of odd length are the handler's (a number or the first argument), the
            // others are left to the user functions.
            if (eval.size() % 2 == 1) {
              value = isChild && !args.empty() ? args[0] : Variant(static_cast<int>(eval.size()));
              done = true;
            }
          });
    parser.SetText(rest);
    try {
      parser.Compile(flags & 8);
      if (!(flags & 8)) return AnsiString("compiled");
      const Variant& result = parser.Result();
      return std::to_string(result.Type()) + ":" +
             (result.IsNull() ? AnsiString("null") : result.AsString());
    } catch (const Exception& e) {
      return "error:" + e.Message();
    }
  };
  const AnsiString first = outcome();
  // Nothing of one evaluation reaches the next (the clock and the random numbers aside).
  AnsiString upper = rest;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.find("GETDATE") == AnsiString::npos && upper.find("RANDOM") == AnsiString::npos)
    Require(outcome() == first, "a second evaluation gives another result");
  while (functions.Count() > functionsBefore)
    functions.Delete(functions.Count() - 1);
}

} // namespace fuzz
