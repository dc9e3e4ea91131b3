#pragma once
// Harness: the request list as the price call reads and answers it. The input is the host's
// buffer text. It goes through the price call's own steps up to the script run ("Screen",
// "Verinfo", the default script, the runner's inputs and script text with "<br>" decoding); the
// script's outputs are then played by the decoded script's lines instead of running it, and the
// response is read back as the host would read it. Linked templates ("{file://...}") are left
// out: they would read files named by the input.
#include "common/TextRoutines.h"
#include "fuzz/FuzzInput.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "plugin/LibraryUnits.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UScriptTables.h"

#include <algorithm>
#include <cstring>

namespace fuzz {

namespace request_detail {
const AnsiString Br = "<br>";

class RequestProbe : public TExpression {
public:
  RequestProbe() : TExpression(nullptr) {}
  // The runner's steps before the script is prepared, on RequestList.
  AnsiString ReadRequest() {
    WorkList()->Assign(RequestList);
    ReadScriptInputs();
    AnsiString script;
    ReadScriptText(script);
    return script;
  }

protected:
  bool ReadScriptText(AnsiString& script) override {
    script = BrToLineBreaks(RequestList->Values("EXPRESSION"), Br);
    if (script.find("{file://") != AnsiString::npos) return false;
    return TExpression::ReadScriptText(script);
  }
};

inline bool HasBrToken(const AnsiString& text) {
  for (std::size_t i = 0; i + 4 <= text.size(); ++i)
    if (text[i] == '<' && (text[i + 1] | 0x20) == 'b' && (text[i + 2] | 0x20) == 'r' &&
        text[i + 3] == '>')
      return true;
  return false;
}

inline void RequireSameLines(const TStrings& a, const TStrings& b, const char* what) {
  Require(a.Count() == b.Count(), std::string(what) + ": line count");
  for (int i = 0; i < a.Count(); ++i)
    Require(a[i] == b[i], std::string(what) + ": line " + std::to_string(i));
}
} // namespace request_detail

inline void RequestListOne(const std::uint8_t* data, std::size_t size) {
  using namespace request_detail;
  static const bool ready = [] {
    LoadLibraryUnits();
    return true;
  }();
  (void)ready;
  // The buffer's text ends at its NUL, and the library reads no more than the agreed size.
  const char* text = reinterpret_cast<const char*>(data);
  const AnsiString buffer(text, strnlen(text, std::min(size, AgreedBufferSize - 1)));

  TStringList request;
  request.SetText(buffer);
  for (int i = 0; i < request.Count(); ++i)
    Require(request[i].find_first_of("\r\n") == AnsiString::npos, "line end inside a line");
  {
    TStringList again;
    again.SetText(request.Text());
    RequireSameLines(request, again, "request text read back");
  }

  (void)ScreenIndex(request.Values("Screen"));
  (void)(request.Values("Verinfo") == "V5");
  ApplyDefaultExpression(&request);
  Require(!Trim(request.Values("EXPRESSION")).empty(), "no script after the default");

  RequestProbe expression;
  expression.RequestList = &request;
  AnsiString script;
  try {
    script = expression.ReadRequest();
  } catch (const Exception&) {
    return;
  }
  const AnsiString price = request.Values("PRICE");
  request.Clear();
  request.SetValues("PRICE", price);

  // Every line of the script is one output; its first byte picks the selector (invalid ones
  // included, which the runner drops).
  TStringList outputs;
  outputs.SetText(script);
  const int outputCount = std::min(outputs.Count(), 64);
  bool anyOutput = false;
  for (int i = 0; i < outputCount; ++i) {
    AnsiString value = outputs[i];
    // A script can output a NUL character (#0), which no request line holds.
    if (value.size() > 2 && value[1] == '0') value[1] = '\0';
    const int selector = value.empty() ? -1 : static_cast<std::uint8_t>(value[0]) % 13 - 1;
    expression.DispatchOutput(value, selector);
    if (selector < 0 || selector >= ScriptInputRows || selector == ScriptTextRow) continue;
    anyOutput = true;
    const AnsiString coded = ResponseValue(value);
    Require(coded.find_first_of(AnsiString("\r\n\0", 3)) == AnsiString::npos,
            "line end or NUL in a coded value");
    const AnsiString& key = ScriptInputTable()[static_cast<std::size_t>(selector)].RequestKey;
    Require(request.Values(key) == coded, "output not found under its key");
    if (selector == PriceRow) Require(request.Values("PRICE") == coded, "price not mirrored");
    if (!HasBrToken(value) && value.find('\0') == AnsiString::npos)
      Require(BrToLineBreaks(LineBreaksToBr(value, Br), Br) == value, "<br> coding round trip");
  }
  Require(expression.FOutputDone == anyOutput, "output flag");

  // The host reads the response line by line.
  TStringList response;
  response.SetText(request.Text());
  RequireSameLines(request, response, "response read back");
}

} // namespace fuzz
