// The editing actions (undo, redo, clipboard, select all, letter case) and the text-style
// actions (fonts, font styles, writing direction, size steps).
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVHtmlActions.h"
#include "lettereditor/actions/URVEditActions.h"

#include "platform/rtl/Maths.h"
#include "platform/rtl/Streams.h"
#include "platform/richtext/RVLimits.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StdCtrls.h"

#include <cmath>
#include <cstdlib>

namespace {

// The font sizes the document format keeps: a size outside them would be written and then
// refused by the reader.
using rv_limits::ClampFontSize;

// Rounds half to even, as the platform's Round does.
int RoundHalfEven(double value) {
  // std::nearbyint follows the current floating-point rounding mode. Under the default
  // round-to-nearest mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int>(std::nearbyint(value));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Size steps

int GrowFontSize(int size, int percent, int maxSize) {
  // The size is scaled by (100 + percent) percent and rounded: size 12 with percent 10 gives 13.2,
  // so 13. A negative size scales the same way, so -10 becomes -11 and moves away from zero.
  int grown = RoundHalfEven(static_cast<double>(size * (100 + percent)) / 100.0);
  // When rounding swallows the step, the size still moves one unit away from zero: size 4 with
  // percent 10 gives 4.4, rounds back to 4, and becomes 5.
  if (grown == size) grown = size > 0 ? size + 1 : size - 1;
  // Growing never makes text smaller: a size already above the limit stays as it is.
  if (size > 0 && grown > maxSize) grown = std::max(maxSize, size);
  // With maxSize 72 and percent 10, size 70 scales to 77 and is cut to 72, while size 80 scales to
  // 88 and stays 80. Negative sizes meet no limit but this final clamp.
  return ClampFontSize(grown);
}

int ShrinkFontSize(int size, int percent, int minSize) {
  // Mirror of the grow step with (100 - percent): size 20 with percent 10 gives 18.
  int shrunk = RoundHalfEven(static_cast<double>(size * (100 - percent)) / 100.0);
  // A step lost to rounding becomes one unit toward zero: size 3 with percent 10 gives 2.7, rounds
  // to 3, and is set to 2.
  if (shrunk == size) shrunk = size > 0 ? size - 1 : size + 1;
  // A positive result below minSize is raised to minSize. With minSize 6, size 6 and percent 10
  // gives 5.4, rounds to 5, and returns to 6, so repeated shrinking stops there.
  if (shrunk > 0 && shrunk < minSize) shrunk = minSize;
  // Zero is never passed on: size 1 with minSize 1 steps to 0 above and is turned back into 1
  // here.
  if (shrunk == 0) shrunk = 1;
  return ClampFontSize(shrunk);
}

// Only the magnitude of maxSize counts, so 72 and -72 set the same limit.
int GrowFontSizeOnePoint(int size, int maxSize) {
  const int limit = std::abs(maxSize);
  int grown;
  // Positive sizes go up by one and stop at the limit unless they already exceed it: with limit
  // 72, size 72 stays 72 and size 80 stays 80.
  if (size > 0) {
    grown = size + 1;
    if (grown > limit) grown = std::max(limit, size);
  } else {
    // Zero and negative sizes move one unit away from zero, so -10 becomes -11. The limit applies
    // to the magnitude, and a size already past -limit is kept.
    grown = size - 1;
    if (std::abs(grown) > limit) grown = std::min(-limit, size);
  }
  return ClampFontSize(grown);
}

int ShrinkFontSizeOnePoint(int size, int minSize) {
  const int limit = std::abs(minSize);
  int shrunk;
  if (size > 0) {
    // Positive sizes drop by one but not below the limit: with limit 8, size 10 gives 9 and size 8
    // stays 8.
    shrunk = std::max(size - 1, limit);
  } else {
    // Negative sizes move one unit toward zero and are held at -limit: with limit 8, -10 gives -9,
    // while -8 would give -7 and is set back to -8.
    shrunk = size + 1;
    if (std::abs(shrunk) < limit) shrunk = -limit;
  }
  return ClampFontSize(shrunk);
}

// ---------------------------------------------------------------------------------------------
// Editing actions

RP_IMPLEMENT_CLASS(TrvCustomEditAction, TrvAction) {}

TrvCustomEditAction::TrvCustomEditAction(TComponent* owner) : TrvAction(owner) {}

// Returns the resolved target only when it is not a rich-text editor and StandardEditCommand
// answers true for command 0. Every other case yields nullptr, and callers then take the rich-text
// path through GetControl.
TObject* TrvCustomEditAction::PlainTarget(TObject* target) const {
  TObject* resolved = ResolveTarget(target);
  // A rich-text editor never counts as a plain control, even if the standard command would accept
  // it, so the editor's own undo and clipboard methods run.
  if (dynamic_cast<TCustomRVEdit*>(resolved) != nullptr) return nullptr;
  return StandardEditCommand(resolved, 0) ? resolved : nullptr;
}

// A plain control is accepted even when the base action refuses it, so these actions also serve
// ordinary edit controls.
bool TrvCustomEditAction::AcceptsTarget(TObject* target) {
  return TrvAction::AcceptsTarget(target) || PlainTarget(target) != nullptr;
}

namespace {
// Perform paths ignore the result; only the enabled checks read it.
bool PlainCommand(TObject* control, int command) {
  return StandardEditCommand(control, command);
}
} // namespace

// Cut and Copy use this check unchanged. A disabled base action wins first, then a plain control
// answers through command 1. An editor is enabled only when its innermost editor has a selection,
// and a missing editor disables the action.
void TrvCustomEditAction::RefreshEnabled(TObject* target) {
  if (!BaseEnabled()) {
    SetEnabled(false);
    return;
  }
  if (TObject* plain = PlainTarget(target)) {
    SetEnabled(PlainCommand(plain, 1));
    return;
  }
  TCustomRVEdit* editor = GetControl(target);
  SetEnabled(editor != nullptr && InnermostEditor(editor)->SelectionExists());
}

RP_IMPLEMENT_CLASS(TrvActionUndo, TrvCustomEditAction) {}
TrvActionUndo::TrvActionUndo(TComponent* owner) : TrvCustomEditAction(owner) {
  SetMessageID(46);
}
// Undo's variant of the shared check: a plain control answers through command 3, and an editor
// must be writable and report something to undo.
void TrvActionUndo::RefreshEnabled(TObject* target) {
  if (!BaseEnabled()) {
    SetEnabled(false);
    return;
  }
  if (TObject* plain = PlainTarget(target)) {
    SetEnabled(PlainCommand(plain, 3));
    return;
  }
  TCustomRVEdit* editor = GetControl(target);
  SetEnabled(editor != nullptr && !editor->ReadOnly() && editor->CanUndo());
}
// A plain control gets command 7. For an editor, undo runs on the control from GetControl, not on
// the innermost editor.
void TrvActionUndo::PerformOnTarget(TObject* target) {
  if (TObject* plain = PlainTarget(target)) {
    PlainCommand(plain, 7);
    return;
  }
  if (TCustomRVEdit* editor = GetControl(target)) editor->Undo();
}

// Derived straight from TrvAction, so there is no plain-control path: redo works only on rich-text
// editors.
RP_IMPLEMENT_CLASS(TrvActionRedo, TrvAction) {}
TrvActionRedo::TrvActionRedo(TComponent* owner) : TrvAction(owner) {
  SetMessageID(48);
}
void TrvActionRedo::RefreshEnabled(TObject* target) {
  // With the base action disabled, the editor is taken as nullptr and the action is disabled
  // without asking the editor.
  TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
  SetEnabled(editor != nullptr && !editor->ReadOnly() && editor->CanRedo());
}
void TrvActionRedo::PerformOnTarget(TObject* target) {
  if (TCustomRVEdit* editor = GetControl(target)) editor->Redo();
}

RP_IMPLEMENT_CLASS(TrvActionCut, TrvCustomEditAction) {}
TrvActionCut::TrvActionCut(TComponent* owner) : TrvCustomEditAction(owner) {
  SetMessageID(36);
}
// Plain controls get command 5 and editors their CutDef. Copy below has the same shape with
// command 4 and CopyDef.
void TrvActionCut::PerformOnTarget(TObject* target) {
  if (TObject* plain = PlainTarget(target)) {
    PlainCommand(plain, 5);
    return;
  }
  if (TCustomRVEdit* editor = GetControl(target)) editor->CutDef();
}

RP_IMPLEMENT_CLASS(TrvActionCopy, TrvCustomEditAction) {}
TrvActionCopy::TrvActionCopy(TComponent* owner) : TrvCustomEditAction(owner) {
  SetMessageID(38);
}
void TrvActionCopy::PerformOnTarget(TObject* target) {
  if (TObject* plain = PlainTarget(target)) {
    PlainCommand(plain, 4);
    return;
  }
  if (TCustomRVEdit* editor = GetControl(target)) editor->CopyDef();
}

RP_IMPLEMENT_CLASS(TrvActionPaste, TrvCustomEditAction) {}
TrvActionPaste::TrvActionPaste(TComponent* owner) : TrvCustomEditAction(owner) {
  SetMessageID(40);
}
// An editor whose CanPaste says no stays enabled when the clipboard holds HTML the importer can
// read. Read-only editors are always disabled.
void TrvActionPaste::RefreshEnabled(TObject* target) {
  if (!BaseEnabled()) {
    SetEnabled(false);
    return;
  }
  if (TObject* plain = PlainTarget(target)) {
    SetEnabled(PlainCommand(plain, 2));
    return;
  }
  TCustomRVEdit* editor = GetControl(target);
  SetEnabled(editor != nullptr && !editor->ReadOnly() &&
             (editor->CanPaste() || ClipboardHasImportableHtml()));
}
// Plain controls get command 6. The picture-import object is built before either branch, so it
// exists through both the HTML import and the editor's own Paste.
void TrvActionPaste::PerformOnTarget(TObject* target) {
  if (TObject* plain = PlainTarget(target)) {
    PlainCommand(plain, 6);
    return;
  }
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  THtmlPictureImport pictures(this, editor);
  // HTML goes through the importer only when nothing else the editor reads is there: a page
  // copied together with its plain text pastes the text.
  if (ClipboardHasImportableHtml() && !ClipboardHasPlainFormats())
    InsertHtml(editor, nullptr);
  else
    editor->Paste();
}

RP_IMPLEMENT_CLASS(TrvActionPasteSpecial, TrvActionPaste) {}
TrvActionPasteSpecial::TrvActionPasteSpecial(TComponent* owner) : TrvActionPaste(owner) {
  SetMessageID(42);
}

// Unlike plain Paste there is no plain-control path, and nothing happens when no list form is
// installed.
void TrvActionPasteSpecial::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || !RVAShowListForm) return;
  // The RVF name is tied to its MIME type before registering. RegisterClipboardFormat returns one
  // id per name, so these ids match any data placed under the same names.
  SetClipboardFormatMimeType("RVF Format", TRVDocument::RVFMimeType);
  const unsigned rvf = RegisterClipboardFormat("RVF Format");
  const unsigned rtf = RegisterClipboardFormat("Rich Text Format");
  TClipboard* clipboard = Clipboard();
  // The entries in the pack's order with their codes, each only when the clipboard holds it.
  struct Entry {
    bool present;
    AnsiString name;
    int code;
  };
  // The list follows this order, and each code belongs to its format, not to its place in the
  // list. With only RTF and Unicode text on the clipboard, codes holds 2 and 4, and choosing the
  // second entry runs case 4.
  const Entry entries[] = {
      {clipboard->HasFormat(rvf),
       RVAControlPanelValues().RVFLocalizable ? RVAMessage(221)
                                              : RVAControlPanelValues().RVFormatTitle,
       1},
      {clipboard->HasFormat(rtf), RVAMessage(432), 2},
      {ClipboardHasImportableHtml(), "HTML Format", 7},
      {clipboard->HasFormat(CF_TEXT), RVAMessage(433), 3},
      {clipboard->HasFormat(CF_UNICODETEXT), RVAMessage(434), 4},
      {clipboard->HasFormat(CF_BITMAP), RVAMessage(435), 5},
      {clipboard->HasFormat(CF_ENHMETAFILE), RVAMessage(436), 6},
  };
  std::vector<AnsiString> names;
  std::vector<int> codes;
  // names and codes are filled together, so an index into one is an index into the other.
  for (const Entry& entry : entries) {
    if (!entry.present) continue;
    names.push_back(entry.name);
    codes.push_back(entry.code);
  }
  // With nothing the editor can take, no form is shown at all.
  if (names.empty()) return;
  int index = 0;
  // The form starts on the first entry; cancelling leaves the document unchanged.
  if (!RVAShowListForm(RVAMessage(430), RVAMessage(431), names, index)) return;
  // An index outside the list is ignored rather than read from codes.
  if (index < 0 || index >= static_cast<int>(codes.size())) return;
  // Every format except HTML goes into the innermost editor. HTML goes through InsertHtml with the
  // outer editor, as plain Paste does.
  TCustomRVEdit* inner = InnermostEditor(editor);
  switch (codes[static_cast<std::size_t>(index)]) {
  case 1: {
    // InsertRVFFromStream reads from a stream, so the clipboard bytes are wrapped in one.
    TStringStream stream(clipboard->GetBytes(rvf));
    inner->InsertRVFFromStream(stream);
    break;
  }
  case 2: {
    // RTF and HTML get the picture-import scope; the other formats do not.
    THtmlPictureImport pictures(this, editor);
    inner->InsertRTF(clipboard->GetBytes(rtf));
    break;
  }
  case 3:
    // Code 3 is the 8-bit text format read through AsText, code 4 the Unicode one read through
    // AsTextW.
    inner->InsertText(clipboard->AsText());
    break;
  case 4:
    inner->InsertTextW(clipboard->AsTextW());
    break;
  case 5:
    inner->PastePicture();
    break;
  case 6:
    inner->PasteMetafile();
    break;
  case 7: {
    THtmlPictureImport pictures(this, editor);
    InsertHtml(editor, nullptr);
    break;
  }
  default:
    break;
  }
}

RP_IMPLEMENT_CLASS(TrvActionSelectAll, TrvAction) {}
TrvActionSelectAll::TrvActionSelectAll(TComponent* owner) : TrvAction(owner) {
  SetMessageID(44);
}
// Focus moves only when the editor can take it. The repaint afterwards happens either way.
void TrvActionSelectAll::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  editor->SelectAll();
  if (editor->CanFocus()) editor->SetFocus();
  editor->Invalidate();
}

RP_IMPLEMENT_CLASS(TrvActionCharCase, TrvAction) {}
TrvActionCharCase::TrvActionCharCase(TComponent* owner) : TrvAction(owner) {
  SetMessageID(200);
}
// Enabled only with a selection in the innermost editor, where the case change works.
void TrvActionCharCase::RefreshEnabled(TObject* target) {
  TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
  SetEnabled(editor != nullptr && InnermostEditor(editor)->SelectionExists());
}
void TrvActionCharCase::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  TCustomRVEdit* inner = InnermostEditor(editor);
  bool hasLower = false, hasUpper = false;
  inner->GetSelectionCase(hasLower, hasUpper);
  // A selection with letters of neither case, such as digits only, is left alone. Otherwise mixed
  // text passes 0, all lower passes 1 and all upper passes 2 to ChangeCase.
  if (!hasLower && !hasUpper) return;
  // Repeated use cycles: mixed, lower, upper, capitalised words.
  inner->ChangeCase(!hasLower ? 2 : !hasUpper ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
// Text-style family

RP_IMPLEMENT_CLASS(TrvActionTextStyles, TrvAction) {}

TrvActionTextStyles::TrvActionTextStyles(TComponent* owner) : TrvAction(owner) {}

// The action runs with user data 0, which reaches StyleConversion for each converted style.
void TrvActionTextStyles::PerformOnTarget(TObject* target) {
  if (TCustomRVEdit* editor = GetControl(target)) ApplyToEditor(editor, 0);
}

// ApplyStyleConversionWith runs the editor's style conversion with StyleConversion as its handler,
// so each text style under the selection comes back through it.
void TrvActionTextStyles::ApplyToEditor(TCustomRVEdit* editor, int userData) {
  ApplyStyleConversionWith(
      editor, TRVStyleConversionEvent(this, &TrvActionTextStyles::StyleConversion), this, userData);
}

// The size is clamped in the caller's info before the search, so a style with a size the format
// cannot read is never found or added.
int TrvActionTextStyles::FindOrAddStyle(TRVStyle* style, TFontInfo& info, int preferStyleNo,
                                        int nextStyleNo, bool setNext) {
  info.Size = ClampFontSize(info.Size);
  return FindOrAddTextStyleFor(this, style, info, preferStyleNo, nextStyleNo, setNext);
}

// TextStyleToConvert also fills editor. When it returns nullptr, newStyleNo is left as it was and
// the item keeps its style.
void TrvActionTextStyles::StyleConversion(TObject* sender, int styleNo, int userData,
                                          bool appliedToText, int& newStyleNo) {
  TCustomRVEdit* editor = nullptr;
  TRVStyle* style = TextStyleToConvert(sender, styleNo, appliedToText, editor);
  if (style == nullptr) return;
  // A copy is converted so the shared style entry, which other text may use, stays unchanged. The
  // result is then matched or appended, with styleNo passed as the preferred number.
  TFontInfo copy = style->TextStyles(styleNo);
  ConvertFont(editor, copy, userData, styleNo);
  newStyleNo = FindOrAddStyle(style, copy, styleNo, -1, false);
}

// Toggles

RP_IMPLEMENT_CLASS(TrvActionFontToggle, TrvActionTextStyles) {}

TrvActionFontToggle::TrvActionFontToggle(TComponent* owner) : TrvActionTextStyles(owner) {}

// Any exception while reading the editor disables the action and leaves Checked as it was.
void TrvActionFontToggle::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    const bool enabled = editor != nullptr && editor->Style() != nullptr;
    SetEnabled(enabled);
    // Without an editor or a style table, the button is also shown unchecked.
    if (!enabled) {
      SetChecked(false);
      return;
    }
    TCustomRVEdit* inner = InnermostEditor(editor);
    TRVDocument& doc = inner->RVData();
    // With a partly selected table, every item of the innermost data is walked. The action is
    // checked only when each text item there has the value.
    if (doc.GetPartiallySelectedTable() != nullptr) {
      bool all = true;
      TCustomRVData& data = InnermostData(inner);
      // all is the shared state: ProcessItem clears it, and ContinueIteration ends the walk at the
      // first text item without the value.
      IterateItems(data, inner, 0, data.ItemCount() - 1, &all);
      SetChecked(all);
      return;
    }
    // Otherwise the current text style decides; a number outside the style table shows unchecked.
    const int styleNo = inner->CurTextStyleNo();
    SetChecked(styleNo >= 0 && styleNo < editor->Style()->TextStyleCount() &&
               StyleHasValue(editor->Style()->TextStyles(styleNo)));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionFontToggle::ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor,
                                      void* state) {
  // Negative style numbers are not text and are skipped, as are numbers past the table, so neither
  // clears the flag.
  const int styleNo = data.GetItemStyle(itemNo);
  if (styleNo < 0) return;
  TRVStyle* style = editor->Style();
  if (styleNo < style->TextStyleCount() && !StyleHasValue(style->TextStyles(styleNo)))
    *static_cast<bool*>(state) = false;
}

bool TrvActionFontToggle::ContinueIteration(void* state) {
  return *static_cast<bool*>(state);
}

RP_IMPLEMENT_CLASS(TrvActionFontStyle, TrvActionFontToggle) {}

TrvActionFontStyle::TrvActionFontStyle(TComponent* owner, TFontStyle fontStyle)
    : TrvActionFontToggle(owner), fontStyle_(fontStyle) {}

bool TrvActionFontStyle::StyleHasValue(const TFontInfo& info) const {
  return info.Style.Contains(fontStyle_);
}

// Every converted style goes the same way. With the button unchecked, a mix of bold and plain
// words all become bold, and one more use removes bold from all of them.
void TrvActionFontStyle::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  // The toggle follows what the last refresh showed.
  if (Checked())
    styleInfo.Style.Exclude(fontStyle_);
  else
    styleInfo.Style.Include(fontStyle_);
}

RP_IMPLEMENT_CLASS(TrvActionFontBold, TrvActionFontStyle) {}
TrvActionFontBold::TrvActionFontBold(TComponent* owner) : TrvActionFontStyle(owner, fsBold) {
  SetMessageID(164);
}
RP_IMPLEMENT_CLASS(TrvActionFontItalic, TrvActionFontStyle) {}
TrvActionFontItalic::TrvActionFontItalic(TComponent* owner) : TrvActionFontStyle(owner, fsItalic) {
  SetMessageID(166);
}
RP_IMPLEMENT_CLASS(TrvActionFontUnderline, TrvActionFontStyle) {}
TrvActionFontUnderline::TrvActionFontUnderline(TComponent* owner)
    : TrvActionFontStyle(owner, fsUnderline) {
  SetMessageID(168);
}
RP_IMPLEMENT_CLASS(TrvActionFontStrikeout, TrvActionFontStyle) {}
TrvActionFontStrikeout::TrvActionFontStrikeout(TComponent* owner)
    : TrvActionFontStyle(owner, fsStrikeOut) {
  SetMessageID(170);
}

RP_IMPLEMENT_CLASS(TrvActionFontStyleEx, TrvActionFontToggle) {}

TrvActionFontStyleEx::TrvActionFontStyleEx(TComponent* owner, TRVFontStyle styleEx)
    : TrvActionFontToggle(owner), styleEx_(styleEx) {}

bool TrvActionFontStyleEx::StyleHasValue(const TFontInfo& info) const {
  return info.StyleEx.Contains(styleEx_);
}

// Same rule as the font-style toggle, applied to the extended style set.
void TrvActionFontStyleEx::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  if (Checked())
    styleInfo.StyleEx.Exclude(styleEx_);
  else
    styleInfo.StyleEx.Include(styleEx_);
}

RP_IMPLEMENT_CLASS(TrvActionFontOverline, TrvActionFontStyleEx) {}
TrvActionFontOverline::TrvActionFontOverline(TComponent* owner)
    : TrvActionFontStyleEx(owner, rvfsOverline) {
  SetMessageID(182);
}
RP_IMPLEMENT_CLASS(TrvActionFontAllCaps, TrvActionFontStyleEx) {}
TrvActionFontAllCaps::TrvActionFontAllCaps(TComponent* owner)
    : TrvActionFontStyleEx(owner, rvfsAllCaps) {
  SetMessageID(180);
}

RP_IMPLEMENT_CLASS(TrvActionTextBiDi, TrvActionFontToggle) {}

TrvActionTextBiDi::TrvActionTextBiDi(TComponent* owner, TRVBiDiMode mode)
    : TrvActionFontToggle(owner), mode_(mode) {}

bool TrvActionTextBiDi::StyleHasValue(const TFontInfo& info) const {
  return info.BiDiMode == mode_;
}

// Not a toggle: the mode is set even when the button is checked, so a second use leaves the
// direction as it is.
void TrvActionTextBiDi::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  styleInfo.BiDiMode = mode_;
}

RP_IMPLEMENT_CLASS(TrvActionTextLTR, TrvActionTextBiDi) {}
TrvActionTextLTR::TrvActionTextLTR(TComponent* owner) : TrvActionTextBiDi(owner, rvbdLeftToRight) {
  SetMessageID(196);
}
RP_IMPLEMENT_CLASS(TrvActionTextRTL, TrvActionTextBiDi) {}
TrvActionTextRTL::TrvActionTextRTL(TComponent* owner) : TrvActionTextBiDi(owner, rvbdRightToLeft) {
  SetMessageID(198);
}

// Fonts

RP_IMPLEMENT_CLASS(TrvActionFonts, TrvActionTextStyles) {}

TrvActionFonts::TrvActionFonts(TComponent* owner)
    : TrvActionTextStyles(owner), font_(std::make_unique<TFont>()) {
  SetMessageID(162);
}

TrvActionFonts::~TrvActionFonts() = default;

// Without a text style table nothing is done. With UserInterface set, the dialog starts from the
// current style and cancelling leaves the document alone; without it, font_ is applied as it
// stands.
void TrvActionFonts::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr) return;
  if (UserInterface) {
    TFontDialog dialog(nullptr);
    const int styleNo = InnermostEditor(editor)->CurTextStyleNo();
    // An out-of-range style number leaves the dialog with its own default font.
    if (styleNo >= 0 && styleNo < editor->Style()->TextStyleCount()) {
      const TFontInfo& info = editor->Style()->TextStyles(styleNo);
      dialog.Font()->SetName(info.FontName);
      dialog.Font()->SetSize(info.Size);
      dialog.Font()->SetStyle(info.Style);
      dialog.Font()->SetColor(info.Color);
      dialog.Font()->SetCharset(static_cast<TFontCharset>(info.Charset));
    }
    dialog.SetMinFontSize(1);
    dialog.SetMaxFontSize(rv_limits::kMaxFontSize);
    if (!dialog.Execute()) return;
    // font_ keeps the choice so ConvertFont can read it for every style.
    font_->Assign(dialog.Font());
  }
  ApplyToEditor(editor, 0);
}

// Name, size, charset, style set and colour replace the old values. Each style keeps its extended
// styles, vertical shift, scale and spacing.
void TrvActionFonts::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  styleInfo.FontName = font_->Name();
  styleInfo.Size = ClampFontSize(font_->Size());
  styleInfo.Charset = font_->Charset();
  styleInfo.Style = font_->Style();
  styleInfo.Color = font_->Color();
}

// Extended font dialog

RP_IMPLEMENT_CLASS(TrvActionFontEx, TrvActionFonts) {}

// Both hooks stay empty until something assigns them. The actions check them before calling and do
// nothing when they are empty.
std::function<bool(TRVFontFormData& data)> RVAShowFontForm;
std::function<bool(const AnsiString&, const AnsiString&, const std::vector<AnsiString>&, int&)>
    RVAShowListForm;

TrvActionFontEx::TrvActionFontEx(TComponent* owner) : TrvActionFonts(owner) {
  Values.Font.CharScale = 100;
}

namespace {
// Walk state: LastStyleNo skips an item whose style equals the previous text item's, and First
// marks that no text style has been seen yet.
struct GatherState {
  TrvActionFontEx* Action;
  int LastStyleNo = -1;
  bool First = true;
};
} // namespace

// The first text style seeds Values.Font, and each later style clears the mask bit of every
// attribute where it differs. A bold run followed by a plain run clears bit 3, and while bit 3
// stays clear ConvertFont leaves each style's bold as it was.
void TrvActionFontEx::ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor,
                                  void* state) {
  auto& s = *static_cast<GatherState*>(state);
  const int styleNo = data.GetItemStyle(itemNo);
  // Only a repeat of the immediately preceding style is skipped. A style seen earlier and met
  // again is compared again, with the same result.
  if (styleNo < 0 || styleNo == s.LastStyleNo || styleNo >= editor->Style()->TextStyleCount())
    return;
  s.LastStyleNo = styleNo;
  const TFontInfo& f = editor->Style()->TextStyles(styleNo);
  TFontInfo& v = Values.Font;
  if (s.First) {
    s.First = false;
    v.FontName = f.FontName;
    v.Size = f.Size;
    v.Charset = f.Charset;
    v.Style = f.Style;
    v.StyleEx = f.StyleEx;
    v.VShift = f.VShift;
    v.Color = f.Color;
    v.CharScale = f.CharScale;
    v.CharSpacing = f.CharSpacing;
    return;
  }
  unsigned& m = Values.Mask;
  auto clearIf = [&](bool differs, int bit) {
    if (differs) m &= ~(1u << bit);
  };
  // Font names compare without regard to case, so "Arial" and "arial" keep bit 0.
  clearIf(!AnsiSameText(v.FontName, f.FontName), 0);
  clearIf(v.Size != f.Size, 1);
  clearIf(v.Charset != f.Charset, 2);
  clearIf(v.Style.Contains(fsBold) != f.Style.Contains(fsBold), 3);
  clearIf(v.Style.Contains(fsItalic) != f.Style.Contains(fsItalic), 4);
  clearIf(v.Style.Contains(fsUnderline) != f.Style.Contains(fsUnderline), 5);
  clearIf(v.Style.Contains(fsStrikeOut) != f.Style.Contains(fsStrikeOut), 6);
  clearIf(v.StyleEx.Contains(rvfsOverline) != f.StyleEx.Contains(rvfsOverline), 7);
  clearIf(v.StyleEx.Contains(rvfsAllCaps) != f.StyleEx.Contains(rvfsAllCaps), 8);
  clearIf(v.VShift != f.VShift, 9);
  clearIf(v.Color != f.Color, 10);
  clearIf(v.CharScale != f.CharScale, 11);
  clearIf(v.CharSpacing != f.CharSpacing, 12);
}

// Once every bit is cleared no later item can change the result, so the walk stops.
bool TrvActionFontEx::ContinueIteration(void*) {
  return Values.Mask != 0;
}

void TrvActionFontEx::GatherValues(TCustomRVEdit* editor) {
  // The mask must start full before the walk, because ProcessItem only clears bits.
  Values.Mask = kFontMaskAll;
  TCustomRVEdit* inner = InnermostEditor(editor);
  int first, last;
  GetSelectedItemRange(inner, first, last);
  GatherState state{this};
  IterateItems(InnermostData(inner), inner, first, last, &state);
  // state.First still set means the range held no text item.
  if (state.First) {
    // Nothing but non-text items: the current style stands for the selection.
    const int styleNo = inner->CurTextStyleNo();
    if (styleNo >= 0 && styleNo < editor->Style()->TextStyleCount()) {
      // The whole current style is copied, and the mask stays full.
      Values.Font = editor->Style()->TextStyles(styleNo);
    }
  }
}

void TrvActionFontEx::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr) return;
  if (UserInterface) {
    // Without an installed font form nothing happens; there is no fallback to the plain font
    // dialog.
    if (!RVAShowFontForm) return;
    GatherValues(editor);
    AnsiString preview = InnermostEditor(editor)->GetSelText();
    // The preview is cut at the first line break, so "Hello\r\nWorld" gives "Hello".
    if (auto cr = preview.find_first_of("\r\n"); cr != AnsiString::npos) preview.resize(cr);
    Values.PreviewText = preview;
    Values.ColorDialog = RVAColorDialog();
    // Cancelling the form leaves the document unchanged. Without UserInterface, Values is applied
    // as it stands, mask included.
    if (!RVAShowFontForm(Values)) return;
  }
  ApplyToEditor(editor, 0);
}

// Only attributes whose bit is set are written. A cleared bit leaves each style's own value, so
// attributes that were mixed in the selection stay mixed.
void TrvActionFontEx::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  const unsigned m = Values.Mask;
  const TFontInfo& v = Values.Font;
  auto has = [m](int bit) { return (m & (1u << bit)) != 0; };
  auto copyStyle = [&](int bit, TFontStyle fs) {
    if (!has(bit)) return;
    if (v.Style.Contains(fs))
      styleInfo.Style.Include(fs);
    else
      styleInfo.Style.Exclude(fs);
  };
  auto copyStyleEx = [&](int bit, TRVFontStyle fs) {
    if (!has(bit)) return;
    if (v.StyleEx.Contains(fs))
      styleInfo.StyleEx.Include(fs);
    else
      styleInfo.StyleEx.Exclude(fs);
  };
  if (has(0)) styleInfo.FontName = v.FontName;
  if (has(1)) styleInfo.Size = ClampFontSize(v.Size);
  if (has(2)) styleInfo.Charset = v.Charset;
  copyStyle(3, fsBold);
  copyStyle(4, fsItalic);
  copyStyle(5, fsUnderline);
  copyStyle(6, fsStrikeOut);
  copyStyleEx(7, rvfsOverline);
  copyStyleEx(8, rvfsAllCaps);
  if (has(9)) styleInfo.VShift = v.VShift;
  if (has(10)) styleInfo.Color = v.Color;
  if (has(11)) styleInfo.CharScale = v.CharScale;
  if (has(12)) styleInfo.CharSpacing = v.CharSpacing;
}

// Size steps

RP_IMPLEMENT_CLASS(TrvActionFontShrinkGrow, TrvActionTextStyles) {}
TrvActionFontShrinkGrow::TrvActionFontShrinkGrow(TComponent* owner) : TrvActionTextStyles(owner) {}

RP_IMPLEMENT_CLASS(TrvActionFontGrow, TrvActionFontShrinkGrow) {}
TrvActionFontGrow::TrvActionFontGrow(TComponent* owner) : TrvActionFontShrinkGrow(owner) {
  SetMessageID(172);
}
void TrvActionFontGrow::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  // Percent and MaxSize are the action's own settings; GrowFontSize does the rounding and
  // limiting.
  styleInfo.Size = GrowFontSize(styleInfo.Size, Percent, MaxSize);
}

RP_IMPLEMENT_CLASS(TrvActionFontShrink, TrvActionFontShrinkGrow) {}
TrvActionFontShrink::TrvActionFontShrink(TComponent* owner) : TrvActionFontShrinkGrow(owner) {
  SetMessageID(174);
}
void TrvActionFontShrink::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  styleInfo.Size = ShrinkFontSize(styleInfo.Size, Percent, MinSize);
}

RP_IMPLEMENT_CLASS(TrvActionFontGrowOnePoint, TrvActionTextStyles) {}
TrvActionFontGrowOnePoint::TrvActionFontGrowOnePoint(TComponent* owner)
    : TrvActionTextStyles(owner) {
  SetMessageID(176);
}
void TrvActionFontGrowOnePoint::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  // The one-point steps ignore Percent and move by a single unit within MaxSize or MinSize.
  styleInfo.Size = GrowFontSizeOnePoint(styleInfo.Size, MaxSize);
}

RP_IMPLEMENT_CLASS(TrvActionFontShrinkOnePoint, TrvActionTextStyles) {}
TrvActionFontShrinkOnePoint::TrvActionFontShrinkOnePoint(TComponent* owner)
    : TrvActionTextStyles(owner) {
  SetMessageID(178);
}
void TrvActionFontShrinkOnePoint::ConvertFont(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  styleInfo.Size = ShrinkFontSizeOnePoint(styleInfo.Size, MinSize);
}
