// Removing the styles a document no longer uses, so that a sheet does not keep growing with
// every document opened into the same editor.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVStyle.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <vector>

namespace {

int StyleNumberOf(const QTextFormat& format) {
  return format.hasProperty(RVProp::StyleNo) ? format.intProperty(RVProp::StyleNo) : 0;
}

void MarkUsed(std::vector<bool>& used, int number) {
  if (number >= 0 && number < static_cast<int>(used.size()))
    used[static_cast<std::size_t>(number)] = true;
}

// Adds the styles that used ones name as their next style, until nothing new comes in.
template <typename NextOf> void AddNextStyles(std::vector<bool>& used, NextOf nextOf) {
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t i = 0; i < used.size(); ++i) {
      const int next = used[i] ? nextOf(static_cast<int>(i)) : -1;
      if (next >= 0 && next < static_cast<int>(used.size()) &&
          !used[static_cast<std::size_t>(next)]) {
        used[static_cast<std::size_t>(next)] = true;
        grown = true;
      }
    }
  }
}

// The new number of every style: the kept ones counted from 0, the others -1. With `keepAll`
// every style keeps its number.
std::vector<int> NumbersOfKept(const std::vector<bool>& used, bool keepAll) {
  std::vector<int> map(used.size(), -1);
  int next = 0;
  for (std::size_t i = 0; i < used.size(); ++i)
    if (keepAll || used[i]) map[i] = next++;
  return map;
}

// For the items: a removed style is never met, so any number serves.
std::vector<int> ForItems(std::vector<int> map) {
  for (int& n : map)
    if (n < 0) n = 0;
  return map;
}

int Mapped(const std::vector<int>& map, int number) {
  return number >= 0 && number < static_cast<int>(map.size())
             ? map[static_cast<std::size_t>(number)]
             : -1;
}

template <typename T> void Keep(std::vector<T>& styles, const std::vector<int>& map) {
  std::vector<T> kept;
  for (std::size_t i = 0; i < styles.size() && i < map.size(); ++i)
    if (map[i] >= 0) kept.push_back(std::move(styles[i]));
  styles = std::move(kept);
}

} // namespace

void TRVStyle::KeepStyles(const std::vector<int>& textMap, const std::vector<int>& paraMap,
                          const std::vector<int>& listMap) {
  Keep(textStyles_, textMap);
  Keep(paraStyles_, paraMap);
  Keep(listStyles_, listMap);
  for (TFontInfo& style : textStyles_)
    if (style.NextStyleNo >= 0) style.NextStyleNo = Mapped(textMap, style.NextStyleNo);
  for (TParaInfo& style : paraStyles_)
    if (style.NextParaNo >= 0) style.NextParaNo = Mapped(paraMap, style.NextParaNo);
  textIndex_.built = textIndexIgnoring_.built = paraIndex_.built = listIndex_.built = false;
  Changed();
}

void TRVDocument::DeleteUnusedStyles(bool textStyles, bool paraStyles, bool listStyles) {
  std::vector<bool> text(static_cast<std::size_t>(style_->TextStyleCount()));
  std::vector<bool> para(static_cast<std::size_t>(style_->ParaStyleCount()));
  std::vector<bool> list(static_cast<std::size_t>(style_->ListStyleCount()));
  MarkUsed(text, 0);
  MarkUsed(para, 0);
  // Every block counts, the empty ones Qt keeps around tables too: whatever number the document
  // holds must still name a style afterwards.
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next()) {
    const QTextBlockFormat bf = b.blockFormat();
    MarkUsed(para, bf.intProperty(RVProp::ParaNo));
    if (bf.hasProperty(RVProp::ListNo)) MarkUsed(list, bf.intProperty(RVProp::ListNo));
    MarkUsed(text, StyleNumberOf(b.charFormat()));
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.isValid() && f.charFormat().objectType() == QTextFormat::NoObject)
        MarkUsed(text, StyleNumberOf(f.charFormat()));
    }
    // A cursor made on the block, unlike one moved there, does not lay the block out.
    if (QTextTable* t = QTextCursor(b).currentTable())
      MarkUsed(para, t->format().intProperty(RVProp::ParaNo));
  }
  const TRVStyle& sheet = *style_;
  AddNextStyles(text, [&](int i) { return sheet.TextStyles(i).NextStyleNo; });
  AddNextStyles(para, [&](int i) { return sheet.ParaStyles(i).NextParaNo; });
  const std::vector<int> textMap = NumbersOfKept(text, !textStyles);
  const std::vector<int> paraMap = NumbersOfKept(para, !paraStyles);
  const std::vector<int> listMap = NumbersOfKept(list, !listStyles);
  auto unchanged = [](const std::vector<int>& map) {
    for (std::size_t i = 0; i < map.size(); ++i)
      if (map[i] != static_cast<int>(i)) return false;
    return true;
  };
  if (unchanged(textMap) && unchanged(paraMap) && unchanged(listMap)) return;

  const bool modified = Modified();
  const int anchor = cursor_.anchor(), position = cursor_.position();
  RenumberStyles(ForItems(textMap), ForItems(paraMap), ForItems(listMap));
  style_->KeepStyles(textMap, paraMap, listMap);
  RefreshFormats();
  typingStyle_ = -1;
  heightEstimate_ = -1;
  ItemsChanged();
  ClearUndo();
  SetModified(modified);
  cursor_.setPosition(anchor);
  cursor_.setPosition(position, QTextCursor::KeepAnchor);
}
