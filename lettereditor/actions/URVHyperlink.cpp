// The hyperlink action and the link services the controller's key handling calls: link and
// non-link styles, target encoding, URL and e-mail detection while typing, link termination.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVHyperlink.h"

#include "platform/rtl/CodePages.h"
#include "platform/ui/Windows.h"

#include <map>
#include <string_view>

namespace {

// The name-to-dialog registry, a function-local static built on first use; registering a name that
// is already present replaces its dialog.
std::map<AnsiString, TRVActionPropertyDialog>& PropertyDialogs() {
  static std::map<AnsiString, TRVActionPropertyDialog> dialogs;
  return dialogs;
}

bool IsOpeningMark(char16_t ch) {
  switch (ch) {
  case u'"':
  case u'\'':
  case u'(':
  case u'<':
  case u'[':
  case u'{':
  case u'\u2018':
  case u'\u2019':
  case u'\u201C':
  case u'\u201D':
    return true;
  default:
    return false;
  }
}

bool IsClosingMark(char16_t ch) {
  switch (ch) {
  case u'"':
  case u'\'':
  case u')':
  case u',':
  case u':':
  case u';':
  case u'>':
  case u']':
  case u'}':
  case u'\u2018':
  case u'\u2019':
  case u'\u201C':
  case u'\u201D':
    return true;
  default:
    return false;
  }
}

// Whether text starts with an ASCII prefix, without regard to letter case. No character beyond
// ASCII lowers to a letter of the prefixes this unit looks for (the dotted capital I lowers to an
// "i" with a combining dot, which matches nothing), so ASCII folding decides as full lower-casing.
bool StartsWithAsciiText(std::u16string_view text, std::string_view prefix) {
  // A text shorter than the prefix can never match.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char16_t c = text[i];
    // Only A to Z are folded; each prefix byte is widened as unsigned before the compare.
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// Negative numbers (pictures, tables and other non-text items) and numbers past the style sheet's
// end are not text styles, as is anything when there is no style sheet.
bool IsTextStyle(TRVStyle* style, int styleNo) {
  return style != nullptr && styleNo >= 0 && styleNo < style->TextStyleCount();
}

// The caret's item and offset in the innermost container.
bool CaretItem(TCustomRVEdit* editor, int& itemNo, int& offset) {
  // False when the caret position cannot be mapped to an item, and callers then give up.
  return InnermostData(editor).PositionToItemOffset(editor->RVData().CaretPosition(), itemNo,
                                                    offset);
}

} // namespace

// A second registration under the same name replaces the first.
void RegisterActionPropertyClass(const AnsiString& name, TRVActionPropertyDialog dialog) {
  PropertyDialogs()[name] = std::move(dialog);
}

// Returns an empty function when the name is unknown, which callers test with !dialog.
TRVActionPropertyDialog FindActionPropertyClass(const AnsiString& name) {
  auto it = PropertyDialogs().find(name);
  return it != PropertyDialogs().end() ? it->second : TRVActionPropertyDialog();
}

bool RVIsEmailAddress(const WideString& word) {
  constexpr auto none = std::u16string_view::npos;
  const std::u16string_view w = word;
  const std::size_t at = w.find(u'@');
  if (at == none || at == 0 || at != w.rfind(u'@') || at == w.size() - 1) return false;
  const std::u16string_view local = w.substr(0, at), domain = w.substr(at + 1);
  auto allowed = [](char16_t ch, bool inDomain) {
    if (IsCharAlphaNumericW(ch) || ch == u'-' || ch == u'.') return true;
    return !inDomain && std::u16string_view(u"_+!#$%&'*/=?^`{|}~").find(ch) != none;
  };
  for (char16_t ch : local)
    if (!allowed(ch, false)) return false;
  for (char16_t ch : domain)
    if (!allowed(ch, true)) return false;
  const std::size_t dot = domain.rfind(u'.');
  return dot != none && dot > 0 && dot < domain.size() - 1 && domain.front() != u'.' &&
         local.front() != u'.' && local.back() != u'.' && domain.find(u"..") == none;
}

bool RVIsURL(const WideString& word) {
  constexpr auto none = std::u16string_view::npos;
  const std::u16string_view w = word;
  if (w.find(u' ') != none) return false;
  static constexpr std::string_view schemes[] = {"http://", "https://", "ftp://",   "file://",
                                                 "mailto:", "news:",    "gopher://"};
  for (std::string_view scheme : schemes)
    if (StartsWithAsciiText(w, scheme) && w.size() > scheme.size()) return true;
  for (std::string_view host : {std::string_view("www."), std::string_view("ftp.")}) {
    if (StartsWithAsciiText(w, host)) {
      const std::u16string_view rest = w.substr(host.size());
      const std::size_t dot = rest.find(u'.');
      return dot != none && dot > 0 && dot < rest.size() - 1;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TrvActionInsertHyperlink, TrvActionTextStyles) {}

TrvActionInsertHyperlink::TrvActionInsertHyperlink(TComponent* owner) : TrvActionTextStyles(owner) {
  SetMessageID(62);
}

// Drops CR and LF. Each space becomes SpaceFiller unless SpaceFiller itself holds a space, in
// which case spaces stay; with the default " " nothing is replaced. With "%20", "a b\r\n" becomes
// "a%20b".
AnsiString TrvActionInsertHyperlink::EncodeTarget(const AnsiString& target) const {
  AnsiString encoded;
  const bool keepBlanks = SpaceFiller.find(' ') != AnsiString::npos;
  for (char ch : target) {
    if (ch == '\r' || ch == '\n') continue;
    if (ch == ' ' && !keepBlanks)
      encoded += SpaceFiller;
    else
      encoded += ch;
  }
  return encoded;
}

// A nonzero userData turns styleInfo into a link look; zero restores the look of the reference
// style. Either way only properties listed in ValidProperties are touched.
void TrvActionInsertHyperlink::ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo,
                                           int userData, int styleNo) {
  const TRVHyperlinkProperties valid = ValidProperties;
  // Sets or clears one font style bit to match the source set, but only when its property is
  // valid.
  auto setStyle = [&](TRVHyperlinkProperty property, TFontStyle fs, const TFontStyles& from) {
    if (!valid.Contains(property)) return;
    if (from.Contains(fs))
      styleInfo.Style.Include(fs);
    else
      styleInfo.Style.Exclude(fs);
  };
  if (userData != 0) {
    if (valid.Contains(rvhlJump)) styleInfo.Jump = true;
    if (valid.Contains(rvhlColor)) styleInfo.Color = Color;
    if (valid.Contains(rvhlHoverColor)) styleInfo.HoverColor = HoverColor;
    if (valid.Contains(rvhlBackColor)) styleInfo.BackColor = BackColor;
    if (valid.Contains(rvhlHoverBackColor)) styleInfo.HoverBackColor = HoverBackColor;
    if (valid.Contains(rvhlCursor)) styleInfo.JumpCursor = Cursor;
    setStyle(rvhlBold, fsBold, Style);
    setStyle(rvhlItalic, fsItalic, Style);
    setStyle(rvhlUnderline, fsUnderline, Style);
    setStyle(rvhlStrikeout, fsStrikeOut, Style);
    TRVStyle* style = editor != nullptr ? editor->Style() : nullptr;
    // The style that follows a link is the one it was made from; when styleNo is already a link,
    // that link's own follower is kept, so the chain never points from link to link.
    styleInfo.NextStyleNo = styleNo;
    if (IsTextStyle(style, styleNo) && style->TextStyles(styleNo).Jump)
      styleInfo.NextStyleNo = style->TextStyles(styleNo).NextStyleNo;
    return;
  }
  TRVStyle* style = editor != nullptr ? editor->Style() : nullptr;
  // Outside ApplyHyperlink and GetNormalStyleNo the reference is -1 and falls back to style 0. An
  // unknown reference gives a default TFontInfo.
  const int refNo = referenceStyleNo_ >= 0 ? referenceStyleNo_ : 0;
  const TFontInfo reference = IsTextStyle(style, refNo) ? style->TextStyles(refNo) : TFontInfo{};
  if (valid.Contains(rvhlJump)) styleInfo.Jump = false;
  if (valid.Contains(rvhlColor)) styleInfo.Color = reference.Color;
  if (valid.Contains(rvhlHoverColor)) styleInfo.HoverColor = reference.HoverColor;
  if (valid.Contains(rvhlBackColor)) styleInfo.BackColor = reference.BackColor;
  if (valid.Contains(rvhlHoverBackColor)) styleInfo.HoverBackColor = reference.HoverBackColor;
  if (valid.Contains(rvhlCursor)) styleInfo.JumpCursor = reference.JumpCursor;
  setStyle(rvhlBold, fsBold, reference.Style);
  setStyle(rvhlItalic, fsItalic, reference.Style);
  setStyle(rvhlUnderline, fsUnderline, reference.Style);
  setStyle(rvhlStrikeout, fsStrikeOut, reference.Style);
  styleInfo.NextStyleNo = -1;
}

// A negative styleNo means the innermost editor's current style, and an unknown one means 0. The
// converted copy is matched against or added to the style sheet, so repeated calls reuse one link
// style. Returns 0 when there is no style sheet.
int TrvActionInsertHyperlink::GetHyperlinkStyleNo(TCustomRVEdit* editor, int styleNo) {
  TRVStyle* style = editor != nullptr ? editor->Style() : nullptr;
  if (style == nullptr) return 0;
  if (styleNo < 0) styleNo = InnermostEditor(editor)->CurTextStyleNo();
  if (!IsTextStyle(style, styleNo)) styleNo = 0;
  TFontInfo copy = style->TextStyles(styleNo);
  ConvertFont(editor, copy, 1, styleNo);
  return FindOrAddStyle(style, copy, -1, copy.NextStyleNo, true);
}

// Returns the link style's follower when it names a valid text style. Otherwise it builds a
// non-link copy from style 0's look, saving and restoring referenceStyleNo_ because ConvertFont
// reads it.
int TrvActionInsertHyperlink::GetNormalStyleNo(TCustomRVEdit* editor, int styleNo) {
  TRVStyle* style = editor != nullptr ? editor->Style() : nullptr;
  if (style == nullptr) return 0;
  if (styleNo < 0) styleNo = InnermostEditor(editor)->CurTextStyleNo();
  if (!IsTextStyle(style, styleNo)) styleNo = 0;
  const int next = style->TextStyles(styleNo).NextStyleNo;
  if (IsTextStyle(style, next)) return next;
  TFontInfo copy = style->TextStyles(styleNo);
  const int saved = referenceStyleNo_;
  referenceStyleNo_ = 0;
  ConvertFont(editor, copy, 0, styleNo);
  referenceStyleNo_ = saved;
  return FindOrAddStyle(style, copy, -1, -1, true);
}

// Disabled without rvoTagsArePChars, because item tags carry the targets as strings. Also disabled
// with a partially selected table, with a table item anywhere in the selection, or when any test
// throws.
void TrvActionInsertHyperlink::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    if (editor == nullptr || !editor->Options.Contains(rvoTagsArePChars) ||
        editor->RVData().GetPartiallySelectedTable() != nullptr) {
      SetEnabled(false);
      return;
    }
    TCustomRVEdit* inner = InnermostEditor(editor);
    TCustomRVData& data = InnermostData(inner);
    int first, last;
    GetSelectedItemRange(inner, first, last);
    if (inner->SelectionExists())
      for (int i = std::max(0, first); i <= last && i < data.ItemCount(); ++i)
        if (data.GetItemStyle(i) == rvsTable) {
          SetEnabled(false);
          return;
        }
    SetEnabled(true);
  } catch (...) {
    SetEnabled(false);
  }
}

// With no selection, first tries to select a whole item near the caret. That is the caret's link
// item, the link just before when the caret is at an item start that is not a paragraph start, or
// the link just after when the caret is at an item end. Failing that, it selects a picture (if
// SetToPictures) or a non-text item the handler gives a target for. This changes the editor's
// selection as a side effect.
bool TrvActionInsertHyperlink::GetSelectionTarget(TCustomRVEdit* editor, AnsiString& target) {
  TCustomRVEdit* inner = InnermostEditor(editor);
  TCustomRVData& data = InnermostData(inner);
  TRVStyle* style = editor->Style();
  auto isLinkText = [&](int itemNo) {
    const int s = data.GetItemStyle(itemNo);
    return IsTextStyle(style, s) && style->TextStyles(s).Jump;
  };
  auto selectItem = [&](int itemNo) {
    inner->SetSelectionBounds(itemNo, data.GetOffsBeforeItem(itemNo), itemNo,
                              data.GetOffsAfterItem(itemNo));
    inner->Invalidate();
  };
  if (!inner->SelectionExists()) {
    int itemNo, offset;
    if (CaretItem(inner, itemNo, offset) && itemNo >= 0 && itemNo < data.ItemCount()) {
      int found = -1;
      if (isLinkText(itemNo))
        found = itemNo;
      else if (offset <= data.GetOffsBeforeItem(itemNo) && !data.IsParaStart(itemNo) &&
               itemNo > 0 && isLinkText(itemNo - 1))
        found = itemNo - 1;
      else if (offset >= data.GetOffsAfterItem(itemNo) && itemNo + 1 < data.ItemCount() &&
               !data.IsParaStart(itemNo + 1) && isLinkText(itemNo + 1))
        found = itemNo + 1;
      if (found < 0) {
        const int kind = data.GetItemStyle(itemNo);
        if ((kind == rvsPicture || kind == rvsHotPicture) && SetToPictures) {
          found = itemNo;
        } else if (kind < 0 && OnGetHyperlinkTargetFromItem.Assigned()) {
          AnsiString t;
          OnGetHyperlinkTargetFromItem(this, editor, &data, itemNo, t);
          if (!t.empty()) found = itemNo;
        }
      }
      if (found >= 0) selectItem(found);
    }
  }
  // Every contributing item must carry the same tag, or target ends empty. Plain text items
  // contribute their tag too, so link text mixed with plain text yields an empty target. Returns
  // False only when there is still no selection.
  target.clear();
  if (!inner->SelectionExists()) return false;
  int first, last;
  GetSelectedItemRange(inner, first, last);
  bool any = false;
  for (int i = std::max(0, first); i <= last && i < data.ItemCount(); ++i) {
    const int kind = data.GetItemStyle(i);
    AnsiString contribution;
    bool contributes = false;
    if (kind >= 0 || ((kind == rvsPicture || kind == rvsHotPicture) && SetToPictures)) {
      contribution = data.GetItemTag(i);
      contributes = true;
    } else if (OnGetHyperlinkTargetFromItem.Assigned()) {
      OnGetHyperlinkTargetFromItem(this, editor, &data, i, contribution);
      contributes = !contribution.empty();
    }
    if (!contributes) continue;
    if (!any) {
      target = contribution;
      any = true;
    } else if (contribution != target) {
      target.clear();
      break;
    }
  }
  return true;
}

// False when no dialog is registered or the user cancels. On OK the chosen colours are written
// back into the action, so later links use them.
bool TrvActionInsertHyperlink::ShowHyperlinkDialog(bool insertMode, AnsiString& text,
                                                   AnsiString& target) {
  TRVActionPropertyDialog dialog = FindActionPropertyClass("TTRVActionPropertyHyperLink");
  if (!dialog) return false;
  TRVHyperlinkDialogData data;
  TCustomRVEdit* editor = GetControl(nullptr);
  data.ReadOnlyMode = editor != nullptr && InnermostEditor(editor)->ReadOnly();
  data.TextColor = Color;
  data.TextBackColor = BackColor;
  data.HoverTextColor = HoverColor;
  data.HoverTextBackColor = HoverBackColor;
  data.InsertMode = insertMode;
  if (!insertMode) {
    // In edit mode an empty caption is shown as RVAMessage(345).
    data.Text = text.empty() ? RVAMessage(345) : text;
    data.Target = target;
  }
  if (!dialog(data)) return false;
  Color = data.TextColor;
  BackColor = data.TextBackColor;
  HoverColor = data.HoverTextColor;
  HoverBackColor = data.HoverTextBackColor;
  text = data.Text;
  target = data.Target;
  return true;
}

// Runs as one undo group. A nonempty target restyles the selection as links (userData 1); an empty
// one restores style 0's look (userData 0). The scope guard puts the reference back to -1 even if
// this throws.
void TrvActionInsertHyperlink::ApplyHyperlink(TCustomRVEdit* editor, const AnsiString& target) {
  TCustomRVEdit* inner = InnermostEditor(editor);
  auto group = inner->UndoGroupScope(rvutTag);
  referenceStyleNo_ = 0;
  TScopeGuard reset([this] { referenceStyleNo_ = -1; });
  ApplyToEditor(editor, target.empty() ? 0 : 1);
  TCustomRVData& data = InnermostData(inner);
  int first, last;
  GetSelectedItemRange(inner, first, last);
  for (int i = std::max(0, first); i <= last && i < data.ItemCount(); ++i) {
    const int kind = data.GetItemStyle(i);
    const bool picture = kind == rvsPicture || kind == rvsHotPicture;
    // A picture with a target is a hot picture, one without a plain picture.
    if (picture && SetToPictures && ValidProperties.Contains(rvhlJump))
      data.SetPictureHot(i, !target.empty());
    // Text items and pictures take the target as their tag, an empty one too. Other items are left
    // to OnApplyHyperlinkToItem.
    if (kind >= 0 || (picture && SetToPictures))
      data.SetItemTag(i, target);
    else
      OnApplyHyperlinkToItem(this, editor, &data, i, target);
  }
  editor->Invalidate();
}

void TrvActionInsertHyperlink::PerformOnTarget(TObject* targetObject) {
  TCustomRVEdit* editor = GetControl(targetObject);
  if (editor == nullptr) return;
  AnsiString target;
  const bool hasSelection = GetSelectionTarget(editor, target);
  AnsiString text = InnermostEditor(editor)->GetSelText();
  // A caption spanning lines is not offered in the dialog.
  if (text.find_first_of("\r\n") != AnsiString::npos) text.clear();
  if (!ShowHyperlinkDialog(!hasSelection, text, target)) return;
  // Applying or inserting changes the current text style; it is set back afterwards.
  const int remembered = editor->CurTextStyleNo();
  if (hasSelection) {
    ApplyHyperlink(editor, EncodeTarget(target));
  } else {
    // The caption goes in as one item that carries the target from the start.
    TCustomRVEdit* inner = InnermostEditor(editor);
    inner->InsertTaggedText(AnsiToWide(text), GetHyperlinkStyleNo(editor, -1),
                            EncodeTarget(target));
  }
  editor->SetCurTextStyleNo(remembered);
}

void TrvActionInsertHyperlink::DetectURL(TCustomRVEdit* editor) {
  if (editor == nullptr || !editor->Options.Contains(rvoTagsArePChars)) return;
  TCustomRVEdit* inner = InnermostEditor(editor);
  if (inner->SelectionExists()) return;
  TRVStyle* style = editor->Style();
  TCustomRVData& data = InnermostData(inner);
  int itemNo, offset;
  if (!CaretItem(inner, itemNo, offset) || itemNo < 0 || itemNo >= data.ItemCount()) return;
  const int styleNo = data.GetItemStyle(itemNo);
  if (!IsTextStyle(style, styleNo) || style->TextStyles(styleNo).Jump || offset <= 1) return;
  const WideString text = data.GetItemTextW(itemNo);
  const int caret = std::min<int>(offset - 1, static_cast<int>(text.size()));
  int start = caret;
  while (start > 0 && text[static_cast<std::size_t>(start - 1)] != u' ')
    --start;
  int end = caret;
  if (start < end && IsOpeningMark(text[static_cast<std::size_t>(start)])) ++start;
  if (start < end && IsClosingMark(text[static_cast<std::size_t>(end - 1)])) --end;
  if (start >= end) return;
  const WideString word =
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  const bool url = RVIsURL(word);
  const bool email = !url && RVIsEmailAddress(word);
  if (!url && !email) return;

  TRVDocument& doc = editor->RVData();
  const int caretPos = doc.CaretPosition();
  // Item offsets are one-based here, hence start + 1 and end + 1: positions 5 to 14 in the example
  // above.
  const int from = data.ItemOffsetToPosition(itemNo, start + 1);
  const int to = data.ItemOffsetToPosition(itemNo, end + 1);
  const int remembered = inner->CurTextStyleNo();
  const int linkStyle = GetHyperlinkStyleNo(editor, styleNo);
  AnsiString target = WideToAnsi(word);
  // An e-mail address is stored as a "mailto:" target.
  if (email) target = "mailto:" + target;
  {
    auto group = inner->UndoGroupScope(rvutTag);
    doc.SetSelectionPositions(from, to);
    inner->ApplyTextStyle(linkStyle);
    int linkItem, linkOffset;
    // The lookup uses one position past the link's start, which lies inside the restyled run.
    if (data.PositionToItemOffset(from + 1, linkItem, linkOffset))
      data.SetItemTag(linkItem, EncodeTarget(target));
    // The caret goes back where it was, after a dropped closing mark too.
    doc.SetSelectionPositions(caretPos, caretPos);
  }
  // Puts back the style that was current before the restyle, so typing goes on in it.
  inner->SetCurTextStyleNo(remembered);
  editor->Invalidate();
}

// Acts only when the caret is at the very end of a link item whose style is also the current
// style. The current style is then switched to the non-link one, so the next typed character is
// not part of the link. A caret inside the link changes nothing.
void TrvActionInsertHyperlink::TerminateHyperlink(TCustomRVEdit* editor) {
  if (editor == nullptr) return;
  TCustomRVEdit* inner = InnermostEditor(editor);
  if (inner->SelectionExists()) return;
  TRVStyle* style = editor->Style();
  TCustomRVData& data = InnermostData(inner);
  int itemNo, offset;
  if (!CaretItem(inner, itemNo, offset) || itemNo < 0 || itemNo >= data.ItemCount()) return;
  const int current = inner->CurTextStyleNo();
  if (current != data.GetItemStyle(itemNo) || !IsTextStyle(style, current) ||
      !style->TextStyles(current).Jump)
    return;
  if (offset < data.GetOffsAfterItem(itemNo)) return;
  inner->SetCurTextStyleNo(GetNormalStyleNo(editor, -1));
}
