// The colour actions: text colour, text background, paragraph background (with padding) and
// document background, each chosen without a dialog, with the colour dialog or with the
// drop-down picker; and the fill-colour dialog that hands its text and paragraph work to them.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVColorActions.h"
#include "lettereditor/actions/URVTableActions.h"

#include "platform/richtext/RVTable.h"
#include "platform/rvpack/RVColorForm.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/PlatformServices.h"

#include <algorithm>

// Empty, or returning false, means no fill colour is applied; the callback edits the form data in
// place.
std::function<bool(TRVFillColorFormData& data)> RVAShowFillColorForm;

AnsiString GetColorName(TColor color) {
  return RVColorName(color);
}

// ---------------------------------------------------------------------------------------------
// The base: the stored colour and the three ways to choose it

RP_IMPLEMENT_CLASS(TrvActionCustomColor, TrvAction) {}

TrvActionCustomColor::TrvActionCustomColor(TComponent* owner) : TrvAction(owner) {}

// Detaching the picker's callback first keeps a picker that is still open from calling
// PickerClosed on this destroyed action.
TrvActionCustomColor::~TrvActionCustomColor() {
  if (picker_ != nullptr) {
    picker_->OnColorPicked = {};
    picker_ = nullptr;
  }
  pickerEditor_ = nullptr;
  SetCallerControl(nullptr);
}

void TrvActionCustomColor::SetCallerControl(TControl* value) {
  if (callerControl_ == value) return;
  callerControl_ = value;
  // The free notification lets Notification drop the pointer when that control is destroyed.
  if (value != nullptr) value->FreeNotification(this);
}

void TrvActionCustomColor::SetColor(TColor value) {
  color_ = value;
  // With colour names in hints, the hint text depends on the current colour, so it is rebuilt
  // here.
  if (RVAControlPanelValues().AddColorNameToHints) Localize();
}

void TrvActionCustomColor::Localize() {
  // MessageID is the caption's message and MessageID + 1 the hint's; 0 means none is set.
  if (MessageID() == 0) return;
  SetCaption(RVAMessage(MessageID()));
  AnsiString hint = RVAMessage(MessageID() + 1);
  // The name is added only for rvacNone, where the action applies its stored colour without
  // asking.
  if (RVAControlPanelValues().AddColorNameToHints && UserInterface == rvacNone) {
    // Splits the hint at its first '|'; e.g. "Colour|Sets the colour" becomes "Colour (name)|Sets
    // the colour", and a hint without '|' keeps its whole text as the short part and gets an empty
    // long part.
    const std::size_t bar = hint.find('|');
    const AnsiString shortPart = hint.substr(0, bar);
    const AnsiString longPart = bar == AnsiString::npos ? AnsiString() : hint.substr(bar + 1);
    hint = shortPart + " (" + GetColorName(color_) + ")|" + longPart;
  }
  SetHint(hint);
}

void TrvActionCustomColor::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == callerControl_) callerControl_ = nullptr;
  if (component == pickerEditor_) pickerEditor_ = nullptr;
  if (component == picker_) picker_ = nullptr;
}

void TrvActionCustomColor::PerformOnTarget(TObject* target) {
  // A second run while the drop-down picker is open closes it instead of opening another.
  if (picker_ != nullptr) {
    picker_->Close();
    return;
  }
  TCustomRVEdit* editor = GetControl(target);
  switch (UserInterface) {
  case rvacNone:
    ApplyColor(editor, 0);
    return;
  case rvacColorDialog: {
    std::unique_ptr<TColorDialog> own;
    // The shared colour dialog is used when one exists; otherwise a temporary dialog is owned by
    // own and freed on return.
    TColorDialog* dialog = RVAColorDialog();
    if (dialog == nullptr) {
      own = std::make_unique<TColorDialog>(nullptr);
      dialog = own.get();
    }
    const TColor current = GetCurrentColor(editor);
    // clNone cannot be shown by the dialog, so a fixed colour is preselected instead.
    dialog->SetColor(current == clNone ? static_cast<TColor>(0x0000FFFF) : current);
    OnShowColorPicker(this);
    // The guard fires OnHideColorPicker on every exit, including an exception from Execute or
    // ApplyColor.
    TScopeGuard hide([this] { OnHideColorPicker(this); });
    if (dialog->Execute()) {
      SetColor(dialog->Color());
      ApplyColor(editor, 0);
    }
    return;
  }
  case rvacAdvanced: {
    // The editor is remembered because the picker is modeless: the result arrives later in
    // PickerClosed.
    pickerEditor_ = editor;
    if (editor != nullptr) editor->FreeNotification(this);
    const TColor current = GetCurrentColor(editor);
    picker_ = new TfrmColor(editor != nullptr ? editor->Owner() : nullptr);
    picker_->FreeNotification(this);
    // The picker's parent is the editor's owner; without an editor it is created with no owner.
    picker_->Init(defaultColor_, RVAColorDialog(), clNone, current);
    picker_->OnColorPicked = TEvent<void(TObject*, bool, TColor)>(
        this, [this](TObject*, bool chosen, TColor color) { PickerClosed(chosen, color); });
    OnShowColorPicker(this);
    TRect at{0, 0, 0, 0};
    // The picker pops up at the caller control's screen bounds; without one it gets an empty
    // rectangle.
    if (callerControl_ != nullptr) {
      const TPoint topLeft = callerControl_->ClientToScreen(TPoint{0, 0});
      at = Bounds(topLeft.X, topLeft.Y, callerControl_->Width(), callerControl_->Height());
    }
    picker_->Popup(at);
    return;
  }
  }
}

void TrvActionCustomColor::PickerClosed(bool chosen, TColor color) {
  // The picker is modeless: the editor it was opened for may have gone meanwhile. The colour is
  // kept and the event fires, but nothing is applied then.
  TCustomRVEdit* editor = pickerEditor_;
  // The picker reports once and frees itself; its event is running now, so it stays assigned.
  picker_ = nullptr;
  if (chosen) {
    SetColor(color);
    if (editor != nullptr) ApplyColor(editor, 0);
  }
  OnHideColorPicker(this);
  pickerEditor_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Text colours: the text-style conversion with a changed colour

RP_IMPLEMENT_CLASS(TrvActionFontCustomColor, TrvActionCustomColor) {}

TrvActionFontCustomColor::TrvActionFontCustomColor(TComponent* owner)
    : TrvActionCustomColor(owner) {}

void TrvActionFontCustomColor::ApplyColor(TCustomRVEdit* editor, int userData) {
  // Every text style in the editor's selection is passed through StyleConversion with this
  // action's colour.
  ApplyStyleConversionWith(
      editor, TRVStyleConversionEvent(this, &TrvActionFontCustomColor::StyleConversion), this,
      userData);
}

void TrvActionFontCustomColor::StyleConversion(TObject* sender, int styleNo, int userData,
                                               bool appliedToText, int& newStyleNo) {
  TCustomRVEdit* editor = nullptr;
  // A null style means this style is not to be converted; newStyleNo is then left as the caller
  // gave it.
  TRVStyle* style = TextStyleToConvert(sender, styleNo, appliedToText, editor);
  if (style == nullptr) return;
  // A copy is changed, and FindOrAddTextStyleFor returns the index of an equal existing style or
  // of a newly added one.
  TFontInfo copy = style->TextStyles(styleNo);
  SetStyleColor(editor, copy, userData, styleNo);
  newStyleNo = FindOrAddTextStyleFor(this, style, copy, styleNo);
}

RP_IMPLEMENT_CLASS(TrvActionFontColor, TrvActionFontCustomColor) {}

TrvActionFontColor::TrvActionFontColor(TComponent* owner) : TrvActionFontCustomColor(owner) {
  SetMessageID(184);
  defaultColor_ = clWindowText;
  SetColor(clWindowText);
}

TColor TrvActionFontColor::GetCurrentColor(TCustomRVEdit* editor) {
  // clNone for no editor, no style sheet or a current style index outside the list.
  if (editor == nullptr || editor->Style() == nullptr) return clNone;
  const int styleNo = editor->CurTextStyleNo();
  if (styleNo < 0 || styleNo >= editor->Style()->TextStyleCount()) return clNone;
  return editor->Style()->TextStyles(styleNo).Color;
}

void TrvActionFontColor::SetStyleColor(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  styleInfo.Color = Color();
}

RP_IMPLEMENT_CLASS(TrvActionFontBackColor, TrvActionFontCustomColor) {}

TrvActionFontBackColor::TrvActionFontBackColor(TComponent* owner)
    : TrvActionFontCustomColor(owner) {
  SetMessageID(186);
}

TColor TrvActionFontBackColor::GetCurrentColor(TCustomRVEdit* editor) {
  if (editor == nullptr || editor->Style() == nullptr) return clNone;
  const int styleNo = editor->CurTextStyleNo();
  if (styleNo < 0 || styleNo >= editor->Style()->TextStyleCount()) return clNone;
  return editor->Style()->TextStyles(styleNo).BackColor;
}

void TrvActionFontBackColor::SetStyleColor(TCustomRVEdit*, TFontInfo& styleInfo, int, int) {
  // A link whose hover background was its background keeps looking the same under the mouse.
  if (styleInfo.Jump && styleInfo.BackColor == styleInfo.HoverBackColor)
    styleInfo.HoverBackColor = Color();
  styleInfo.BackColor = Color();
}

// ---------------------------------------------------------------------------------------------
// Paragraph colours: the paragraph-style conversion with a changed background

RP_IMPLEMENT_CLASS(TrvActionParaCustomColor, TrvActionCustomColor) {}

TrvActionParaCustomColor::TrvActionParaCustomColor(TComponent* owner)
    : TrvActionCustomColor(owner) {}

void TrvActionParaCustomColor::ApplyColor(TCustomRVEdit* editor, int userData) {
  // Every paragraph style in the editor's selection is passed through StyleConversion with this
  // action's colour.
  ApplyParaStyleConversionWith(
      editor, TRVParaStyleConversionEvent(this, &TrvActionParaCustomColor::StyleConversion), this,
      userData);
}

void TrvActionParaCustomColor::StyleConversion(TObject* sender, int styleNo, int userData,
                                               int& newStyleNo) {
  TCustomRVEdit* editor = nullptr;
  TRVStyle* style = ParaStyleToConvert(sender, styleNo, editor);
  if (style == nullptr) return;
  // A copy is changed and mapped to an equal existing paragraph style or a new one; a null style
  // leaves newStyleNo as it was.
  TParaInfo copy = style->ParaStyles(styleNo);
  SetStyleColor(editor, copy, userData, styleNo);
  newStyleNo = FindOrAddParaStyleFor(this, style, styleNo, copy, false);
}

RP_IMPLEMENT_CLASS(TrvActionParaColor, TrvActionParaCustomColor) {}

TrvActionParaColor::TrvActionParaColor(TComponent* owner) : TrvActionParaCustomColor(owner) {
  SetMessageID(100);
}

TColor TrvActionParaColor::GetCurrentColor(TCustomRVEdit* editor) {
  if (editor == nullptr || editor->Style() == nullptr) return clNone;
  const int paraNo = editor->CurParaStyleNo();
  // clNone when there is no editor, style sheet or valid current paragraph style.
  if (paraNo < 0 || paraNo >= editor->Style()->ParaStyleCount()) return clNone;
  return editor->Style()->ParaStyles(paraNo).Background.Color;
}

void TrvActionParaColor::SetStyleColor(TCustomRVEdit*, TParaInfo& styleInfo, int, int) {
  styleInfo.Background.Color = Color();
}

RP_IMPLEMENT_CLASS(TrvActionParaColorAndPadding, TrvActionParaColor) {}

TrvActionParaColorAndPadding::TrvActionParaColorAndPadding(TComponent* owner)
    : TrvActionParaColor(owner) {}

void TrvActionParaColorAndPadding::SetStyleColor(TCustomRVEdit* editor, TParaInfo& styleInfo,
                                                 int userData, int styleNo) {
  TrvActionParaColor::SetStyleColor(editor, styleInfo, userData, styleNo);
  TRect& offsets = styleInfo.Background.BorderOffsets;
  if (PaddingSides.Left) {
    offsets.Left = Padding.Left;
    // The indent is raised to at least the padding so the background's offset has room; e.g.
    // padding 10 with indent 4 gives indent 10, while indent 20 stays 20.
    styleInfo.LeftIndent = std::max(styleInfo.LeftIndent, Padding.Left);
  }
  if (PaddingSides.Top) {
    offsets.Top = Padding.Top;
    styleInfo.SpaceBefore = std::max(styleInfo.SpaceBefore, Padding.Top);
  }
  if (PaddingSides.Right) {
    offsets.Right = Padding.Right;
    styleInfo.RightIndent = std::max(styleInfo.RightIndent, Padding.Right);
  }
  if (PaddingSides.Bottom) {
    offsets.Bottom = Padding.Bottom;
    styleInfo.SpaceAfter = std::max(styleInfo.SpaceAfter, Padding.Bottom);
  }
}

// ---------------------------------------------------------------------------------------------
// Document background

RP_IMPLEMENT_CLASS(TrvActionColor, TrvActionCustomColor) {}

TrvActionColor::TrvActionColor(TComponent* owner) : TrvActionCustomColor(owner) {
  SetMessageID(72);
  defaultColor_ = clWindow;
  SetColor(clWindow);
}

void TrvActionColor::ApplyColor(TCustomRVEdit* editor, int) {
  if (editor == nullptr) return;
  editor->RVData().SetColor(Color());
  // The document is marked modified only when rvfoSaveBack is among its options.
  if (editor->RVFOptions().Contains(rvfoSaveBack)) editor->SetModified(true);
  editor->Invalidate();
}

TColor TrvActionColor::GetCurrentColor(TCustomRVEdit* editor) {
  if (editor == nullptr) return clNone;
  const TColor color = editor->RVData().Color();
  // clNone for the document's own colour falls back to the style sheet's colour.
  if (color == clNone && editor->Style() != nullptr) return editor->Style()->Color();
  return color;
}

// ---------------------------------------------------------------------------------------------
// Fill colour

RP_IMPLEMENT_CLASS(TrvActionFillColor, TrvAction) {}

TrvActionFillColor::TrvActionFillColor(TComponent* owner) : TrvAction(owner) {
  SetMessageID(74);
}

void TrvActionFillColor::ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor,
                                     void*) {
  TRVStyle* style = editor != nullptr ? editor->Style() : nullptr;
  if (style == nullptr) return;
  Gathered& g = gathered_;
  const int styleNo = data.GetItemStyle(itemNo);
  // Items whose style number is outside the text styles, negative ones included, add nothing to
  // the text colour.
  if (styleNo >= 0 && styleNo < style->TextStyleCount()) {
    const TColor back = style->TextStyles(styleNo).BackColor;
    if (!g.TextFound) {
      g.TextFound = true;
      g.TextColor = back;
    } else if (back != g.TextColor) {
      g.TextMixed = true;
    }
  }
  const int paraNo = data.GetItemPara(itemNo);
  if (paraNo < 0 || paraNo >= style->ParaStyleCount()) return;
  const TRVBackgroundRect& background = style->ParaStyles(paraNo).Background;
  if (!g.ParaFound) {
    g.ParaFound = true;
    g.ParaColor = background.Color;
    // The first paragraph sets the reference colour and offsets; PaddingSides is reset to its
    // default here.
    g.Padding = background.BorderOffsets;
    g.PaddingSides = TRVBooleanRect{};
    return;
  }
  if (background.Color != g.ParaColor) g.ParaMixed = true;
  // A side the paragraphs disagree on stays undetermined, so that applying keeps each one's own.
  const TRect& o = background.BorderOffsets;
  if (o.Left != g.Padding.Left) g.PaddingSides.Left = false;
  if (o.Top != g.Padding.Top) g.PaddingSides.Top = false;
  if (o.Right != g.Padding.Right) g.PaddingSides.Right = false;
  if (o.Bottom != g.Padding.Bottom) g.PaddingSides.Bottom = false;
}

void TrvActionFillColor::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  // Results from a previous run are discarded before gathering again.
  gathered_ = Gathered{};
  int first = 0, last = -1;
  GetSelectedItemRange(editor, first, last);
  TCustomRVData& data = InnermostData(editor);
  // An empty or invalid selection range gathers nothing, leaving every Found flag false.
  if (first >= 0 && last >= first) IterateItems(data, editor, first, last, nullptr);

  TRVFillColorFormData form;
  form.ColorDialog = RVAColorDialog();
  int textIndex = -1, paraIndex = -1;
  if (AllowApplyingTo.Contains(rvafcaText)) {
    // Entries are added in the order text, paragraph, cells, table; the second value is the kind
    // the switch below applies: 1 table, 2 cells, 3 paragraph, 4 text.
    textIndex = static_cast<int>(form.Entries.size());
    form.Entries.emplace_back(RVAMessage(303), 4);
  }
  if (AllowApplyingTo.Contains(rvafcaParagraph)) {
    paraIndex = static_cast<int>(form.Entries.size());
    form.Entries.emplace_back(RVAMessage(304), 3);
  }
  // Inside a table: its selected cells and the table itself.
  TRVTableItemInfo* table = nullptr;
  int tableItemNo = -1;
  bool preselected = false;
  if (GetTableAtCaret(editor, table, tableItemNo)) {
    int row = -1, col = -1;
    const bool editing = table->GetEditedCell(row, col) != nullptr;
    if (table->HasSelectedCells() && AllowApplyingTo.Contains(rvafcaCell)) {
      form.Entries.emplace_back(RVAMessage(306), 2);
      // Cells are preselected only when no cell is being edited, with their common colour when
      // GetSelectedCellsColor finds one.
      if (!editing) {
        form.Selected = static_cast<int>(form.Entries.size()) - 1;
        preselected = true;
        TColor common = clNone;
        if (GetSelectedCellsColor(table, common)) {
          form.ColorChosen = true;
          form.Color = common;
        }
      }
    }
    if (AllowApplyingTo.Contains(rvafcaTable)) {
      form.Entries.emplace_back(RVAMessage(305), 1);
      // The table is preselected only without selected cells, so at most one of the two table
      // entries is preselected.
      if (!table->HasSelectedCells()) {
        form.Selected = static_cast<int>(form.Entries.size()) - 1;
        preselected = true;
        form.ColorChosen = true;
        form.Color = table->Color();
      }
    }
  }
  // Else the selection's text, or the paragraph.
  if (!preselected) {
    // With no table preselection, a selection picks the text entry and otherwise the paragraph
    // entry; a colour is filled in only when all gathered items agree.
    if (editor->SelectionExists() && textIndex >= 0) {
      form.Selected = textIndex;
      if (gathered_.TextFound && !gathered_.TextMixed) {
        form.ColorChosen = true;
        form.Color = gathered_.TextColor;
      }
    } else if (paraIndex >= 0) {
      form.Selected = paraIndex;
      if (gathered_.ParaFound && !gathered_.ParaMixed) {
        form.ColorChosen = true;
        form.Color = gathered_.ParaColor;
      }
    }
  }
  form.Padding = gathered_.Padding;
  form.PaddingSides = gathered_.PaddingSides;
  // No allowed target leaves nothing to offer, so only a beep is given.
  if (form.Entries.empty()) {
    MessageBeep(MB_OK);
    return;
  }
  if (!RVAShowFillColorForm || !RVAShowFillColorForm(form)) return;
  // Nothing is applied without a chosen colour or with a selection outside the entries.
  if (!form.ColorChosen || form.Selected < 0 ||
      form.Selected >= static_cast<int>(form.Entries.size()))
    return;
  switch (form.Entries[static_cast<std::size_t>(form.Selected)].second) {
  case 1:
    // Table colour changes are skipped in a read-only editor and are wrapped in BeginItemModify
    // and EndItemModify.
    if (table != nullptr && !editor->ReadOnly()) {
      int data = 0;
      editor->BeginItemModify(tableItemNo, data);
      table->SetColor(form.Color);
      editor->EndItemModify(tableItemNo, data);
    }
    break;
  case 2:
    SetSelectedCellsColor(editor, table, form.Color);
    break;
  case 3: {
    // A temporary action with rvacNone applies the colour directly; with the form's padding sides,
    // sides the paragraphs disagreed on stay as they are.
    TrvActionParaColorAndPadding action(nullptr);
    action.SetControl(editor);
    action.UserInterface = rvacNone;
    action.SetColor(form.Color);
    action.Padding = form.Padding;
    action.PaddingSides = form.PaddingSides;
    action.PerformOnTarget(editor);
    break;
  }
  case 4: {
    // A temporary text-background action with rvacNone applies the colour to the selection without
    // opening any picker.
    TrvActionFontBackColor action(nullptr);
    action.SetControl(editor);
    action.UserInterface = rvacNone;
    action.SetColor(form.Color);
    action.PerformOnTarget(editor);
    break;
  }
  default:
    break;
  }
}

// ---------------------------------------------------------------------------------------------
// The icons of the search and colour actions, in the order CreateSearchAndColorActions uses

namespace {

using Icon = std::array<const char*, 16>;
const Icon kIcons[] = {
    // find
    {"................", "................", "...kkkk.........", "..k....k........",
     ".k..ww..k.......", ".k.w....k.......", ".k......k.......", ".k......k.......",
     "..k....k........", "...kkkkkk.......", ".......kkk......", "........kkk.....",
     ".........kkk....", "..........kk....", "................", "................"},
    // find next
    {"................", "................", "...kkkk.........", "..k....k........",
     ".k..ww..k.......", ".k.w....k.......", ".k......k.......", ".k......k.......",
     "..k....k....b...", "...kkkkkk...bb..", ".......kkk.bbbb.", "........kkk.bb..",
     ".........kkkb...", "..........kk....", "................", "................"},
    // replace
    {"................", "..kk............", ".k..k...........", ".k..k...........",
     ".kkkk...........", ".k..k....b......", ".k..k....bb.....", "......bbbbbb....",
     ".........bb.....", ".........b..kkk.", "............k...", "............k...",
     "............k...", "............kkk.", "................", "................"},
    // text colour
    {"................", "......kk........", ".....kkkk.......", ".....k..k.......",
     "....kk..kk......", "....k....k......", "...kkkkkkkk.....", "...k......k.....",
     "..kk......kk....", "..k........k....", "................", "................",
     "..rrrrrrrrrrrr..", "..rrrrrrrrrrrr..", "..rrrrrrrrrrrr..", "................"},
    // text background
    {"................", "yyyyyyyyyyyyyyyy", "yyyyyykkyyyyyyyy", "yyyyykkkkyyyyyyy",
     "yyyyykyykyyyyyyy", "yyyykkyykkyyyyyy", "yyyykyyyykyyyyyy", "yyykkkkkkkkyyyyy",
     "yyykyyyyyykyyyyy", "yykkyyyyyykkyyyy", "yykyyyyyyyykyyyy", "yyyyyyyyyyyyyyyy",
     "................", "................", "................", "................"},
    // paragraph background
    {"................", "bbbbbbbbbbbbbbbb", "bkkkkkkkkkkkkkkb", "bbbbbbbbbbbbbbbb",
     "bkkkkkkkkkkkbbbb", "bbbbbbbbbbbbbbbb", "bkkkkkkkkkkkkkkb", "bbbbbbbbbbbbbbbb",
     "bkkkkkkkbbbbbbbb", "bbbbbbbbbbbbbbbb", "................", "................",
     "................", "................", "................", "................"},
    // document background
    {"..kkkkkkkkkk....", "..kyyyyyyyykk...", "..kyyyyyyyykwk..", "..kyyyyyyyykkkk.",
     "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.",
     "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.",
     "..kyyyyyyyyyyyk.", "..kyyyyyyyyyyyk.", "..kkkkkkkkkkkkk.", "................"},
    // fill colour
    {"................", ".....k..........", "....k.k.........", "...k...k........",
     "..k..w..k.......", ".k..www..k......", "k..wwwww..k.....", ".k..www..kbb....",
     "..k..w..k.bbb...", "...k...k..bbb...", "....k.k....b....", ".....k..........",
     "................", "rrrrrrrrrrrrrrrr", "rrrrrrrrrrrrrrrr", "................"},
};

// Letters not listed map to clFuchsia, which DrawIcon also leaves unchanged in the disabled
// version.
TColor IconColour(char pixel) {
  switch (pixel) {
  case 'k':
    return clBlack;
  case 'w':
    return clWhite;
  case 'b':
    return static_cast<TColor>(0xC04000);
  case 'r':
    return static_cast<TColor>(0x0000C0);
  case 'y':
    return static_cast<TColor>(0x00D0F0);
  default:
    return clFuchsia;
  }
}

void DrawIcon(const Icon& rows, TBitmap& bitmap, bool disabled) {
  bitmap.SetSize(16, 16);
  TCanvas* canvas = bitmap.Canvas();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      TColor colour = IconColour(rows[static_cast<std::size_t>(y)][x]);
      if (disabled && colour != clFuchsia) {
        // The low byte is red; the weighted brightness decides grey or white, e.g. 0x0000C0 gives
        // 192 * 30 / 100 = 57, under 160, so grey, while white gives 255 and stays white.
        const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        colour = (r * 30 + g * 59 + b * 11) / 100 < 160 ? static_cast<TColor>(0x808080) : clWhite;
      }
      canvas->SetPixel(x, y, colour);
    }
}

} // namespace

int AddSearchAndColorImages(TrvActionsResource* module) {
  // The count comes from kIcons, so an icon added to the table is drawn here without further
  // changes; each index draws once in colour and once greyed.
  return AddDeferredIcons(module->ImageList1, module->DisabledImageList1,
                          static_cast<int>(std::size(kIcons)),
                          [](int i, TBitmap& bitmap, bool greyed) {
                            DrawIcon(kIcons[static_cast<std::size_t>(i)], bitmap, greyed);
                          });
}
