// The paragraph and list actions: alignment, direction, indents, wrapping, line spacing, the
// paragraph dialog, the list gallery and the bullets and numbering buttons.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVParaActions.h"

#include "platform/richtext/RVLists.h"
#include "platform/richtext/RVParaBorders.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/ImgList.h"

#include <algorithm>

// Both hooks are empty until InstallPackForms assigns them. Until then TrvActionParaList returns
// at once, and TrvActionParagraph returns whenever it would need the dialog.
std::function<bool(TRVParaFormData& data)> RVAShowParaForm;
std::function<bool(TRVListGalleryData& data)> RVAShowListGallery;

namespace {

// Level lists are equal only when they match element by element, count included.
bool SameLevels(const std::vector<TRVListLevel>& a, const std::vector<TRVListLevel>& b) {
  return a == b;
}

// A level counts as numbered when its type is none of the four bullet and picture kinds; one such
// level is enough here.
bool HasNumberedLevel(const TRVListInfo& list) {
  return std::any_of(list.Levels.begin(), list.Levels.end(), [](const TRVListLevel& l) {
    return l.ListType != rvlstBullet && l.ListType != rvlstPicture &&
           l.ListType != rvlstImageList && l.ListType != rvlstUnicodeBullet;
  });
}

// This is stricter than HasNumberedLevel: every level must be numbered, and a list with no levels
// does not count.
bool AllNumbered(const TRVListInfo& list) {
  return !list.Levels.empty() &&
         std::all_of(list.Levels.begin(), list.Levels.end(), [](const TRVListLevel& l) {
           return l.ListType != rvlstBullet && l.ListType != rvlstPicture &&
                  l.ListType != rvlstImageList && l.ListType != rvlstUnicodeBullet;
         });
}

// The first list style of the sheet with these levels that no paragraph uses, or -1.
int UnusedListWithLevels(TCustomRVEdit* editor, const std::vector<TRVListLevel>& levels) {
  // Levels are compared exactly, so callers pass levels already in the form WithinLimits gives the
  // sheet.
  const TRVStyle& style = *editor->Style();
  for (int listNo : UnusedListStyles(editor->RVData()))
    if (SameLevels(style.ListStyles(listNo).Levels, levels)) return listNo;
  return -1;
}

// The selection of the innermost container widened to whole paragraphs (the caret's paragraph
// without a selection).
void SelectedParagraphItems(TCustomRVEdit* inner, TCustomRVData& data, int& first, int& last) {
  int startNo = -1, endNo = -1;
  GetSelectedItemRange(inner, startNo, endNo);
  // With no selected range or an empty container, both ends become -1, which callers read as
  // nothing to act on.
  if (startNo < 0 || data.ItemCount() == 0) {
    first = last = -1;
    return;
  }
  // Clamping keeps the range inside the container and keeps endNo from coming before startNo. For
  // example, 3..1 in 10 items becomes 3..3 before both ends widen to paragraph bounds.
  startNo = std::clamp(startNo, 0, data.ItemCount() - 1);
  endNo = std::clamp(endNo, startNo, data.ItemCount() - 1);
  first = data.GetFirstParaItem(startNo);
  last = data.GetLastParaItem(endNo);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Paragraph styles

RP_IMPLEMENT_CLASS(TrvActionParaStyles, TrvAction) {}

TrvActionParaStyles::TrvActionParaStyles(TComponent* owner) : TrvAction(owner) {
  SetMessageID(84);
}

void TrvActionParaStyles::PerformOnTarget(TObject* target) {
  // Applies with userData 0; the ConvertPara overrides in this file ignore it.
  if (TCustomRVEdit* editor = GetControl(target)) ApplyToEditor(editor, 0);
}

void TrvActionParaStyles::ApplyToEditor(TCustomRVEdit* editor, int userData) {
  // The conversion event is bound to StyleConversion, which maps each old paragraph style number
  // to a new one.
  ApplyParaStyleConversionWith(
      editor, TRVParaStyleConversionEvent(this, &TrvActionParaStyles::StyleConversion), this,
      userData);
}

void TrvActionParaStyles::StyleConversion(TObject* sender, int paraNo, int userData,
                                          int& newParaNo) {
  TCustomRVEdit* editor = nullptr;
  // ParaStyleToConvert also supplies the editor; a null style leaves newParaNo as the caller set
  // it.
  TRVStyle* style = ParaStyleToConvert(sender, paraNo, editor);
  if (style == nullptr) return;
  // The sheet's entry is copied and only the copy is changed, so the stored style stays intact for
  // other paragraphs that use it. FindOrAddParaStyleFor then gives the number for the changed
  // values.
  TParaInfo copy = style->ParaStyles(paraNo);
  ConvertPara(editor, copy, userData, paraNo);
  newParaNo = FindOrAddParaStyleFor(this, style, paraNo, copy, true);
}

// Checked paragraph values

RP_IMPLEMENT_CLASS(TrvActionParaToggle, TrvActionParaStyles) {}

TrvActionParaToggle::TrvActionParaToggle(TComponent* owner) : TrvActionParaStyles(owner) {}

namespace {
// All stays true only while every visited paragraph has the value; Any turns true once one does.
struct ToggleState {
  bool All = true;
  bool Any = false;
  int LastPara = -2;
};
} // namespace

void TrvActionParaToggle::RefreshEnabled(TObject* target) {
  try {
    // Without BaseEnabled, an editor or a sheet, the action is both disabled and unchecked.
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    const bool enabled = editor != nullptr && editor->Style() != nullptr;
    SetEnabled(enabled);
    if (!enabled) {
      SetChecked(false);
      return;
    }
    TCustomRVEdit* inner = InnermostEditor(editor);
    // With table cells partly selected, the check covers the items of the innermost container
    // rather than just the caret paragraph; checkAny_ chooses any versus all.
    if (inner->RVData().GetPartiallySelectedTable() != nullptr) {
      ToggleState state;
      TCustomRVData& data = InnermostData(inner);
      IterateItems(data, inner, 0, data.ItemCount() - 1, &state);
      SetChecked(checkAny_ ? state.Any : state.All);
      return;
    }
    // Otherwise the check follows the caret paragraph's style, and an out-of-range style number
    // counts as unchecked.
    const int paraNo = inner->CurParaStyleNo();
    SetChecked(paraNo >= 0 && paraNo < editor->Style()->ParaStyleCount() &&
               ParaHasValue(editor->Style()->ParaStyles(paraNo)));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionParaToggle::ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor,
                                      void* state) {
  // Tables are skipped, and items whose paragraph style number is out of range are ignored, so
  // neither affects the check.
  if (data.GetItemStyle(itemNo) == rvsTable) return;
  auto& s = *static_cast<ToggleState*>(state);
  const int paraNo = data.GetItemPara(itemNo);
  const TRVStyle& style = *editor->Style();
  if (paraNo < 0 || paraNo >= style.ParaStyleCount()) return;
  if (ParaHasValue(style.ParaStyles(paraNo)))
    s.Any = true;
  else
    s.All = false;
}

bool TrvActionParaToggle::ContinueIteration(void* state) {
  const auto& s = *static_cast<ToggleState*>(state);
  // Iteration stops once the answer can't change: in any-mode after the first match, in all-mode
  // after the first miss.
  return checkAny_ ? !s.Any : s.All;
}

// Alignment

RP_IMPLEMENT_CLASS(TrvActionAlignment, TrvActionParaToggle) {}

TrvActionAlignment::TrvActionAlignment(TComponent* owner, TRVAlignment alignment)
    : TrvActionParaToggle(owner), alignment_(alignment) {}

bool TrvActionAlignment::ParaHasValue(const TParaInfo& info) const {
  return info.Alignment == alignment_;
}

void TrvActionAlignment::ConvertPara(TCustomRVEdit*, TParaInfo& paraInfo, int, int) {
  paraInfo.Alignment = alignment_;
}

RP_IMPLEMENT_CLASS(TrvActionAlignLeft, TrvActionAlignment) {}
TrvActionAlignLeft::TrvActionAlignLeft(TComponent* owner) : TrvActionAlignment(owner, rvaLeft) {
  SetMessageID(92);
}
RP_IMPLEMENT_CLASS(TrvActionAlignRight, TrvActionAlignment) {}
TrvActionAlignRight::TrvActionAlignRight(TComponent* owner) : TrvActionAlignment(owner, rvaRight) {
  SetMessageID(94);
}
RP_IMPLEMENT_CLASS(TrvActionAlignCenter, TrvActionAlignment) {}
TrvActionAlignCenter::TrvActionAlignCenter(TComponent* owner)
    : TrvActionAlignment(owner, rvaCenter) {
  SetMessageID(96);
}
RP_IMPLEMENT_CLASS(TrvActionAlignJustify, TrvActionAlignment) {}
TrvActionAlignJustify::TrvActionAlignJustify(TComponent* owner)
    : TrvActionAlignment(owner, rvaJustify) {
  SetMessageID(98);
}

// Direction

RP_IMPLEMENT_CLASS(TrvActionParaBiDi, TrvActionParaToggle) {}

TrvActionParaBiDi::TrvActionParaBiDi(TComponent* owner, TRVBiDiMode mode)
    : TrvActionParaToggle(owner), mode_(mode) {}

bool TrvActionParaBiDi::ParaHasValue(const TParaInfo& info) const {
  return info.BiDiMode == mode_;
}

void TrvActionParaBiDi::ConvertPara(TCustomRVEdit*, TParaInfo& paraInfo, int, int) {
  // A paragraph already in this mode is left alone, so its alignment is not mirrored again.
  if (paraInfo.BiDiMode == mode_) return;
  paraInfo.BiDiMode = mode_;
  // A direction change mirrors left and right alignment; e.g. a left-aligned paragraph turned
  // right-to-left becomes right-aligned. Centre and justify stay as they are.
  if (paraInfo.Alignment == rvaLeft)
    paraInfo.Alignment = rvaRight;
  else if (paraInfo.Alignment == rvaRight)
    paraInfo.Alignment = rvaLeft;
}

RP_IMPLEMENT_CLASS(TrvActionParaLTR, TrvActionParaBiDi) {}
TrvActionParaLTR::TrvActionParaLTR(TComponent* owner) : TrvActionParaBiDi(owner, rvbdLeftToRight) {
  SetMessageID(192);
}
RP_IMPLEMENT_CLASS(TrvActionParaRTL, TrvActionParaBiDi) {}
TrvActionParaRTL::TrvActionParaRTL(TComponent* owner) : TrvActionParaBiDi(owner, rvbdRightToLeft) {
  SetMessageID(194);
}

// Indents

RP_IMPLEMENT_CLASS(TrvActionIndent, TrvActionParaStyles) {}

TrvActionIndent::TrvActionIndent(TComponent* owner) : TrvActionParaStyles(owner) {}

bool TrvActionIndent::RightToLeft(TCustomRVEdit* editor, const TParaInfo& info) {
  // The paragraph's own mode wins; an unspecified one falls back to the document's mode, and with
  // no editor the paragraph counts as left-to-right.
  const TRVBiDiMode mode = info.BiDiMode != rvbdUnspecified ? info.BiDiMode
                           : editor != nullptr              ? editor->RVData().BiDiMode
                                                            : rvbdUnspecified;
  return mode == rvbdRightToLeft;
}

void TrvActionIndent::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr) return;
  TCustomRVEdit* inner = InnermostEditor(editor);
  {
    // The style change runs inside one rvutPara undo group that closes at the end of the block;
    // ChangeListLevels runs after it, outside that group.
    auto group = inner->UndoGroupScope(rvutPara);
    ApplyToEditor(editor, 0);
  }
  editor->ChangeListLevels(ListLevelDelta());
}

RP_IMPLEMENT_CLASS(TrvActionIndentInc, TrvActionIndent) {}

TrvActionIndentInc::TrvActionIndentInc(TComponent* owner) : TrvActionIndent(owner) {
  SetMessageID(86);
}

void TrvActionIndentInc::ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int, int) {
  // For a right-to-left paragraph the right indent moves; otherwise the left one does.
  int& indent = RightToLeft(editor, paraInfo) ? paraInfo.RightIndent : paraInfo.LeftIndent;
  // The outer max leaves an indent that is already past IndentMax as it is, rather than pulling it
  // down. Otherwise indent plus IndentStep is capped at IndentMax.
  indent = std::max(indent, std::min(indent + IndentStep, IndentMax));
}

RP_IMPLEMENT_CLASS(TrvActionIndentDec, TrvActionIndent) {}

TrvActionIndentDec::TrvActionIndentDec(TComponent* owner) : TrvActionIndent(owner) {
  SetMessageID(88);
}

void TrvActionIndentDec::ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int, int) {
  const bool rtl = RightToLeft(editor, paraInfo);
  int& indent = rtl ? paraInfo.RightIndent : paraInfo.LeftIndent;
  // The indent never goes below zero: one smaller than IndentStep drops to 0.
  indent = std::max(indent - IndentStep, 0);
  const int margin = editor == nullptr ? 0
                     : rtl             ? editor->RVData().RightMargin
                                       : editor->RVData().LeftMargin;
  // The first line may not start left of the edge. With margin 5, indent 0 and FirstIndent -20,
  // the sum is -15, so FirstIndent becomes -5.
  if (margin + indent + paraInfo.FirstIndent < 0) paraInfo.FirstIndent = -margin - indent;
  // A bordered paragraph keeps room for its border. The indent stays at least the border's total
  // width minus one plus that side's offset, even if this undoes the decrease.
  if (paraInfo.Border.Style != rvbNone)
    indent = std::max(indent, RVBorderTotalWidth(paraInfo.Border) - 1 +
                                  (rtl ? paraInfo.Border.BorderOffsets.Right
                                       : paraInfo.Border.BorderOffsets.Left));
}

// Word wrap

RP_IMPLEMENT_CLASS(TrvActionWordWrap, TrvActionParaToggle) {}

TrvActionWordWrap::TrvActionWordWrap(TComponent* owner) : TrvActionParaToggle(owner) {
  SetMessageID(90);
  // Checked when any paragraph wraps rather than when all do, so a mixed selection shows as
  // checked.
  checkAny_ = true;
}

bool TrvActionWordWrap::ParaHasValue(const TParaInfo& info) const {
  return !info.Options.Contains(rvpaoNoWrap);
}

void TrvActionWordWrap::ConvertPara(TCustomRVEdit*, TParaInfo& paraInfo, int, int) {
  // Checked means some paragraph wraps, so running the action turns wrapping off everywhere;
  // unchecked turns it on.
  if (Checked())
    paraInfo.Options.Include(rvpaoNoWrap);
  else
    paraInfo.Options.Exclude(rvpaoNoWrap);
}

// Line spacing

RP_IMPLEMENT_CLASS(TrvActionLineSpacing, TrvActionParaToggle) {}

TrvActionLineSpacing::TrvActionLineSpacing(TComponent* owner, int percent)
    : TrvActionParaToggle(owner), percent_(percent) {}

bool TrvActionLineSpacing::ParaHasValue(const TParaInfo& info) const {
  // Only percent spacing of exactly this value counts; 150 stored as another spacing type leaves
  // the 150 action unchecked.
  return info.LineSpacing == percent_ && info.LineSpacingType == rvlsPercent;
}

void TrvActionLineSpacing::ConvertPara(TCustomRVEdit*, TParaInfo& paraInfo, int, int) {
  // The type is set too, so a paragraph with another spacing kind is switched to percent.
  paraInfo.LineSpacing = percent_;
  paraInfo.LineSpacingType = rvlsPercent;
}

RP_IMPLEMENT_CLASS(TrvActionLineSpacing100, TrvActionLineSpacing) {}
TrvActionLineSpacing100::TrvActionLineSpacing100(TComponent* owner)
    : TrvActionLineSpacing(owner, 100) {
  SetMessageID(102);
}
RP_IMPLEMENT_CLASS(TrvActionLineSpacing150, TrvActionLineSpacing) {}
TrvActionLineSpacing150::TrvActionLineSpacing150(TComponent* owner)
    : TrvActionLineSpacing(owner, 150) {
  SetMessageID(104);
}
RP_IMPLEMENT_CLASS(TrvActionLineSpacing200, TrvActionLineSpacing) {}
TrvActionLineSpacing200::TrvActionLineSpacing200(TComponent* owner)
    : TrvActionLineSpacing(owner, 200) {
  SetMessageID(106);
}

// ---------------------------------------------------------------------------------------------
// Paragraph dialog

RP_IMPLEMENT_CLASS(TrvActionParagraph, TrvActionParaStyles) {}

TrvActionParagraph::TrvActionParagraph(TComponent* owner) : TrvActionParaStyles(owner) {
  SetMessageID(84);
}

namespace {

struct GatherState {
  TrvActionParagraph* Action;
  bool First = true;
  int LastPara = -1;
  bool Tabs = true;
};

// Line spacing as the dialog shows it: percent, a space-between of 0 as single spacing; any
// other kind is not shown.
bool PercentSpacing(const TParaInfo& p, int& percent) {
  if (p.LineSpacingType == rvlsPercent) {
    percent = p.LineSpacing;
    return true;
  }
  if (p.LineSpacingType == rvlsSpaceBetween && p.LineSpacing == 0) {
    percent = 100;
    return true;
  }
  return false;
}

} // namespace

void TrvActionParagraph::ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor,
                                     void* state) {
  auto& s = *static_cast<GatherState*>(state);
  if (data.GetItemStyle(itemNo) == rvsTable) return;
  const int paraNo = data.GetItemPara(itemNo);
  const TRVStyle& style = *editor->Style();
  // Consecutive items with the style just compared are skipped, since they would give the same
  // values.
  if (paraNo < 0 || paraNo >= style.ParaStyleCount() || paraNo == s.LastPara) return;
  s.LastPara = paraNo;
  const TParaInfo& p = style.ParaStyles(paraNo);
  int percent = 100;
  const bool percentKnown = PercentSpacing(p, percent);
  // The first paragraph seeds Values and the tab list; later ones only clear mask bits where they
  // differ.
  if (s.First) {
    s.First = false;
    Values = p;
    if (percentKnown) {
      Values.LineSpacing = percent;
      Values.LineSpacingType = rvlsPercent;
    } else {
      // Bit 6 is line spacing. A first paragraph whose spacing can't be shown as a percent leaves
      // it undetermined, so ConvertPara won't write it back.
      Mask &= ~(1u << 6);
    }
    // The tab list starts as the first paragraph's tabs and shrinks below to those every paragraph
    // shares.
    if (Mask & kParaMaskTabs) Tabs = p.Tabs;
    return;
  }
  auto clearIf = [&](bool differs, int bit) {
    if (differs) Mask &= ~(1u << bit);
  };
  clearIf(p.FirstIndent != Values.FirstIndent, 0);
  clearIf(p.LeftIndent != Values.LeftIndent, 1);
  clearIf(p.RightIndent != Values.RightIndent, 2);
  clearIf(p.SpaceBefore != Values.SpaceBefore, 3);
  clearIf(p.SpaceAfter != Values.SpaceAfter, 4);
  clearIf(p.Alignment != Values.Alignment, 5);
  // Line spacing is compared as shown, so 100 percent and a space-between of 0 count as the same.
  clearIf(!percentKnown || percent != Values.LineSpacing, 6);
  clearIf(p.Options.Contains(rvpaoKeepLinesTogether) !=
              Values.Options.Contains(rvpaoKeepLinesTogether),
          7);
  clearIf(p.Options.Contains(rvpaoKeepWithNext) != Values.Options.Contains(rvpaoKeepWithNext), 8);
  // Border and background, bits 10 and 11, are compared as whole values.
  clearIf(!(p.Border == Values.Border), 10);
  clearIf(!(p.Background == Values.Background), 11);
  if (Mask & kParaMaskTabs) {
    std::vector<TRVTabInfo> common;
    // Keeps only the tabs also found (by ==) in this paragraph; e.g. {a, b} against {b, c} leaves
    // {b}.
    for (const TRVTabInfo& tab : Tabs)
      if (std::find(p.Tabs.begin(), p.Tabs.end(), tab) != p.Tabs.end()) common.push_back(tab);
    Tabs = common;
  }
}

bool TrvActionParagraph::ContinueIteration(void*) {
  // Gathering stops once every bit is cleared, because no later paragraph can set a bit again.
  return Mask != 0;
}

void TrvActionParagraph::GatherValues(TCustomRVEdit* editor) {
  // Starts with bits 0 to 9 set (1023): indents, spacing, alignment, line spacing, the two keep
  // options and tabs.
  Mask = (1u << 10) - 1;
  // When the sheet's SpacesInTab is positive, the tab bit is cleared and tabs are not gathered.
  if (editor->Style()->SpacesInTab() > 0) Mask &= ~kParaMaskTabs;
  // The border and background bits are added on top of the first ten.
  Mask |= kParaMaskBorder | kParaMaskBackground;
  DeleteAllTabs = false;
  Tabs.clear();
  DeletedTabs.clear();
  TCustomRVEdit* inner = InnermostEditor(editor);
  int first, last;
  // The selected item range is iterated as is; ProcessItem reduces the items to their paragraph
  // styles.
  GetSelectedItemRange(inner, first, last);
  GatherState state{this};
  IterateItems(InnermostData(inner), inner, first, last, &state);
  // If no usable paragraph was visited (e.g. only tables), the caret's paragraph style fills
  // Values, and the mask stays as initialised.
  if (state.First) {
    const int paraNo = inner->CurParaStyleNo();
    if (paraNo >= 0 && paraNo < editor->Style()->ParaStyleCount())
      Values = editor->Style()->ParaStyles(paraNo);
  }
}

void TrvActionParagraph::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr) return;
  // Without the user interface, the Mask, Values and Tabs set beforehand are applied as they
  // stand.
  if (UserInterface) {
    if (!RVAShowParaForm) return;
    GatherValues(editor);
    TRVParaFormData data;
    data.Mask = Mask;
    data.Para = Values;
    data.LeftMargin = editor->RVData().LeftMargin;
    data.RightMargin = editor->RVData().RightMargin;
    data.ColorDialog = RVAColorDialog();
    if (!RVAShowParaForm(data)) return;
    Mask = data.Mask;
    Values = data.Para;
    // The tab list is replaced only when the tab bit survived the dialog; otherwise the gathered
    // list stays.
    if (Mask & kParaMaskTabs) Tabs = data.Para.Tabs;
  }
  ApplyToEditor(editor, 0);
}

void TrvActionParagraph::ConvertPara(TCustomRVEdit*, TParaInfo& p, int, int) {
  // Each set bit copies one value into the paragraph; cleared bits leave the paragraph's own value
  // alone, which is how a mixed selection keeps its differences.
  const auto has = [this](int bit) { return (Mask & (1u << bit)) != 0; };
  if (has(0)) p.FirstIndent = Values.FirstIndent;
  if (has(1)) p.LeftIndent = Values.LeftIndent;
  if (has(2)) p.RightIndent = Values.RightIndent;
  if (has(3)) p.SpaceBefore = Values.SpaceBefore;
  if (has(4)) p.SpaceAfter = Values.SpaceAfter;
  if (has(5)) p.Alignment = Values.Alignment;
  if (has(6)) {
    p.LineSpacing = Values.LineSpacing;
    p.LineSpacingType = rvlsPercent;
  }
  if (has(7)) {
    if (Values.Options.Contains(rvpaoKeepLinesTogether))
      p.Options.Include(rvpaoKeepLinesTogether);
    else
      p.Options.Exclude(rvpaoKeepLinesTogether);
  }
  if (has(8)) {
    if (Values.Options.Contains(rvpaoKeepWithNext))
      p.Options.Include(rvpaoKeepWithNext);
    else
      p.Options.Exclude(rvpaoKeepWithNext);
  }
  if (has(9)) {
    // Deletion comes first: either all tabs, or those whose position is listed in DeletedTabs.
    if (DeleteAllTabs) {
      p.Tabs.clear();
    } else {
      std::erase_if(p.Tabs, [this](const TRVTabInfo& tab) {
        return std::find(DeletedTabs.begin(), DeletedTabs.end(), tab.Position) != DeletedTabs.end();
      });
    }
    // Each tab in Tabs replaces any tab at the same position, so no position appears twice; the
    // list is then sorted by position.
    for (const TRVTabInfo& tab : Tabs) {
      std::erase_if(p.Tabs, [&](const TRVTabInfo& t) { return t.Position == tab.Position; });
      p.Tabs.push_back(tab);
    }
    std::sort(p.Tabs.begin(), p.Tabs.end(),
              [](const TRVTabInfo& a, const TRVTabInfo& b) { return a.Position < b.Position; });
  }
  if (has(10)) p.Border = Values.Border;
  if (has(11)) {
    p.Background = Values.Background;
    // The padding stays inside the paragraph's room.
    p.LeftIndent = std::max(p.LeftIndent, p.Background.BorderOffsets.Left);
    p.SpaceBefore = std::max(p.SpaceBefore, p.Background.BorderOffsets.Top);
    p.RightIndent = std::max(p.RightIndent, p.Background.BorderOffsets.Right);
    p.SpaceAfter = std::max(p.SpaceAfter, p.Background.BorderOffsets.Bottom);
  }
  // This runs whatever the mask. A bordered paragraph always keeps indents and spacing of at least
  // the border's total width minus one plus that side's offset; e.g. width 3 and offset 2 give at
  // least 4.
  if (p.Border.Style != rvbNone) {
    const int total = RVBorderTotalWidth(p.Border) - 1;
    p.LeftIndent = std::max(p.LeftIndent, total + p.Border.BorderOffsets.Left);
    p.SpaceBefore = std::max(p.SpaceBefore, total + p.Border.BorderOffsets.Top);
    p.RightIndent = std::max(p.RightIndent, total + p.Border.BorderOffsets.Right);
    p.SpaceAfter = std::max(p.SpaceAfter, total + p.Border.BorderOffsets.Bottom);
  }
}

// Paragraph border (its execution step is empty)

RP_IMPLEMENT_CLASS(TrvActionParaBorder, TrvActionParaStyles) {}

TrvActionParaBorder::TrvActionParaBorder(TComponent* owner) : TrvActionParaStyles(owner) {
  SetMessageID(108);
}

void TrvActionParaBorder::PerformOnTarget(TObject*) {}

void TrvActionParaBorder::ConvertPara(TCustomRVEdit*, TParaInfo& paraInfo, int, int) {
  // Border and background are replaced together on each converted paragraph.
  paraInfo.Border = Border;
  paraInfo.Background = Background;
}

// ---------------------------------------------------------------------------------------------
// List gallery

RP_IMPLEMENT_CLASS(TrvActionParaList, TrvAction) {}

TrvActionParaList::TrvActionParaList(TComponent* owner) : TrvAction(owner) {
  SetMessageID(66);
}

void TrvActionParaList::SetBulletsSwitcher(TrvActionCustomParaListSwitcher* value) {
  SetPartner(this, bullets_, value, numbering_);
}

void TrvActionParaList::SetNumberingSwitcher(TrvActionCustomParaListSwitcher* value) {
  SetPartner(this, numbering_, value, bullets_);
}

// Clears a switcher pointer when that component is removed, so later updates don't write through a
// stale pointer.
void TrvActionParaList::Notification(TComponent* component, TOperation operation) {
  TrvAction::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == bullets_) bullets_ = nullptr;
  if (component == numbering_) numbering_ = nullptr;
}

void TrvActionParaList::UpdateSwitcherLevels(bool numbered, const TRVListInfo& list) {
  TrvActionCustomParaListSwitcher* partner = numbered ? numbering_ : bullets_;
  // The partner switcher takes the chosen levels, so its button then recognises and applies the
  // gallery's list.
  if (partner != nullptr) partner->ListLevels = list.Levels;
  // With UpdateSwitchers set, every bullets or numbering action of the same owner gets the levels
  // too, chosen by the numbered flag.
  if (!UpdateSwitchers || Owner() == nullptr) return;
  for (int i = 0; i < Owner()->ComponentCount(); ++i) {
    TComponent* c = Owner()->Components(i);
    if (numbered) {
      if (auto* n = dynamic_cast<TrvActionParaNumbering*>(c)) n->ListLevels = list.Levels;
    } else if (auto* b = dynamic_cast<TrvActionParaBullets*>(c)) {
      b->ListLevels = list.Levels;
    }
  }
}

void TrvActionParaList::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr || !RVAShowListGallery) return;
  TRVListGalleryData data;
  data.Style = editor->Style();
  TCustomRVEdit* inner = InnermostEditor(editor);
  TCustomRVData& items = InnermostData(inner);
  int first = -1, last = -1;
  SelectedParagraphItems(inner, items, first, last);
  // Only a list marker that starts the first selected paragraph sets CurrentListNo for the
  // gallery; its level and start are read and dropped.
  if (first >= 0 && items.GetItemStyle(first) == rvsListMarker) {
    int level = 0, start = -1;
    items.GetListMarkerInfo(first, data.CurrentListNo, level, start);
  }
  if (!RVAShowListGallery(data)) return;
  ApplyGalleryResult(editor, data);
}

void TrvActionParaList::ApplyGalleryResult(TCustomRVEdit* editor,
                                           const TRVListGalleryData& result) {
  TRVStyle* style = editor->Style();
  if (result.None) {
    editor->RemoveLists();
    return;
  }
  const TRVListInfo list = WithinLimits(result.List);
  // A ListNo outside the sheet is treated as none.
  int listNo = result.ListNo >= 0 && result.ListNo < style->ListStyleCount() ? result.ListNo : -1;
  if (HasNumberedLevel(list)) {
    // A numbered list first reuses an equal style that no paragraph uses, then asks DoStyleNeeded,
    // and last adds a new style; it never joins a list in use just because the list is equal.
    if (listNo < 0)
      for (int unused : UnusedListStyles(editor->RVData()))
        if (style->ListStyles(unused).IsEqual(list)) {
          listNo = unused;
          break;
        }
    if (listNo < 0) listNo = RVAEvents().DoStyleNeeded(this, style, nullptr);
    if (listNo < 0 || listNo >= style->ListStyleCount()) {
      // AddListStyle adds without searching, so DoAddStyle is always raised here.
      listNo = style->AddListStyle(list);
      RVAEvents().DoAddStyle(this, nullptr);
    }
    editor->ApplyListStyle(listNo, -1, result.StartFrom, result.UseStart);
    // Only an all-numbered list updates the numbering switchers; a mixed list leaves both kinds
    // alone.
    if (AllNumbered(list)) UpdateSwitcherLevels(true, style->ListStyles(listNo));
    return;
  }
  if (listNo < 0) listNo = RVAEvents().DoStyleNeeded(this, style, nullptr);
  if (listNo < 0 || listNo >= style->ListStyleCount()) {
    const int count = style->ListStyleCount();
    // Bullet lists may share an existing equal style; DoAddStyle fires only if the count grew,
    // e.g. 4 styles before and 5 after.
    listNo = style->FindOrAddListStyle(list);
    if (style->ListStyleCount() > count) RVAEvents().DoAddStyle(this, nullptr);
  }
  // Bullets take no start value, so the start is 0 with UseStart false.
  editor->ApplyListStyle(listNo, -1, 0, false);
  UpdateSwitcherLevels(false, style->ListStyles(listNo));
}

// ---------------------------------------------------------------------------------------------
// Bullets and numbering buttons

RP_IMPLEMENT_CLASS(TrvActionCustomParaListSwitcher, TrvAction) {}

TrvActionCustomParaListSwitcher::TrvActionCustomParaListSwitcher(TComponent* owner)
    : TrvAction(owner) {}

void TrvActionCustomParaListSwitcher::InitDefaults() {
  ListLevels.clear();
  // The derived class fills the levels, and they are then passed through WithinLimits.
  InitListLevels(ListLevels);
  // What the sheet keeps, so that the levels compare equal with the styles made from them.
  TRVListInfo within;
  within.Levels = ListLevels;
  ListLevels = WithinLimits(within).Levels;
}

bool TrvActionCustomParaListSwitcher::SelectionIsThisList(TCustomRVEdit* editor) {
  TCustomRVEdit* inner = InnermostEditor(editor);
  TCustomRVData& data = InnermostData(inner);
  int first = -1, last = -1;
  SelectedParagraphItems(inner, data, first, last);
  // With no range, the button is not checked.
  if (first < 0) return false;
  int listNo = -1;
  for (int i = first; i <= last; ++i) {
    // Only paragraph starts count, and each must be a marker of one list whose levels equal
    // ListLevels; e.g. a list paragraph followed by a plain one leaves the button unchecked.
    if (!data.IsParaStart(i)) continue;
    if (data.GetItemStyle(i) != rvsListMarker) return false;
    int no = -1, level = 0, start = -1;
    data.GetListMarkerInfo(i, no, level, start);
    if (listNo < 0) {
      if (no < 0 || no >= editor->Style()->ListStyleCount() ||
          !SameLevels(editor->Style()->ListStyles(no).Levels, ListLevels))
        return false;
      listNo = no;
    } else if (no != listNo) {
      return false;
    }
  }
  return listNo >= 0;
}

void TrvActionCustomParaListSwitcher::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    const bool enabled = editor != nullptr && editor->Style() != nullptr;
    SetEnabled(enabled);
    // The checked state drives PerformOnTarget: a checked button removes lists, an unchecked one
    // applies a list.
    SetChecked(enabled && SelectionIsThisList(editor));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionCustomParaListSwitcher::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr || editor->Style() == nullptr) return;
  // A checked button acts as off, and RemoveLists takes the list away.
  if (Checked()) {
    editor->RemoveLists();
    return;
  }
  const int listNo = ChooseListNo(editor);
  // An out-of-range choice does nothing.
  if (listNo < 0 || listNo >= editor->Style()->ListStyleCount()) return;
  editor->ApplyListStyle(listNo, -1, 0, false);
}

RP_IMPLEMENT_CLASS(TrvActionParaBullets, TrvActionCustomParaListSwitcher) {}

TrvActionParaBullets::TrvActionParaBullets(TComponent* owner)
    : TrvActionCustomParaListSwitcher(owner) {
  SetMessageID(68);
  InitDefaults();
}

void TrvActionParaBullets::InitListLevels(std::vector<TRVListLevel>& levels) {
  levels.clear();
  // Nine levels, each 48 deeper: level i has its marker at i*48 and its text at i*48+24, e.g.
  // level 2 at 96 and 120.
  for (int i = 0; i < 9; ++i) {
    TRVListLevel l;
    l.ListType = rvlstBullet;
    l.FirstIndent = 0;
    l.LeftIndent = i * 48 + 24;
    l.MarkerIndent = i * 48;
    l.Font.Size = 12;
    // The marker font cycles through three faces, repeating every three levels.
    switch (i % 3) {
    case 0:
      l.Font.FontName = "Symbol";
      l.Font.Charset = 2;
      l.FormatString = AnsiString(1, static_cast<char>(183));
      break;
    case 1:
      l.Font.FontName = "Courier New";
      l.Font.Charset = 0;
      l.FormatString = "o";
      break;
    default:
      l.Font.FontName = "Wingdings";
      l.Font.Charset = 2;
      l.FormatString = AnsiString(1, static_cast<char>(167));
      break;
    }
    levels.push_back(l);
  }
}

int TrvActionParaBullets::ChooseListNo(TCustomRVEdit* editor) {
  TRVStyle* style = editor->Style();
  // The DoStyleNeeded event has the first say; a number outside the sheet falls through to finding
  // or adding the default bullet list.
  int listNo = RVAEvents().DoStyleNeeded(this, style, nullptr);
  if (listNo >= 0 && listNo < style->ListStyleCount()) return listNo;
  TRVListInfo list;
  list.Levels = ListLevels;
  list.StyleName = "2";
  const int count = style->ListStyleCount();
  listNo = style->FindOrAddListStyle(list);
  if (style->ListStyleCount() > count) RVAEvents().DoAddStyle(this, nullptr);
  return listNo;
}

RP_IMPLEMENT_CLASS(TrvActionParaNumbering, TrvActionCustomParaListSwitcher) {}

TrvActionParaNumbering::TrvActionParaNumbering(TComponent* owner)
    : TrvActionCustomParaListSwitcher(owner) {
  SetMessageID(70);
  InitDefaults();
}

void TrvActionParaNumbering::InitListLevels(std::vector<TRVListLevel>& levels) {
  levels.clear();
  for (int i = 0; i < 9; ++i) {
    TRVListLevel l;
    l.ListType = rvlstDecimal;
    l.FirstIndent = 0;
    l.LeftIndent = i * 48 + 24;
    l.MarkerIndent = i * 48;
    l.Font.Size = 10;
    // Each level's format refers to its own level number; e.g. level 3 gives "%3:s.".
    l.FormatString = "%" + std::to_string(i) + ":s.";
    levels.push_back(l);
  }
}

int TrvActionParaNumbering::ChooseListNo(TCustomRVEdit* editor) {
  TRVStyle* style = editor->Style();
  TCustomRVEdit* inner = InnermostEditor(editor);
  TCustomRVData& data = InnermostData(inner);
  int first = -1, last = -1;
  SelectedParagraphItems(inner, data, first, last);
  if (first >= 0) {
    // One item before and after, widened again: a list right above or below goes on.
    first = data.GetFirstParaItem(std::max(0, first - 1));
    last = data.GetLastParaItem(std::min(data.ItemCount() - 1, last + 1));
    // The first marker paragraph in the wider range whose list has these levels is continued;
    // markers of other lists are passed over.
    for (int i = first; i <= last; ++i) {
      if (!data.IsParaStart(i) || data.GetItemStyle(i) != rvsListMarker) continue;
      int no = -1, level = 0, start = -1;
      data.GetListMarkerInfo(i, no, level, start);
      if (no >= 0 && no < style->ListStyleCount() &&
          SameLevels(style->ListStyles(no).Levels, ListLevels))
        return no;
    }
  }
  // With no neighbour to continue, an unused list with these levels comes next, then the event,
  // then a new style.
  int listNo = UnusedListWithLevels(editor, ListLevels);
  if (listNo >= 0) return listNo;
  listNo = RVAEvents().DoStyleNeeded(this, style, nullptr);
  if (listNo >= 0 && listNo < style->ListStyleCount()) return listNo;
  TRVListInfo list;
  list.Levels = ListLevels;
  list.StyleName = "2";
  list.OneLevelPreview = true;
  // The new style is always added, never found, so it is not shared with any existing list.
  listNo = style->AddListStyle(list);
  RVAEvents().DoAddStyle(this, nullptr);
  return listNo;
}

// ---------------------------------------------------------------------------------------------
// The module's paragraph and list actions and their pictures

namespace {

// 16 x 16 pictures: '.' transparent, 'k' black, 'b' blue, 'g' grey.
const char* const kParaIcons[][16] = {
    {// left
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkkkk......", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkkkk......", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkkkk......", "................", "................", "................"},
    {// centre
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "....kkkkkkkk....", "................", "..kkkkkkkkkkkk..", "................",
     "....kkkkkkkk....", "................", "..kkkkkkkkkkkk..", "................",
     "....kkkkkkkk....", "................", "................", "................"},
    {// right
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "......kkkkkkkk..", "................", "..kkkkkkkkkkkk..", "................",
     "......kkkkkkkk..", "................", "..kkkkkkkkkkkk..", "................",
     "......kkkkkkkk..", "................", "................", "................"},
    {// justify
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkkkkkkkk..", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkkkkkkkk..", "................", "..kkkkkkkkkkkk..", "................",
     "..kkkkkk........", "................", "................", "................"},
    {// bullets
     "................", "................", "..bb............", "..bb..kkkkkkkk..",
     "................", "................", "..bb............", "..bb..kkkkkkkk..",
     "................", "................", "..bb............", "..bb..kkkkkkkk..",
     "................", "................", "................", "................"},
    {// numbering
     "................", "..b.............", ".bb.............", "..b...kkkkkkkk..",
     "..b.............", "................", ".bbb............", "...b..kkkkkkkk..",
     ".bbb............", ".b..............", ".bbb............", "......kkkkkkkk..",
     "................", "................", "................", "................"},
    {// indent less
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "......kkkkkkkk..", "...b............", "..bb..kkkkkkkk..", ".bbb............",
     "..bb..kkkkkkkk..", "...b............", "......kkkkkkkk..", "................",
     "..kkkkkkkkkkkk..", "................", "................", "................"},
    {// indent more
     "................", "................", "..kkkkkkkkkkkk..", "................",
     "......kkkkkkkk..", ".b..............", ".bb...kkkkkkkk..", ".bbb............",
     ".bb...kkkkkkkk..", ".b..............", "......kkkkkkkk..", "................",
     "..kkkkkkkkkkkk..", "................", "................", "................"},
    {// paragraph
     "................", "................", "....kkkkkkkk....", "...kkkkk.k......",
     "..kkkkkk.k......", "..kkkkkk.k......", "...kkkkk.k......", "....kkkk.k......",
     "........k.k.....", "........k.k.....", "........k.k.....", "........k.k.....",
     "........k.k.....", "................", "................", "................"},
    {// paragraph border
     "................", ".bbbbbbbbbbbbbb.", ".b............b.", ".b.kkkkkkkkkk.b.",
     ".b............b.", ".b.kkkkkkkkkk.b.", ".b............b.", ".b.kkkkkkkkkk.b.",
     ".b............b.", ".b.kkkkkk.....b.", ".b............b.", ".bbbbbbbbbbbbbb.",
     "................", "................", "................", "................"},
};

// The order must follow the rows of kParaIcons, because an icon value indexes that table; piCount
// is the row count passed to AddDeferredIcons.
enum ParaIcon {
  piLeft,
  piCenter,
  piRight,
  piJustify,
  piBullets,
  piNumbering,
  piIndentDec,
  piIndentInc,
  piParagraph,
  piBorder,
  piCount
};

// Pixels in this colour form the pictures' transparent background.
constexpr TColor kMask = clFuchsia;

// Draws one picture pixel by pixel from its 16 rows; characters other than k, b and g stay in the
// mask colour. Disabled pictures paint every non-mask pixel in one shared colour.
void DrawParaIcon(int icon, TBitmap& bitmap, bool disabled) {
  bitmap.SetSize(16, 16);
  TCanvas* canvas = bitmap.Canvas();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const char pixel = kParaIcons[icon][y][x];
      TColor colour = kMask;
      if (pixel == 'k') colour = clBlack;
      if (pixel == 'b') colour = static_cast<TColor>(0xC04000);
      if (pixel == 'g') colour = static_cast<TColor>(0xC0C0C0);
      if (disabled && colour != kMask) colour = static_cast<TColor>(0x808080);
      canvas->SetPixel(x, y, colour);
    }
}

} // namespace

TrvParaActions CreateParaActions(TrvActionsResource* module) {
  // base is added to each ParaIcon value to give an action's image index.
  const int base =
      AddDeferredIcons(module->ImageList1, module->DisabledImageList1, piCount, DrawParaIcon);
  TrvParaActions a;
  a.rvActionParagraph1 = AddModuleAction<TrvActionParagraph>(module, "rvActionParagraph1",
                                                             "RVE Paragraph", base + piParagraph);
  a.rvActionAlignLeft1 = AddModuleAction<TrvActionAlignLeft>(module, "rvActionAlignLeft1",
                                                             "RVE Paragraph", base + piLeft);
  a.rvActionAlignCenter = AddModuleAction<TrvActionAlignCenter>(module, "rvActionAlignCenter",
                                                                "RVE Paragraph", base + piCenter);
  a.rvActionAlignRight1 = AddModuleAction<TrvActionAlignRight>(module, "rvActionAlignRight1",
                                                               "RVE Paragraph", base + piRight);
  a.rvActionAlignJustify1 = AddModuleAction<TrvActionAlignJustify>(
      module, "rvActionAlignJustify1", "RVE Paragraph", base + piJustify);
  // The direction actions use the shared tiLTR and tiRTL pictures; the actions given -1 below have
  // no picture.
  a.rvActionParaLTR1 =
      AddModuleAction<TrvActionParaLTR>(module, "rvActionParaLTR1", "RVE BiDi", tiLTR);
  a.rvActionParaRTL1 =
      AddModuleAction<TrvActionParaRTL>(module, "rvActionParaRTL1", "RVE BiDi", tiRTL);
  a.rvActionIndentInc1 = AddModuleAction<TrvActionIndentInc>(module, "rvActionIndentInc1",
                                                             "RVE Paragraph", base + piIndentInc);
  a.rvActionIndentDec1 = AddModuleAction<TrvActionIndentDec>(module, "rvActionIndentDec1",
                                                             "RVE Paragraph", base + piIndentDec);
  a.rvActionWordWrap1 =
      AddModuleAction<TrvActionWordWrap>(module, "rvActionWordWrap1", "RVE Paragraph", -1);
  a.rvActionLineSpacing1001 = AddModuleAction<TrvActionLineSpacing100>(
      module, "rvActionLineSpacing1001", "RVE Paragraph", -1);
  a.rvActionLineSpacing1501 = AddModuleAction<TrvActionLineSpacing150>(
      module, "rvActionLineSpacing1501", "RVE Paragraph", -1);
  a.rvActionLineSpacing2001 = AddModuleAction<TrvActionLineSpacing200>(
      module, "rvActionLineSpacing2001", "RVE Paragraph", -1);
  a.rvActionParaBorder1 = AddModuleAction<TrvActionParaBorder>(module, "rvActionParaBorder1",
                                                               "RVE Paragraph", base + piBorder);
  // The list gallery shows the same picture as the numbering button.
  a.rvActionParaList1 = AddModuleAction<TrvActionParaList>(module, "rvActionParaList1", "RVE List",
                                                           base + piNumbering);
  a.rvActionParaBullets1 = AddModuleAction<TrvActionParaBullets>(module, "rvActionParaBullets1",
                                                                 "RVE List", base + piBullets);
  a.rvActionParaNumbering1 = AddModuleAction<TrvActionParaNumbering>(
      module, "rvActionParaNumbering1", "RVE List", base + piNumbering);
  return a;
}
