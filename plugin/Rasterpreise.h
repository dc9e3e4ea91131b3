#pragma once
// The library's main unit: the four exports the host calls, the request list as they read and
// write it, the host-version test, the default price script, and TExpression, whose output
// operation writes the script's results into the response.
//
// Every export takes the host's character buffer (NUL-terminated 1252 text) and returns a
// one-byte Boolean. The interface carries no buffer size; the library agrees on
// AgreedBufferSize with its host: it refuses (False, buffer untouched) a request whose NUL does
// not come within that many bytes, and an answer that would not fit.
#include "plugin/UExpressionBaseXLS.h"

#include <cstddef>

#define RP_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

RP_PLUGIN_EXPORT bool ExternalPriceProvider(char* buffer);
RP_PLUGIN_EXPORT bool ExternalPriceProviderSetup(char* buffer);
RP_PLUGIN_EXPORT bool ExternalPriceProviderInfo(char* buffer);
RP_PLUGIN_EXPORT bool ExternalPriceProviderExInfo(char* buffer);

// The buffer the library counts on, the terminating NUL included (the command-line host passes
// exactly this much).
constexpr std::size_t AgreedBufferSize = 1024 * 1024;

// Holds the one running call of the plug-in for its life: the field tables serve one request at a
// time, so an export called while another call or a test run of the setup dialog holds it
// answers False and runs nothing. Entered() is false when the call was already held.
class TPluginCallScope {
public:
  TPluginCallScope();
  ~TPluginCallScope();
  TPluginCallScope(const TPluginCallScope&) = delete;
  TPluginCallScope& operator=(const TPluginCallScope&) = delete;
  bool Entered() const { return entered_; }

private:
  bool entered_;
};

// The runner of the price exports: every accepted output goes into the response list.
class TExpression : public TExpressionBaseXLS {
  RP_DECLARE_CLASS(TExpression)
public:
  explicit TExpression(TComponent* owner);
  // True once an output reached the response writer, also one with an empty value.
  bool FOutputDone = false;
  // Makes a runner that served a call ready for the next as a new one would be: no output done,
  // no grid-price results, the ConnectPath read again.
  void BeginCall();

protected:
  void EmitOutput(const AnsiString& value, int index) override;
};

// Puts the default price script under "EXPRESSION" when that value is empty or blank.
void ApplyDefaultExpression(TStrings* requestList);
// The default price script (34 lines joined by CR LF, no line end after the last).
const AnsiString& DefaultExpression();
// The version messages of the price and the setup call, and the description text.
const AnsiString& PriceVersionMessage();
const AnsiString& SetupVersionMessage();
const AnsiString& ProviderDescription();
// A value as it travels in the response: every line break (CR LF, and a lone CR or LF, which a
// reader would also take as a line end) written as "<br>". The coding ends at a NUL character,
// as the "<br>" coding routine does, so no NUL reaches the host's text.
AnsiString ResponseValue(const AnsiString& value);
// The "Screen" value as the preferred monitor index: a decimal integer, else -1 (none).
int ScreenIndex(const AnsiString& value);
