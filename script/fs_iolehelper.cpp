/*
 * Runs late-bound member accesses on the dispatch object held in LeftValue. ReadValue and
 * WriteValue collect the stored values of the helper's parameters in order and hand them to Invoke
 * with the dispatch flags for a read or a write. Invoke resolves the member by its item name,
 * calls it, and turns a failed call into an Exception whose text carries the code, the member name
 * and any source, description and help file the object reported.
 */
#include "script/fs_iolehelper.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"

TfsOLEHelper::TfsOLEHelper(const AnsiString& name)
    : TfsCustomHelper(name, fvtVariant, AnsiString()) {}

// Each call appends one unnamed variant parameter, so the argument count equals the number of
// calls.
void TfsOLEHelper::AddArgumentParam() {
  AddParam(new TfsParamItem(AnsiString(), fvtVariant, AnsiString()));
}

Variant TfsOLEHelper::ReadValue() {
  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(ParamCount()));
  for (int i = 0; i < ParamCount(); ++i)
    args.push_back(ParamAt(i)->StoredValue);
  // A value that is used may be a property or a method called without parentheses.
  return Invoke(args, ResultUsed ? DISPATCH_METHOD | DISPATCH_PROPERTYGET : DISPATCH_METHOD);
}

void TfsOLEHelper::WriteValue(const Variant& value) {
  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(ParamCount()) + 1);
  for (int i = 0; i < ParamCount(); ++i)
    args.push_back(ParamAt(i)->StoredValue);
  // The value being written is passed last, after the index arguments.
  args.push_back(value);
  Invoke(args, DISPATCH_PROPERTYPUT);
}

Variant TfsOLEHelper::Invoke(std::vector<Variant>& args, unsigned flags) {
  // The copy keeps the object alive for the whole call.
  const Variant target = LeftValue;
  IDispatchLike* object = target.AsDispatch();
  // A LeftValue holding no dispatch object fails as an invalid variant cast.
  if (object == nullptr) throw EVariantTypeCastError(SInvalidVarCast());

  std::int32_t dispId = DISPID_UNKNOWN;
  // The result is not checked: an unknown name fails in the call itself.
  object->GetIDOfName(AnsiToWide(ItemName()), dispId);

  Variant result;
  // A property write never asks for a result, and neither does a call whose result is unused.
  const bool wantsResult = (flags & DISPATCH_PROPERTYPUT) == 0 && ResultUsed;
  DispatchExceptionInfo info;
  const DispatchResult code =
      object->Invoke(dispId, flags, args, wantsResult ? &result : nullptr, &info);
  if (code != S_DISPATCH_OK) {
    // The code is shown padded to eight hex digits.
    AnsiString message = "OLE error " + IntToHex(static_cast<std::int32_t>(code), 8) + ": " +
                         ItemName() + ": " + DispatchErrorMessage(code);
    if (!info.Source.empty()) message += "\r\nSource        ::  " + WideToAnsi(info.Source);
    if (!info.Description.empty()) message += "\r\nDescription ::  " + WideToAnsi(info.Description);
    if (!info.HelpFile.empty()) message += "\r\nHelp File     ::  " + WideToAnsi(info.HelpFile);
    throw Exception(message);
  }
  return result;
}
