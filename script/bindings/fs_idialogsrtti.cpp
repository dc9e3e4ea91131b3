/*
 * Declares the common dialogs and three module functions, MessageDlg, InputBox and InputQuery, to
 * a script. At static initialisation it also routes a script's ShowMessage to the platform message
 * box. The constructor declares the option, style and message types, then the dialog classes under
 * TCommonDialog, then the module functions bound to the Fn wrappers. The arguments of MessageDlg
 * are checked: the message type must lie in its enumeration, and button bits above mbHelp are
 * dropped.
 */
#include "script/bindings/fs_idialogsrtti.h"

#include "platform/ui/Dialogs.h"
#include "script/fs_ibinding.h"
#include "script/fs_isysrtti.h"

using namespace fs_binding;

namespace {

Variant CommonDialogExecute(TObject* self, TfsMethodHelper&) {
  return Variant(As<TCommonDialog>(self).Execute());
}

// A message type outside the enumeration would reach the platform's tables of icons and captions.
TMsgDlgType MessageType(const Variant& value) {
  const std::int32_t type = Integer(value);
  if (type < mtWarning || type > mtCustom) throw EInvalidCast(SInvalidCast());
  return static_cast<TMsgDlgType>(type);
}

// The buttons come as the sum of the members (mbYes + mbNo) or as a set constructor
// ([mbOK, mbCancel]), which reaches the call as the array of its members.
std::uint32_t ButtonBits(const Variant& value) {
  // A plain number is taken as the bit sum itself.
  if (!value.IsArray()) return static_cast<std::uint32_t>(Integer(value));
  std::uint32_t bits = 0;
  const std::int32_t high = VarArrayHighBound(value, 1);
  // Elements are read one by one between the bounds of the array's first dimension, and each is
  // ORed into the bits.
  for (std::int32_t i = VarArrayLowBound(value, 1); i <= high; ++i) {
    const Variant member = value.GetElement({i});
    // A range inside the constructor ([mbYes..mbOK]) names no buttons of its own.
    if (!member.IsNull()) bits |= static_cast<std::uint32_t>(Integer(member));
  }
  return bits;
}

Variant FnMessageDlg(TObject*, TfsMethodHelper& call) {
  // The mask has every bit from 0 up to mbHelp's position set, so any higher bit, whether from a
  // sum or a set element, is dropped before FromBits.
  constexpr std::uint32_t kKnownButtons = (1u << (mbHelp + 1)) - 1;
  const auto buttons = TMsgDlgButtons::FromBits(ButtonBits(Arg(call, 2)) & kKnownButtons);
  return Variant(
      MessageDlg(Text(Arg(call, 0)), MessageType(Arg(call, 1)), buttons, Integer(Arg(call, 3))));
}
Variant FnInputBox(TObject*, TfsMethodHelper& call) {
  return Variant(InputBox(Text(Arg(call, 0)), Text(Arg(call, 1)), Text(Arg(call, 2))));
}
// Argument 2 is the var parameter: its value seeds the query, and the text after the call is
// written back with SetParam whether or not the user confirmed.
Variant FnInputQuery(TObject*, TfsMethodHelper& call) {
  AnsiString value = Text(Arg(call, 2));
  const bool confirmed = InputQuery(Text(Arg(call, 0)), Text(Arg(call, 1)), value);
  call.SetParam(2, Variant(std::move(value)));
  return Variant(confirmed);
}

// Wherever the dialogs are linked, a script's ShowMessage shows the platform's message box.
const bool showMessageInstalled = [] {
  SetScriptShowMessageHandler([](const AnsiString& text) { ShowMessage(text); });
  return true;
}();

TfsBindingModuleRegistration<fs_idialogsrtti::TFunctions> dialogsRegistration("fs_idialogsrtti",
                                                                              fmoDialogs);

} // namespace

namespace fs_idialogsrtti {

void UseUnit() {}

TFunctions::TFunctions(TfsScript* script) : TfsRTTIModule(script) {
  TfsScript& s = *script;
  s.DeclareScriptEnumSet(kOpenOptionsNames);
  s.DeclareScriptEnum(kFileEditStyleNames);
  s.DeclareScriptEnumSet(kColorDialogOptionsNames);
  s.DeclareScriptEnumSet(kFontDialogOptionsNames);
  s.DeclareScriptEnum(kFontDialogDeviceNames);
  s.DeclareScriptEnum(kPrintRangeNames);
  s.DeclareScriptEnumSet(kPrintDialogOptionsNames);
  s.DeclareScriptEnum(kMsgDlgTypeNames);
  s.DeclareScriptEnumSet(kMsgDlgButtonsNames);

  DeclareClass(s, TCommonDialog::StaticClass(), "TComponent")
      .Method("function Execute: Boolean", CommonDialogExecute);
  DeclareClass(s, TOpenDialog::StaticClass(), "TCommonDialog");
  DeclareClass(s, TSaveDialog::StaticClass(), "TCommonDialog");
  DeclareClass(s, TColorDialog::StaticClass(), "TCommonDialog");
  DeclareClass(s, TFontDialog::StaticClass(), "TCommonDialog");
  DeclareClass(s, TPrintDialog::StaticClass(), "TCommonDialog");
  DeclareClass(s, TPrinterSetupDialog::StaticClass(), "TCommonDialog");

  // In FnMessageDlg, Buttons arrives as argument 2 and HelpCtx as argument 3.
  s.DeclareModuleMethod("function MessageDlg(Msg: string; DlgType: TMsgDlgType; "
                        "Buttons: TMsgDlgButtons; HelpCtx: Longint): Integer",
                        Bind(FnMessageDlg), "ctOther");
  s.DeclareModuleMethod("function InputBox(ACaption, APrompt, ADefault: string): string",
                        Bind(FnInputBox), "ctOther");
  s.DeclareModuleMethod(
      "function InputQuery(ACaption, APrompt: string; var Value: string): Boolean",
      Bind(FnInputQuery), "ctOther");
}

} // namespace fs_idialogsrtti
