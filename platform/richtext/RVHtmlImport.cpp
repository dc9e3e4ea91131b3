#include "platform/richtext/RVHtmlImport.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVScratch_p.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Clipbrd.h"
#include "platform/ui/QtBridge.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace {

// Deep enough for every page a person or a word processor writes; Qt's parser takes about
// 80 ms for 1,000 nested tags and grows with the square of the depth.
constexpr int kMaxTagNesting = 128;
// Picture files read for a page without a picture handler.
constexpr std::int64_t kMaxPictureFileSize = 64LL * 1024 * 1024;

TColor ToTColor(const QColor& c) {
  return static_cast<TColor>(c.red()) | (static_cast<TColor>(c.green()) << 8) |
         (static_cast<TColor>(c.blue()) << 16);
}

// A brush's colour; "transparent" (no alpha) is no colour.
bool Painted(const QBrush& brush) {
  return brush.style() != Qt::NoBrush && brush.color().alpha() > 0;
}

int Rounded(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6)));
}

bool IsVoidElement(const QString& name) {
  static const char* const kVoid[] = {"area",  "base",  "br",       "col",   "embed", "hr",
                                      "img",   "input", "link",     "meta",  "param", "source",
                                      "track", "wbr",   "basefont", "frame", "keygen"};
  for (const char* v : kVoid)
    if (name == QLatin1String(v)) return true;
  return false;
}

bool IsRawTextElement(const QString& name) {
  return name == QLatin1String("script") || name == QLatin1String("style") ||
         name == QLatin1String("textarea") || name == QLatin1String("title");
}

bool IsMarker(QChar c) {
  return c.unicode() == kHtmlFragmentStart || c.unicode() == kHtmlFragmentEnd;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pre-pass and decoding

namespace {

// Qt marks every item of a list again for each item it adds to the list, so a list of n items
// costs n * n: the pre-pass cuts longer lists into lists of this many items, one after the other,
// each a copy of the list's start tag. Only the first keeps the list's space above and only the
// last its space below, so the items come out as they would from one list.
constexpr int kListItemsAtOnce = 64;

// A list's start tag with more declarations in its style attribute.
QString WithStyle(QStringView tag, QLatin1String declarations) {
  static const QRegularExpression kStyle(
      QStringLiteral("\\sstyle\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
      QRegularExpression::CaseInsensitiveOption);
  const QString text = tag.toString();
  const QRegularExpressionMatch m = kStyle.match(text);
  if (!m.hasMatch()) {
    const qsizetype close = text.endsWith(QLatin1String("/>")) ? text.size() - 2
                            : text.endsWith(QLatin1Char('>'))  ? text.size() - 1
                                                               : text.size();
    return text.left(close) + QLatin1String(" style=\"") + declarations + QLatin1String("\"") +
           text.mid(close);
  }
  int group = 1;
  while (m.capturedStart(group) < 0)
    ++group;
  const QString value = m.captured(group);
  return text.left(m.capturedStart()) + QLatin1String(" style=\"") + value +
         QLatin1String(
             value.trimmed().endsWith(QLatin1Char(';')) || value.trimmed().isEmpty() ? "" : ";") +
         declarations + QLatin1String("\"") + text.mid(m.capturedEnd());
}

void NestingPass(const QString& html, int maxDepth, std::vector<int>* countItems,
                 const std::vector<int>* listItems, QString* result);

} // namespace

QString LimitHtmlNesting(const QString& html, int maxDepth) {
  // Two passes: the first counts the items of each list, so that the second knows where a long
  // list ends when it cuts it.
  std::vector<int> listItems;
  NestingPass(html, maxDepth, &listItems, nullptr, nullptr);
  QString out;
  NestingPass(html, maxDepth, nullptr, &listItems, &out);
  return out;
}

namespace {

void NestingPass(const QString& html, int maxDepth, std::vector<int>* countItems,
                 const std::vector<int>* listItems, QString* result) {
  struct Open {
    QString Name;
    bool Dropped;
    int List = -1; // a kept list: its number in the page
    int Items = 0;
    QString Tag = {};
  };
  std::vector<Open> stack;
  int kept = 0, lists = 0;
  QString scratch;
  QString& out = result != nullptr ? *result : scratch;
  out.reserve(result != nullptr ? html.size() : 0);
  const qsizetype n = html.size();
  qsizetype i = 0;
  auto pop = [&] {
    if (!stack.back().Dropped) --kept;
    stack.pop_back();
  };
  while (i < n) {
    const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
    if (lt < 0) {
      out += QStringView(html).mid(i);
      break;
    }
    out += QStringView(html).mid(i, lt - i);
    i = lt;
    if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
      const qsizetype close = html.indexOf(QLatin1String("-->"), i + 4);
      const qsizetype end = close < 0 ? n : close + 3;
      out += QStringView(html).mid(i, end - i);
      i = end;
      continue;
    }
    qsizetype j = i + 1;
    const bool closing = j < n && html[j] == QLatin1Char('/');
    if (closing) ++j;
    const qsizetype nameStart = j;
    while (j < n && (html[j].isLetterOrNumber() || html[j] == QLatin1Char('-') ||
                     html[j] == QLatin1Char(':')))
      ++j;
    if (j == nameStart) {
      if (!closing && j < n && (html[j] == QLatin1Char('!') || html[j] == QLatin1Char('?'))) {
        const qsizetype close = html.indexOf(QLatin1Char('>'), j);
        const qsizetype end = close < 0 ? n : close + 1;
        out += QStringView(html).mid(i, end - i);
        i = end;
      } else {
        out += html[i]; // a lone "<" is text
        ++i;
      }
      continue;
    }
    const QString name = html.mid(nameStart, j - nameStart).toLower();
    QChar quote;
    while (j < n) {
      const QChar d = html[j];
      if (quote.isNull()) {
        if (d == QLatin1Char('"') || d == QLatin1Char('\''))
          quote = d;
        else if (d == QLatin1Char('>'))
          break;
      } else if (d == quote) {
        quote = QChar();
      }
      ++j;
    }
    const qsizetype end = j < n ? j + 1 : n;
    const QStringView tag = QStringView(html).mid(i, end - i);
    i = end;
    if (closing) {
      auto it =
          std::find_if(stack.rbegin(), stack.rend(), [&](const Open& o) { return o.Name == name; });
      if (it == stack.rend()) {
        out += tag;
        continue;
      }
      const bool dropped = it->Dropped;
      const auto keep = static_cast<std::size_t>(stack.rend() - it) - 1;
      while (stack.size() > keep)
        pop();
      if (!dropped) out += tag;
      continue;
    }
    // The closings HTML implies, so that a run of unclosed paragraphs or cells is no nesting.
    auto topIs = [&](std::initializer_list<const char*> names) {
      if (stack.empty()) return false;
      for (const char* n2 : names)
        if (stack.back().Name == QLatin1String(n2)) return true;
      return false;
    };
    if (name == QLatin1String("p") || name == QLatin1String("li") || name == QLatin1String("dt") ||
        name == QLatin1String("dd") || name == QLatin1String("option")) {
      if (topIs({"p"}) || (name != QLatin1String("p") && topIs({name.toLatin1().constData()})))
        pop();
    } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
      if (topIs({"td", "th"})) pop();
    } else if (name == QLatin1String("tr")) {
      if (topIs({"td", "th"})) pop();
      if (topIs({"tr"})) pop();
    }
    const bool selfClosing = tag.size() >= 2 && tag[tag.size() - 2] == QLatin1Char('/');
    if (IsVoidElement(name) || selfClosing) {
      out += tag;
      continue;
    }
    const bool drop = kept >= maxDepth;
    if (!drop && name == QLatin1String("li") && !stack.empty() && stack.back().List >= 0) {
      Open& list = stack.back();
      if (countItems != nullptr) ++(*countItems)[static_cast<std::size_t>(list.List)];
      if (listItems != nullptr && list.Items > 0 && list.Items % kListItemsAtOnce == 0) {
        const bool last =
            list.Items + kListItemsAtOnce >= (*listItems)[static_cast<std::size_t>(list.List)];
        out += QLatin1String("</") + list.Name + QLatin1Char('>');
        out += WithStyle(list.Tag, last ? QLatin1String("margin-top:0px")
                                        : QLatin1String("margin-top:0px;margin-bottom:0px"));
      }
      ++list.Items;
    }
    stack.push_back({name, drop});
    const bool isList = name == QLatin1String("ul") || name == QLatin1String("ol");
    if (!drop && isList) {
      stack.back().List = lists++;
      if (countItems != nullptr) countItems->push_back(0);
      if (listItems != nullptr) stack.back().Tag = tag.toString();
    }
    if (!drop) {
      ++kept;
      const bool cut = isList && listItems != nullptr &&
                       (*listItems)[static_cast<std::size_t>(lists - 1)] > kListItemsAtOnce;
      out += cut ? WithStyle(tag, QLatin1String("margin-bottom:0px")) : tag.toString();
    }
    if (IsRawTextElement(name)) {
      const qsizetype close = html.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
      const qsizetype rawEnd = close < 0 ? n : close;
      if (!drop) out += QStringView(html).mid(i, rawEnd - i);
      i = rawEnd;
    }
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Class rules resolved before Qt reads the page

namespace {

// Qt's style matching finds the rules of an element by its name and its id; rules that name a
// class are tried on every element (and again on its ancestors), so a page with n class rules
// used by n elements costs n * n. The pass below does that matching with a hash from class name
// to rules and hands Qt each element's matched class rules as rules for an id of its own: one
// look-up per element. It does so only for style sheets in a shape whose meaning in Qt it knows
// exactly (selectors of an element name, classes, or both; plain declarations); any other page
// goes to Qt as it is.
//
// Why this gives Qt's own result: Qt sorts an element's matched rules by a weight (the rule's
// number in its sheet plus 256 times the selector's specificity; equal weights in the reverse of
// the order they were found) and applies their declarations in that order, before the element's
// attributes; an ancestor's matched rules are applied again for inherited properties. The id
// rules of an element repeat its class rules in that same order, with a weight above every
// element-name rule, and the page's element-name rules stay where they are. Where an element-name
// rule would come after a class rule (a sheet of thousands of rules) the page goes to Qt as it
// is. The added id also makes the element an anchor of that name: the reader takes links from
// their targets only, so that leaves the document as it was.

bool IsCssSpace(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

bool IsNameStart(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool IsNameChar(QChar c) {
  return IsNameStart(c) || (c.unicode() >= '0' && c.unicode() <= '9') || c.unicode() == '-';
}

bool IsDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}

struct CssSelector {
  QString Element; // lower case; empty for none
  QStringList Classes;
};

struct CssRule {
  std::vector<CssSelector> Selectors;
  QStringView Block; // between the braces
};

// A <style> element's rules and where its text lies in the page.
struct CssSheet {
  qsizetype From, To;
  std::vector<CssRule> Rules;
};

// A style sheet in the shape the pass knows, token by token as Qt's scanner reads it: comments
// are blanks, blanks before "{" and "," belong to them. False for anything else.
class CssSheetReader {
public:
  explicit CssSheetReader(QStringView text) : s_(text) {}

  bool Read(std::vector<CssRule>& rules) {
    for (;;) {
      if (!Blanks()) return false;
      if (i_ == s_.size()) return true;
      CssRule rule;
      if (!Selectors(rule) || !Block(rule)) return false;
      rules.push_back(std::move(rule));
    }
  }

private:
  QChar At(qsizetype k) const { return k < s_.size() ? s_[k] : QChar(); }

  // Blanks and comments; false for a comment without end.
  bool Blanks() {
    for (;;) {
      while (i_ < s_.size() && IsCssSpace(s_[i_]))
        ++i_;
      if (At(i_) != u'/' || At(i_ + 1) != u'*') return true;
      const qsizetype end = s_.indexOf(u"*/", i_ + 2);
      if (end < 0) return false;
      i_ = end + 2;
    }
  }

  bool Name(QString* name = nullptr) {
    const qsizetype from = i_;
    if (At(i_) == u'-') ++i_;
    if (!IsNameStart(At(i_))) return false;
    while (IsNameChar(At(i_)))
      ++i_;
    if (name != nullptr) *name = s_.mid(from, i_ - from).toString();
    return true;
  }

  bool Selectors(CssRule& rule) {
    for (;;) {
      CssSelector sel;
      if (At(i_) != u'.') {
        if (!Name(&sel.Element)) return false;
        sel.Element = sel.Element.toLower();
      }
      while (At(i_) == u'.') {
        ++i_;
        QString name;
        if (!Name(&name)) return false;
        sel.Classes.push_back(name);
      }
      rule.Selectors.push_back(std::move(sel));
      while (IsCssSpace(At(i_)))
        ++i_;
      if (At(i_) == u'{') return true;
      if (At(i_) != u',') return false;
      ++i_;
      if (!Blanks()) return false;
    }
  }

  bool Block(CssRule& rule) {
    const qsizetype start = ++i_;
    for (;;) {
      if (!Blanks()) return false;
      if (At(i_) == u'}') break;
      if (At(i_) == u';') {
        ++i_;
        continue;
      }
      if (!Declaration()) return false;
      if (!Blanks()) return false;
      if (At(i_) != u'}' && At(i_) != u';') return false;
    }
    rule.Block = s_.mid(start, i_ - start);
    ++i_;
    return true;
  }

  bool Declaration() {
    if (!Name() || At(i_) == u'(' || !Blanks() || At(i_) != u':') return false;
    ++i_;
    if (!Blanks() || !Term(true)) return false;
    for (;;) {
      const qsizetype before = i_;
      if (!Blanks()) return false;
      if (At(i_) == u',' || At(i_) == u'/') {
        ++i_;
        if (!Blanks() || !Term(true)) return false;
        continue;
      }
      if (At(i_) == u'!') {
        ++i_;
        if (!Blanks()) return false;
        QString word;
        return Name(&word) && word.compare(QLatin1String("important"), Qt::CaseInsensitive) == 0;
      }
      if (At(i_) == u';' || At(i_) == u'}') {
        i_ = before;
        return true;
      }
      if (!Term(true)) return false;
    }
  }

  // A number (with a unit or a percent sign), a name, a string, a colour or, where allowed, a
  // function of such terms.
  bool Term(bool functionAllowed) {
    const QChar c = At(i_);
    if (c == u'-' && (IsDigit(At(i_ + 1)) || (At(i_ + 1) == u'.' && IsDigit(At(i_ + 2))))) ++i_;
    if (IsDigit(At(i_)) || (At(i_) == u'.' && IsDigit(At(i_ + 1)))) {
      while (IsDigit(At(i_)))
        ++i_;
      if (At(i_) == u'.') {
        ++i_;
        if (!IsDigit(At(i_))) return false;
        while (IsDigit(At(i_)))
          ++i_;
      }
      if (At(i_) == u'%') {
        ++i_;
        return true;
      }
      if (At(i_) == u'-' || IsNameStart(At(i_))) return Name();
      return true;
    }
    if (c == u'"' || c == u'\'') {
      for (++i_; i_ < s_.size() && s_[i_] != c; ++i_) {
        const char16_t u = s_[i_].unicode();
        if (u == 0 || u == '\\' || u == '\n' || u == '\r' || u == '\f') return false;
      }
      if (i_ == s_.size()) return false;
      ++i_;
      return true;
    }
    if (c == u'#') {
      const qsizetype from = ++i_;
      while (IsNameChar(At(i_)))
        ++i_;
      return i_ > from;
    }
    QString name;
    if (!Name(&name)) return false;
    if (At(i_) != u'(') return true;
    // url() is a token of its own to Qt's scanner.
    if (!functionAllowed || name.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0)
      return false;
    ++i_;
    for (;;) {
      if (!Blanks()) return false;
      if (At(i_) == u')') {
        ++i_;
        return true;
      }
      if (At(i_) == u',' || At(i_) == u'/') {
        ++i_;
        continue;
      }
      if (!Term(false)) return false;
    }
  }

  QStringView s_;
  qsizetype i_ = 0;
};

// The page's markup as Qt's HTML parser reads it: every "<" opens a tag, words are quoted or end
// at a blank, "=", "<", ">" or "/>".
class HtmlTagReader {
public:
  explicit HtmlTagReader(QStringView page) : t_(page) {}

  struct Tag {
    qsizetype Start = 0, NameEnd = 0, End = 0;
    bool Closing = false, Exclamation = false, SelfClosed = false;
    QString Name;
    std::vector<std::pair<QString, QStringView>> Attributes; // names in lower case
    // An entity in the name, an attribute's name or the class (Qt decodes them there).
    bool Entity = false;
  };

  qsizetype Pos() const { return pos_; }
  bool AtEnd() const { return pos_ >= t_.size(); }
  // To the next "<": false at the end.
  bool SkipText() {
    const qsizetype lt = t_.indexOf(u'<', pos_);
    pos_ = lt < 0 ? t_.size() : lt;
    return lt >= 0;
  }

  // The tag at "<".
  Tag Read() {
    Tag tag;
    tag.Start = pos_++;
    EatSpace();
    if (Has(u'!')) {
      tag.Exclamation = true;
      ++pos_;
      if (Has(u'-') && Has(u'-', 1)) {
        const qsizetype end = t_.indexOf(u"-->", pos_ + 2);
        pos_ = end >= 0 ? end + 3 : t_.size();
      } else {
        SkipPast();
      }
      tag.End = pos_;
      return tag;
    }
    if (Has(u'/')) {
      tag.Closing = true;
      ++pos_;
      tag.Name = Word(tag.Entity).toString().toLower().trimmed();
      SkipPast();
      tag.End = pos_;
      return tag;
    }
    tag.Name = Word(tag.Entity).toString().toLower();
    tag.NameEnd = pos_;
    if (pos_ < t_.size() && t_[pos_].isSpace()) {
      while (pos_ < t_.size()) {
        EatSpace();
        if (Has(u'>') || Has(u'/')) break;
        bool valueEntity = false;
        const QString key = Word(tag.Entity).toString().toLower();
        if (key.isEmpty()) break;
        QStringView value = u"1";
        EatSpace();
        if (Has(u'=')) {
          ++pos_;
          EatSpace();
          value = Word(valueEntity);
        }
        if (value.isEmpty()) continue;
        tag.Entity |= valueEntity && key == QLatin1String("class");
        tag.Attributes.emplace_back(key, value);
      }
    }
    while (pos_ < t_.size() && t_[pos_] != u'>') {
      if (t_[pos_] == u'/') tag.SelfClosed = true;
      ++pos_;
    }
    ++pos_;
    tag.End = std::min(pos_, t_.size());
    return tag;
  }

private:
  bool Has(QChar c, qsizetype ahead = 0) const {
    return pos_ + ahead < t_.size() && t_[pos_ + ahead] == c;
  }
  void EatSpace() {
    while (pos_ < t_.size() && t_[pos_].isSpace() && t_[pos_] != QChar::ParagraphSeparator)
      ++pos_;
  }
  void SkipPast() {
    while (pos_ < t_.size())
      if (t_[pos_++] == u'>') break;
  }
  // Entities are left as they are (a decoded one never ends a word early); `entity` tells.
  QStringView Word(bool& entity) {
    const qsizetype n = t_.size();
    if (Has(u'"')) {
      const qsizetype from = ++pos_;
      while (pos_ < n && t_[pos_] != u'"')
        ++pos_;
      const QStringView word = t_.mid(from, pos_ - from);
      if (pos_ < n) ++pos_;
      entity |= word.contains(u'&');
      return word;
    }
    if (Has(u'\'')) {
      const qsizetype from = ++pos_;
      while (pos_ < n) {
        const QChar c = t_[pos_++];
        if (c == u'\'' && t_[pos_ - 2] != u'\\') return t_.mid(from, pos_ - 1 - from);
      }
      return t_.mid(from, pos_ - from);
    }
    const qsizetype from = pos_;
    while (pos_ < n) {
      const QChar c = t_[pos_];
      if (c == u'>' || (c == u'/' && pos_ + 1 < n && t_[pos_ + 1] == u'>') || c == u'<' ||
          c == u'=' || c.isSpace())
        break;
      ++pos_;
    }
    const QStringView word = t_.mid(from, pos_ - from);
    entity |= word.contains(u'&');
    return word;
  }

  QStringView t_;
  qsizetype pos_ = 0;
};

// Null when the tag has none.
QStringView FirstAttribute(const std::vector<std::pair<QString, QStringView>>& attributes,
                           QLatin1String key) {
  for (const auto& [name, value] : attributes)
    if (name == key) return value;
  return QStringView();
}

// Where a matched selector stands in Qt's order: by weight, and equal weights in the reverse of
// the order Qt finds them (sheet by sheet, the rules without element name first in sheet order,
// then those of the element's name in reverse sheet order).
struct CssMatch {
  unsigned Weight = 0;
  int Sheet = 0, Group = 0, Rule = 0, Selector = 0;
  // Qt's finding order.
  std::tuple<int, int, int, int> Found() const {
    return Group == 0 ? std::tuple(Sheet, 0, Rule, Selector)
                      : std::tuple(Sheet, 1, -Rule, -Selector);
  }
  bool operator<(const CssMatch& o) const {
    if (Weight != o.Weight) return Weight < o.Weight;
    return Found() > o.Found();
  }
};

CssMatch MatchOf(int sheet, int rule, int selector, const CssSelector& sel) {
  const unsigned specificity =
      (sel.Element.isEmpty() ? 0u : 1u) + 0x10u * static_cast<unsigned>(sel.Classes.size());
  return {static_cast<unsigned>(rule) + specificity * 0x100u, sheet, sel.Element.isEmpty() ? 0 : 1,
          rule, selector};
}

qsizetype ClassSelectors(const std::vector<CssSheet>& sheets) {
  qsizetype n = 0;
  for (const CssSheet& sheet : sheets)
    for (const CssRule& rule : sheet.Rules)
      for (const CssSelector& sel : rule.Selectors)
        n += sel.Classes.empty() ? 0 : 1;
  return n;
}

} // namespace

QString ResolveClassRules(const QString& page, int fewest) {
  if (!page.contains(QLatin1String("</style"), Qt::CaseInsensitive)) return page;
  // Qt adds a sheet when its </style> comes; the pass needs all of them before the first element
  // with a class, and nothing that brings rules from elsewhere (link, @import).
  struct Classed {
    qsizetype NameEnd;
    QString Key; // name, then the class attribute
  };
  std::vector<CssSheet> sheets;
  std::vector<Classed> classed;
  qsizetype longestId = 0;
  HtmlTagReader reader(page);
  while (reader.SkipText()) {
    const HtmlTagReader::Tag tag = reader.Read();
    if (tag.Exclamation || tag.Closing) continue;
    if (tag.Entity || tag.Name == QLatin1String("link")) return page;
    longestId = std::max(longestId, FirstAttribute(tag.Attributes, QLatin1String("id")).size());
    const QStringView cls = FirstAttribute(tag.Attributes, QLatin1String("class"));
    if (!cls.isNull()) {
      for (QChar c : tag.Name)
        if (c.unicode() < 0x20 || c.unicode() >= 0x80) return page;
      // Qt's matching of a few class rules costs little per element: such pages are not read on.
      if (classed.empty() && ClassSelectors(sheets) < std::max(fewest, 1)) return page;
      classed.push_back({tag.NameEnd, tag.Name + QChar(0) + cls.toString()});
    }
    if (tag.Name != QLatin1String("style")) continue;
    // Qt takes the text up to the next end tag as the sheet; only plain text is read here.
    if (tag.SelfClosed || !classed.empty()) return page;
    if (!reader.SkipText()) return page;
    const HtmlTagReader::Tag end = reader.Read();
    if (!end.Closing || end.Name != QLatin1String("style")) return page;
    const QStringView text = QStringView(page).mid(tag.End, end.Start - tag.End);
    if (text.contains(u'&') || text.contains(u'@') || text.contains(u'\\')) return page;
    CssSheet sheet{tag.End, end.Start, {}};
    if (!CssSheetReader(text).Read(sheet.Rules) || sheet.Rules.size() >= 0xF000) return page;
    sheets.push_back(std::move(sheet));
  }
  if (sheets.empty() || classed.empty()) return page;

  // The selectors by their first class; the last element-name selector of each name in Qt's
  // order.
  struct Ref {
    int Sheet, Rule, Selector;
  };
  QHash<QString, std::vector<Ref>> byClass;
  QHash<QString, CssMatch> lastByName;
  for (int s = 0; s < static_cast<int>(sheets.size()); ++s)
    for (int r = 0; r < static_cast<int>(sheets[s].Rules.size()); ++r)
      for (int k = 0; k < static_cast<int>(sheets[s].Rules[r].Selectors.size()); ++k) {
        const CssSelector& sel = sheets[s].Rules[r].Selectors[k];
        if (!sel.Classes.empty()) {
          byClass[sel.Classes.front()].push_back({s, r, k});
          continue;
        }
        const CssMatch m = MatchOf(s, r, k, sel);
        auto it = lastByName.find(sel.Element);
        if (it == lastByName.end())
          lastByName.insert(sel.Element, m);
        else if (*it < m)
          *it = m;
      }

  // Names no id and no element of the page has or starts with.
  const QString hookPrefix = QStringLiteral("rvc") + QString(longestId, u'z');
  const QString placeholder = QLatin1Char('#') + hookPrefix;

  // Each distinct element name and class attribute: its id rules.
  QHash<QString, int> hookOf;
  QString hookRules;
  int hooks = 0;
  std::vector<int> hookOfElement(classed.size(), -1);
  for (std::size_t e = 0; e < classed.size(); ++e) {
    auto it = hookOf.find(classed[e].Key);
    if (it == hookOf.end()) {
      it = hookOf.insert(classed[e].Key, -1);
      const qsizetype zero = classed[e].Key.indexOf(QChar(0));
      const QString name = classed[e].Key.left(zero);
      const QStringView attribute = QStringView(classed[e].Key).mid(zero + 1);
      // Qt compares the attribute's words between single blanks.
      QSet<QStringView> words;
      for (QStringView w : attribute.tokenize(u' '))
        words.insert(w);
      std::vector<CssMatch> matches;
      for (QStringView w : words) {
        auto bucket = byClass.constFind(w.toString());
        if (bucket == byClass.constEnd()) continue;
        for (const Ref& ref : *bucket) {
          const CssSelector& sel = sheets[ref.Sheet].Rules[ref.Rule].Selectors[ref.Selector];
          if (!sel.Element.isEmpty() && sel.Element != name) continue;
          if (!std::all_of(sel.Classes.begin(), sel.Classes.end(),
                           [&](const QString& c) { return words.contains(c); }))
            continue;
          matches.push_back(MatchOf(ref.Sheet, ref.Rule, ref.Selector, sel));
        }
      }
      if (!matches.empty()) {
        std::sort(matches.begin(), matches.end());
        auto last = lastByName.constFind(name);
        if (last != lastByName.constEnd() && !(*last < matches.front())) return page;
        *it = hooks++;
        for (const CssMatch& m : matches) {
          hookRules += QLatin1Char('#') + hookPrefix + QString::number(*it) + QLatin1Char('{');
          hookRules += sheets[m.Sheet].Rules[m.Rule].Block;
          hookRules += QLatin1String("}\n");
        }
        // Repeated rules beyond the page's own size: leave such a page to Qt.
        if (hookRules.size() > 4 * page.size() + 65536) return page;
      }
    }
    hookOfElement[e] = *it;
  }
  if (hooks == 0) return page;

  // The page again: the sheets without their class selectors (a rule left without selector keeps
  // its place with one that matches nothing), the id rules after the last sheet's rules, the ids
  // as the first attribute of their elements.
  QString out;
  out.reserve(page.size() + hookRules.size() + static_cast<qsizetype>(classed.size()) * 12);
  qsizetype copied = 0;
  std::size_t e = 0;
  auto copyTo = [&](qsizetype to) {
    out += QStringView(page).mid(copied, to - copied);
    copied = to;
  };
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    copyTo(sheets[s].From);
    for (const CssRule& rule : sheets[s].Rules) {
      QString selectors;
      for (const CssSelector& sel : rule.Selectors)
        if (sel.Classes.empty())
          selectors += (selectors.isEmpty() ? QString() : QStringLiteral(",")) + sel.Element;
      if (selectors.isEmpty()) {
        out += placeholder + QLatin1String("{}\n");
      } else {
        out += selectors + QLatin1Char('{');
        out += rule.Block;
        out += QLatin1String("}\n");
      }
    }
    if (s + 1 == sheets.size()) out += hookRules;
    copied = sheets[s].To;
  }
  for (; e < classed.size(); ++e) {
    if (hookOfElement[e] < 0) continue;
    copyTo(classed[e].NameEnd);
    out += QLatin1String(" id=") + hookPrefix + QString::number(hookOfElement[e]);
  }
  copyTo(page.size());
  return out;
}

AnsiString PictureFilePath(const AnsiString& location) {
  AnsiString path = location;
  for (std::size_t at = 0; (at = path.find("%20", at)) != AnsiString::npos; ++at)
    path.replace(at, 3, " ");
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() < 5 || LowerCase(path.substr(0, 5)) != "file:") return path;
  path.erase(0, 5);
  // file://host/path names the host; the local one is written "localhost" or left out.
  if (path.rfind("//", 0) == 0) {
    const std::size_t slash = path.find('/', 2);
    const AnsiString host =
        path.substr(2, slash == AnsiString::npos ? AnsiString::npos : slash - 2);
    if (host.empty() || LowerCase(host) == "localhost")
      path.erase(0, slash == AnsiString::npos ? path.size() : slash);
  }
  // A drive letter (file:///C:/Bilder) starts the path itself.
  if (path.size() > 2 && path[0] == '/' && path[2] == ':' &&
      std::isalpha(static_cast<unsigned char>(path[1])))
    path.erase(0, 1);
  return path;
}

QString DecodeHtmlBytes(const std::string& bytes) {
  auto starts = [&](const char* prefix) { return bytes.rfind(prefix, 0) == 0; };
  if (starts("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.data() + 3, bytes.size() - 3);
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    QStringDecoder decoder(starts("\xFF\xFE") ? QStringConverter::Utf16LE
                                              : QStringConverter::Utf16BE);
    return decoder(QByteArrayView(bytes.data() + 2, static_cast<qsizetype>(bytes.size() - 2)));
  }
  // The charset the page declares, among the first bytes.
  std::string head = bytes.substr(0, 4096);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::size_t at = head.find("charset=");
  if (at != std::string::npos) {
    std::size_t p = at + 8;
    while (p < head.size() && (head[p] == '"' || head[p] == '\'' || head[p] == ' '))
      ++p;
    std::string charset;
    while (p < head.size() &&
           (std::isalnum(static_cast<unsigned char>(head[p])) || head[p] == '-' || head[p] == '_'))
      charset += head[p++];
    if (charset == "windows-1252" || charset == "iso-8859-1" || charset == "latin1" ||
        charset == "cp1252" || charset == "iso-8859-15")
      return ui_bridge::ToQString(bytes);
  }
  QStringDecoder utf8(QStringConverter::Utf8);
  QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return ui_bridge::ToQString(bytes);
}

namespace {

bool InsideTag(const std::string& page, std::size_t offset) {
  const std::size_t lt = page.rfind('<', offset == 0 ? 0 : offset - 1);
  if (offset == 0 || lt == std::string::npos) return false;
  const std::size_t gt = page.rfind('>', offset - 1);
  return gt == std::string::npos || gt < lt;
}

long long HeaderValue(const std::string& header, const char* key) {
  const std::size_t at = header.find(key);
  if (at == std::string::npos) return -1;
  std::size_t p = at + std::char_traits<char>::length(key);
  if (p >= header.size() || header[p] != ':') return -1;
  ++p;
  long long value = 0;
  bool any = false;
  while (p < header.size() && std::isdigit(static_cast<unsigned char>(header[p]))) {
    value = value * 10 + (header[p++] - '0');
    any = true;
    if (value > (1LL << 40)) return -1;
  }
  return any ? value : -1;
}

const std::string kStartMark = "\xEE\x80\x80"; // kHtmlFragmentStart in UTF-8
const std::string kEndMark = "\xEE\x80\x81";   // kHtmlFragmentEnd

} // namespace

QString ClipboardHtmlToPage(const std::string& data, bool& hasFragment) {
  hasFragment = false;
  std::string bytes = data;
  // Some programs put UTF-16 on the clipboard.
  if ((bytes.size() >= 2 && ((static_cast<unsigned char>(bytes[0]) == 0xFF &&
                              static_cast<unsigned char>(bytes[1]) == 0xFE) ||
                             (bytes[0] != '\0' && bytes[1] == '\0'))))
    bytes = DecodeHtmlBytes(bytes[0] == '\xFF' ? bytes : "\xFF\xFE" + bytes).toStdString();
  std::size_t begin = 0, end = bytes.size();
  long long fragStart = -1, fragEnd = -1;
  if (bytes.rfind("Version:", 0) == 0) {
    const std::size_t lt = bytes.find('<');
    const std::string header = bytes.substr(0, lt == std::string::npos ? bytes.size() : lt);
    const long long startHtml = HeaderValue(header, "StartHTML");
    const long long endHtml = HeaderValue(header, "EndHTML");
    begin = startHtml >= static_cast<long long>(header.size()) &&
                    startHtml <= static_cast<long long>(bytes.size())
                ? static_cast<std::size_t>(startHtml)
                : header.size();
    if (endHtml > static_cast<long long>(begin) && endHtml <= static_cast<long long>(bytes.size()))
      end = static_cast<std::size_t>(endHtml);
    fragStart = HeaderValue(header, "StartFragment");
    fragEnd = HeaderValue(header, "EndFragment");
  }
  std::string page = bytes.substr(begin, end - begin);
  auto usable = [&](long long offset) {
    if (offset < static_cast<long long>(begin) || offset > static_cast<long long>(end))
      return false;
    const auto at = static_cast<std::size_t>(offset) - begin;
    // Not inside a tag, not inside a character.
    return !InsideTag(page, at) &&
           (at == page.size() || (static_cast<unsigned char>(page[at]) & 0xC0) != 0x80);
  };
  if (fragStart >= 0 && fragEnd >= fragStart && usable(fragStart) && usable(fragEnd)) {
    const auto s = static_cast<std::size_t>(fragStart) - begin;
    const auto e = static_cast<std::size_t>(fragEnd) - begin;
    page = page.substr(0, s) + kStartMark + page.substr(s, e - s) + kEndMark + page.substr(e);
    hasFragment = true;
  } else {
    std::string lower = page;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t s = lower.find("<!--startfragment-->");
    const std::size_t e = lower.find("<!--endfragment-->");
    if (s != std::string::npos && e != std::string::npos && e > s) {
      const std::size_t afterStart = s + 20;
      page = page.substr(0, afterStart) + kStartMark + page.substr(afterStart, e - afterStart) +
             kEndMark + page.substr(e);
      hasFragment = true;
    }
  }
  return QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size()));
}

// ---------------------------------------------------------------------------------------------
// The reader: Qt's document onto the model

namespace {

class HtmlReader {
public:
  HtmlReader(TRVDocument& document, TRVHtmlImportSettings& settings)
      : doc_(document), style_(*document.Style()), settings_(settings) {}

  void Read(QTextDocument& source) { ReadRange(doc_, source.rootFrame()->begin(), 0); }

  bool FragmentFound() const { return fragmentStart_.has_value() && fragmentEnd_.has_value(); }
  // The fragment's bounds in the built document.
  int FragmentStart() const { return fragmentStart_->position(); }
  int FragmentEnd() const { return fragmentEnd_->position() + fragmentEndShift_; }

private:
  void ReadRange(TCustomRVData& target, QTextFrame::iterator it, int depth) {
    std::vector<QTextFrame::iterator> parts;
    for (; !it.atEnd(); ++it)
      parts.push_back(it);
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (QTextFrame* frame = parts[k].currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame))
          ReadTable(target, table, depth);
        else
          ReadRange(target, frame->begin(), depth);
        continue;
      }
      // Qt keeps an empty block before a table and after the last one: no paragraph of the page.
      const QTextBlock block = parts[k].currentBlock();
      const bool empty = block.length() <= 1 && block.textList() == nullptr;
      const bool beforeFrame = k + 1 < parts.size() && parts[k + 1].currentFrame() != nullptr;
      const bool lastAfterFrame =
          k + 1 == parts.size() && k > 0 && parts[k - 1].currentFrame() != nullptr;
      if (empty && (beforeFrame || lastAfterFrame)) continue;
      ReadBlock(target, block, depth);
    }
  }

  // ---- paragraphs

  void ReadBlock(TCustomRVData& target, const QTextBlock& block, int depth) {
    const QTextBlockFormat bf = block.blockFormat();
    const QString text = block.text();
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), IsMarker)) {
      // Markers between paragraphs: no paragraph of their own.
      for (QChar c : text)
        Marker(target, c);
      return;
    }
    if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      target.AddBreak();
      AfterEmit(target, -1);
      return;
    }
    paraNo_ = ParaStyleOf(bf, block.textList() != nullptr);
    paraOpen_ = false;
    paraLength_ = 0;
    parasInBlock_ = 0;
    const bool pageBreak =
        depth == 0 &&
        (pageBreakNext_ || (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore));
    pageBreakNext_ = depth == 0 && (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat cf = fragment.charFormat();
      if (cf.isImageFormat()) {
        ReadImage(target, cf.toImageFormat());
        continue;
      }
      int styleNo = TextStyleOf(cf, fragment.charFormatIndex());
      AnsiString tag = LinkTag(cf);
      if (!tag.empty()) ReadLink(styleNo, tag);
      const QString t = fragment.text();
      qsizetype from = 0;
      for (qsizetype k = 0; k <= t.size(); ++k) {
        const bool atEnd = k == t.size();
        const QChar c = atEnd ? QChar() : t[k];
        if (!atEnd && !IsMarker(c) && c != QChar::LineSeparator && c != QChar::ParagraphSeparator &&
            c != QChar::ObjectReplacementCharacter)
          continue;
        if (k > from) Text(target, t.mid(from, k - from), styleNo, tag);
        from = k + 1;
        if (atEnd) break;
        if (IsMarker(c)) {
          Marker(target, c);
        } else if (c != QChar::ObjectReplacementCharacter) {
          // The model has no line break inside a paragraph: the line goes on in a new one.
          if (!paraOpen_) Text(target, QString(), styleNo, tag);
          paraOpen_ = false;
          paraLength_ = 0;
        }
      }
    }
    if (!paraOpen_) Text(target, QString(), TextStyleOf(block.charFormat(), -1), AnsiString());
    QTextList* list = block.textList();
    if (!pageBreak && list == nullptr) return;
    if (pageBreak) target.SetParagraphPageBreak(blockStart_, true);
    if (list != nullptr) {
      const int level = std::clamp(list->format().indent() - 1, 0, 8);
      target.SetParagraphListMarker(blockStart_, ListStyleOf(list->format().style()), level, -1);
    }
  }

  void Text(TCustomRVData& target, QString text, int styleNo, const AnsiString& tag) {
    // &#0; and lone surrogates (&#xD800;) reach the parser's text as they are.
    text = QString::fromStdU16String(rv_limits::KeepableText(text.toStdU16String()));
    do {
      // A paragraph longer than the model allows goes on in the next one.
      const qsizetype room = rv_limits::kMaxParagraphLength - paraLength_;
      if (paraOpen_ && room <= 0) {
        paraOpen_ = false;
        paraLength_ = 0;
        continue;
      }
      qsizetype take = std::max<qsizetype>(room, 0);
      // A surrogate pair stays in one paragraph.
      if (take > 1 && take < text.size() && text[take - 1].isHighSurrogate()) --take;
      const QString part = text.left(take);
      text.remove(0, part.size());
      const bool starts = !paraOpen_;
      target.AddNLW(part.toStdU16String(), styleNo, starts ? paraNo_ : -1, tag);
      if (starts) ParagraphStarted(target);
      paraOpen_ = true;
      paraLength_ += part.size();
      AfterEmit(target, static_cast<int>(part.size()));
    } while (!text.isEmpty());
  }

  // tableStart: the position before the table that was just appended, else -1 (a picture).
  void Object(TCustomRVData& target, int tableStart = -1) {
    if (!paraOpen_) ParagraphStarted(target);
    paraOpen_ = true;
    paraLength_ += 1;
    AfterEmit(target, -1, tableStart);
  }

  // The block's first paragraph takes its page break and list membership.
  void ParagraphStarted(const TCustomRVData& target) {
    if (parasInBlock_++ == 0) blockStart_ = target.LastParagraphPosition();
  }

  // ---- fragment markers: cursors in the built document, which follow later changes. The end
  // cursor stands on the fragment's last character (a cursor at the insertion point would move
  // with what is appended after it). The page is read as one edit, within which Qt's frame tree
  // does not hold the tables appended yet, so the positions come from the end of the container
  // and not from its items: everything is appended there, and the last item ends there (a table
  // at the empty paragraph Qt keeps after it).

  void Marker(TCustomRVData& target, QChar c) {
    if (c.unicode() == kHtmlFragmentStart) {
      if (!fragmentStart_) startPending_ = true;
      return;
    }
    // A cell always holds a paragraph; the document holds none until something is appended.
    if (fragmentEnd_ || (&target == static_cast<TCustomRVData*>(&doc_) && !docFilled_)) return;
    const int end = target.LastPosition();
    fragmentEnd_.emplace(doc_.TextDocument());
    fragmentEnd_->setPosition(std::max(0, end - 1));
    fragmentEndShift_ = end > 0 ? 1 : 0;
  }

  // length < 0: the last item is an object (a picture or break) or the table that starts after
  // tableStart, which starts there.
  void AfterEmit(TCustomRVData& target, int length, int tableStart = -1) {
    if (&target == static_cast<TCustomRVData*>(&doc_)) docFilled_ = true;
    if (!startPending_) return;
    startPending_ = false;
    const int end = target.LastPosition();
    const int start = tableStart >= 0 ? tableStart : length < 0 ? end - 1 : end - length;
    fragmentStart_.emplace(doc_.TextDocument());
    fragmentStart_->setPosition(std::max(0, start));
  }

  // ---- pictures

  // The caller may rewrite a link's target and choose its style.
  void ReadLink(int& styleNo, AnsiString& tag) {
    if (!settings_.OnReadHyperlink.Assigned()) return;
    int newStyle = styleNo;
    AnsiString newTag = tag, name;
    settings_.OnReadHyperlink(settings_.Sender, tag, AnsiString(), rvlfHTML, newStyle, newTag,
                              name);
    if (newStyle >= 0 && newStyle < style_.TextStyleCount()) styleNo = newStyle;
    tag = newTag;
  }

  void ReadImage(TCustomRVData& target, const QTextImageFormat& f) {
    // Relative locations start from the page's folder; addresses with a scheme stay as they are.
    AnsiString location = ui_bridge::FromQString(f.name());
    const bool relative = !location.empty() && location.find(':') == AnsiString::npos &&
                          location[0] != '/' && location[0] != '\\';
    if (relative && !settings_.BasePath.empty())
      location = IncludeTrailingPathDelimiter(settings_.BasePath) + location;
    const int width = rv_limits::ClampExtent(Rounded(f.width()));
    const int height = rv_limits::ClampExtent(Rounded(f.height()));
    TRVPictureData picture;
    bool ok = false;
    long long pixels = 0;
    const bool inPage = f.name().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
    if (inPage) ok = DataPicture(f.name(), picture, pixels);
    if (!ok && settings_.OnImportPicture.Assigned()) {
      // A data: picture that does not decode is handed over like any picture that cannot be
      // had: the handler gives its stand-in.
      std::unique_ptr<TGraphic> graphic;
      try {
        settings_.OnImportPicture(settings_.Sender, location, width, height, graphic);
        if (graphic != nullptr) ok = MakePicture(GraphicBytes(graphic.get()), picture, pixels);
      } catch (const Exception&) {
        ok = false;
      }
    } else if (!ok && !inPage) {
      ok = FilePicture(location, picture, pixels);
    }
    if (ok && pixels * 4 > settings_.PictureBudget - pictureBytes_) {
      // Past the page's budget the picture keeps its place, at the size the page asks, as the
      // stand-in.
      ok = MakePicture(GraphicBytes(InvalidPictureGraphic()), picture, pixels);
      settings_.PictureError = true;
    }
    if (!ok) {
      settings_.PictureError = true;
      return;
    }
    pictureBytes_ += pixels * 4;
    picture.Width = width;
    picture.Height = height;
    AnsiString tag = LinkTag(f);
    if (!tag.empty()) {
      int unused = 0;
      ReadLink(unused, tag);
    }
    const int paraNo = paraOpen_ ? -1 : paraNo_;
    if (!tag.empty())
      target.AddHotPicture(AnsiString(), picture, paraNo, rvvaBaseline, tag);
    else
      target.AddPictureEx(AnsiString(), picture, paraNo);
    Object(target);
  }

  // False for bytes that are no picture; pixels is the picture's size once decoded.
  static bool MakePicture(const std::string& bytes, TRVPictureData& picture, long long& pixels) {
    std::unique_ptr<TGraphic> graphic;
    try {
      graphic = GraphicFromBytes(bytes);
    } catch (const Exception&) {
      return false;
    }
    if (graphic == nullptr || graphic->Empty()) return false;
    picture.ClassName = graphic->ClassName();
    picture.Bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    pixels = static_cast<long long>(std::max(graphic->Width(), 1)) * std::max(graphic->Height(), 1);
    return true;
  }

  // Pictures inside the page ("data:image/png;base64,...").
  static bool DataPicture(const QString& uri, TRVPictureData& picture, long long& pixels) {
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0 || !uri.left(comma).contains(QLatin1String(";base64"), Qt::CaseInsensitive))
      return false;
    const QByteArray bytes = QByteArray::fromBase64(uri.mid(comma + 1).toLatin1());
    return MakePicture(bytes.toStdString(), picture, pixels);
  }

  static bool FilePicture(const AnsiString& location, TRVPictureData& picture, long long& pixels) {
    const AnsiString path = PictureFilePath(location);
    if (path.empty() || path.find("://") != AnsiString::npos) return false;
    try {
      if (!IsRegularFile(path)) return false;
      TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
      const std::int64_t size = stream.Size();
      if (size <= 0 || size > kMaxPictureFileSize) return false;
      std::string bytes(static_cast<std::size_t>(size), '\0');
      stream.ReadBuffer(bytes.data(), size);
      return MakePicture(bytes, picture, pixels);
    } catch (const Exception&) {
      return false;
    }
  }

  // ---- tables

  void ReadTable(TCustomRVData& target, QTextTable* source, int depth) {
    const int rows = source->rows(), cols = source->columns();
    const long long cells = static_cast<long long>(rows) * cols;
    TRVTableItemInfo* table = nullptr;
    if (rows > 0 && cols > 0 && depth < rv_limits::kMaxTableDepth &&
        cells <= rv_limits::kMaxTableCells && tables_ < rv_limits::kMaxTables &&
        cells_ + cells <= rv_limits::kMaxDocumentCells) {
      try {
        table = target.AddTable(rows, cols, 0);
      } catch (const rv_limits::ERVLimitError&) {
        table = nullptr;
      }
    }
    if (table == nullptr) {
      // Beyond the limits the cells' content comes in as paragraphs.
      for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
          const QTextTableCell cell = source->cellAt(r, c);
          if (cell.row() == r && cell.column() == c) ReadRange(target, cell.begin(), depth);
        }
      return;
    }
    ++tables_;
    cells_ += cells;
    Object(target, table->QtTable()->firstPosition() - 1);
    const QTextTableFormat tf = source->format();
    const int border = rv_limits::ClampExtent(Rounded(tf.border()));
    table->SetBorderWidth(border);
    table->SetCellBorderWidth(border > 0 ? 1 : 0);
    table->SetCellPadding(rv_limits::ClampExtent(Rounded(tf.cellPadding())));
    table->SetCellHSpacing(rv_limits::ClampExtent(Rounded(tf.cellSpacing())));
    table->SetCellVSpacing(rv_limits::ClampExtent(Rounded(tf.cellSpacing())));
    if (Painted(tf.background())) table->SetColor(ToTColor(tf.background().color()));
    const QTextLength width = tf.width();
    if (width.type() == QTextLength::PercentageLength)
      table->SetBestWidth(-std::clamp(Rounded(width.rawValue()), 1, 100));
    else if (width.type() == QTextLength::FixedLength)
      table->SetBestWidth(std::clamp(Rounded(width.rawValue()), 1, rv_limits::kMaxLength));
    struct Span {
      int Row, Col, Rows, Cols;
    };
    std::vector<Span> spans;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const QTextTableCell cell = source->cellAt(r, c);
        if (cell.row() != r || cell.column() != c) continue;
        TRVTableCellData* data = table->Cells(r, c);
        if (data == nullptr) continue;
        ReadRange(*data, cell.begin(), depth + 1);
        if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
          spans.push_back(
              {r, c, std::min(cell.rowSpan(), rows - r), std::min(cell.columnSpan(), cols - c)});
      }
    // Merges last: the covered cells are empty, so nothing moves.
    for (const Span& s : spans)
      table->MergeCells(s.Row, s.Col, s.Rows, s.Cols);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const QTextTableCell cell = source->cellAt(r, c);
        const QBrush background = cell.format().background();
        TRVTableCellData* data = table->Cells(r, c);
        if (cell.row() == r && cell.column() == c && data != nullptr && Painted(background))
          data->SetColor(ToTColor(background.color()));
      }
  }

  // ---- styles

  AnsiString LinkTag(const QTextCharFormat& cf) const {
    if (!cf.isAnchor() || cf.anchorHref().isEmpty()) return AnsiString();
    return ui_bridge::FromQString(cf.anchorHref());
  }

  AnsiString FontNameOf(const QTextCharFormat& cf) const {
    if (cf.fontFixedPitch()) return settings_.DefaultCFontName;
    // Qt keeps a CSS font list as one entry at times ("Arial, sans-serif").
    QStringList families;
    for (const QString& entry : cf.fontFamilies().toStringList())
      families += entry.split(QLatin1Char(','));
    for (QString family : families) {
      family = family.trimmed();
      family.remove(QLatin1Char('"'));
      family.remove(QLatin1Char('\''));
      if (family.isEmpty()) continue;
      const QString lower = family.toLower();
      if (lower == QLatin1String("monospace")) return settings_.DefaultCFontName;
      if (lower == QLatin1String("sans-serif")) return settings_.DefaultFontName;
      if (lower == QLatin1String("serif")) return "Times New Roman";
      // Font names of the platform are at most 31 characters.
      return ui_bridge::FromQString(family.left(31));
    }
    return settings_.DefaultFontName;
  }

  int TextStyleOf(const QTextCharFormat& cf, int formatIndex) {
    const bool link = cf.isAnchor() && !cf.anchorHref().isEmpty();
    if (formatIndex >= 0 && !link) {
      auto cached = textStyles_.find(formatIndex);
      if (cached != textStyles_.end()) return cached->second;
    }
    TFontInfo font;
    font.FontName = FontNameOf(cf);
    double size = settings_.DefaultFontSize;
    if (cf.hasProperty(QTextFormat::FontPointSize))
      size = cf.fontPointSize();
    else if (cf.hasProperty(QTextFormat::FontPixelSize))
      size = cf.intProperty(QTextFormat::FontPixelSize) * 72.0 / 96.0;
    // A size of its own counts over Qt's steps of <font size> and the headings.
    else if (cf.hasProperty(QTextFormat::FontSizeAdjustment)) {
      static const double kSteps[7] = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
      size *= kSteps[std::clamp(cf.intProperty(QTextFormat::FontSizeAdjustment) + 2, 0, 6)];
    }
    font.Size = rv_limits::ClampFontSize(std::max(1, Rounded(size)));
    if (cf.hasProperty(QTextFormat::FontWeight) && cf.fontWeight() >= QFont::DemiBold)
      font.Style.Include(fsBold);
    if (cf.fontItalic()) font.Style.Include(fsItalic);
    if (cf.fontUnderline()) font.Style.Include(fsUnderline);
    if (cf.fontStrikeOut()) font.Style.Include(fsStrikeOut);
    if (cf.fontOverline()) font.StyleEx.Include(rvfsOverline);
    if (cf.fontCapitalization() == QFont::AllUppercase) font.StyleEx.Include(rvfsAllCaps);
    if (cf.verticalAlignment() == QTextCharFormat::AlignSuperScript) font.VShift = 50;
    if (cf.verticalAlignment() == QTextCharFormat::AlignSubScript) font.VShift = -50;
    if (Painted(cf.foreground())) font.Color = ToTColor(cf.foreground().color());
    if (Painted(cf.background())) font.BackColor = ToTColor(cf.background().color());
    font.Jump = link;
    font = WithinLimits(font);
    constexpr TRVFontInfoProperties kIgnored{rvfiStyleName,  rvfiNextStyleNo, rvfiUnicode,
                                             rvfiJumpCursor, rvfiHoverColor,  rvfiHoverBackColor,
                                             rvfiCharset,    rvfiProtection,  rvfiBiDiMode};
    int styleNo = style_.FindTextStyle(font, kIgnored);
    if (styleNo < 0) styleNo = style_.AddTextStyle(font);
    if (formatIndex >= 0 && !link) textStyles_[formatIndex] = styleNo;
    return styleNo;
  }

  int ParaStyleOf(const QTextBlockFormat& bf, bool inList) {
    TParaInfo para;
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
      para.Alignment = rvaRight;
    else if (align & Qt::AlignHCenter)
      para.Alignment = rvaCenter;
    else if (align & Qt::AlignJustify)
      para.Alignment = rvaJustify;
    // A list's indents are the list style's.
    if (!inList) {
      para.LeftIndent = rv_limits::ClampLength(Rounded(bf.leftMargin() + bf.indent() * 40.0));
      para.FirstIndent = rv_limits::ClampLength(Rounded(bf.textIndent()));
    }
    para.RightIndent = rv_limits::ClampLength(Rounded(bf.rightMargin()));
    para.SpaceBefore = rv_limits::ClampExtent(Rounded(bf.topMargin()));
    para.SpaceAfter = rv_limits::ClampExtent(Rounded(bf.bottomMargin()));
    if (bf.lineHeightType() == QTextBlockFormat::ProportionalHeight)
      para.LineSpacing = std::clamp(Rounded(bf.lineHeight()), 50, 1000);
    if (Painted(bf.background())) para.Background.Color = ToTColor(bf.background().color());
    return style_.FindOrAddParaStyle(WithinLimits(para));
  }

  int ListStyleOf(QTextListFormat::Style style) {
    auto cached = listStyles_.find(style);
    if (cached != listStyles_.end()) return cached->second;
    static const std::pair<QTextListFormat::Style, TRVListType> kNumbered[] = {
        {QTextListFormat::ListDecimal, rvlstDecimal},
        {QTextListFormat::ListLowerAlpha, rvlstLowerAlpha},
        {QTextListFormat::ListUpperAlpha, rvlstUpperAlpha},
        {QTextListFormat::ListLowerRoman, rvlstLowerRoman},
        {QTextListFormat::ListUpperRoman, rvlstUpperRoman}};
    TRVListType type = rvlstBullet;
    for (const auto& [qtStyle, listType] : kNumbered)
      if (qtStyle == style) type = listType;
    TRVListInfo info = TRVStyle::MakeList(type != rvlstBullet);
    for (TRVListLevel& level : info.Levels) {
      level.ListType = type;
      if (style == QTextListFormat::ListCircle) level.FormatString = "o";
      if (style == QTextListFormat::ListSquare) level.FormatString = "\xA7";
      if (style == QTextListFormat::ListCircle) level.Font.FontName = "Courier New";
      if (style == QTextListFormat::ListSquare) level.Font.FontName = "Wingdings";
    }
    const int found = style_.FindListStyle(info);
    const int listNo = found >= 0 ? found : style_.AddListStyle(info);
    listStyles_[style] = listNo;
    return listNo;
  }

  TRVDocument& doc_;
  TRVStyle& style_;
  TRVHtmlImportSettings& settings_;
  std::map<int, int> textStyles_;
  std::map<int, int> listStyles_;
  int paraNo_ = 0;
  bool paraOpen_ = false;
  qsizetype paraLength_ = 0;
  int parasInBlock_ = 0;
  int blockStart_ = 0; // the document position of the block's first paragraph
  bool pageBreakNext_ = false;
  long long tables_ = 0, cells_ = 0;
  long long pictureBytes_ = 0; // of the pictures read so far, decoded
  bool startPending_ = false;
  bool docFilled_ = false; // something was appended to the document itself
  std::optional<QTextCursor> fragmentStart_, fragmentEnd_;
  int fragmentEndShift_ = 0;
};

} // namespace

namespace {

bool LoadHtml(TRVDocument& target, const QString& html, TRVHtmlImportSettings& settings,
              bool fragmentOnly) {
  QTextDocument source;
  QFont font(ui_bridge::ToQString(settings.DefaultFontName));
  font.setPointSize(std::clamp(settings.DefaultFontSize, 1, rv_limits::kMaxFontSize));
  source.setDefaultFont(font);
  source.setHtml(ResolveClassRules(LimitHtmlNesting(html, kMaxTagNesting)));

  TRVStyle sheet(nullptr);
  std::unique_ptr<TRVDocument> scratch = RVScratchIO::Scratch(sheet, target);
  HtmlReader reader(*scratch, settings);
  try {
    // One edit: Qt scans the frames of the whole document again at the end of an edit that added
    // a table, which made each table cost as much as all the content before it.
    RVScratchEdit edit(*scratch);
    reader.Read(source);
  } catch (const rv_limits::ERVLimitError& e) {
    RVScratchIO::Refuse(target, e.Message());
    return false;
  }
  scratch->ItemsChanged();
  if (fragmentOnly && reader.FragmentFound() && reader.FragmentEnd() > reader.FragmentStart()) {
    scratch->Cursor().setPosition(reader.FragmentStart());
    scratch->Cursor().setPosition(reader.FragmentEnd(), QTextCursor::KeepAnchor);
    return RVScratchIO::Handover(target, *scratch, scratch->SaveRVFToBytes(true));
  }
  return RVScratchIO::Handover(target, *scratch, scratch->SaveRVFToBytes());
}

} // namespace

bool LoadHtmlIntoDocument(TRVDocument& document, const QString& html,
                          TRVHtmlImportSettings& settings, bool fragmentOnly) {
  return LoadHtml(document, html, settings, fragmentOnly);
}

// ---------------------------------------------------------------------------------------------
// The importer component

RP_IMPLEMENT_CLASS(TRvHtmlImporter, TComponent) {}

TRvHtmlImporter::TRvHtmlImporter(TComponent* owner) : TComponent(owner) {}

TRvHtmlImporter::~TRvHtmlImporter() {
  SetRVData(nullptr);
}

void TRvHtmlImporter::SetRVData(TRVView* value) {
  SetPartner(this, view_, value);
}

void TRvHtmlImporter::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == view_) view_ = nullptr;
}

bool TRvHtmlImporter::Load(const QString& html, bool fragmentOnly) {
  if (view_ == nullptr) return false;
  TRVHtmlImportSettings settings;
  settings.DefaultFontName = DefaultFontName;
  settings.DefaultCFontName = DefaultCFontName;
  settings.DefaultFontSize = DefaultFontSize;
  settings.BasePath = BasePath;
  settings.Sender = view_;
  settings.OnImportPicture = view_->OnImportPicture;
  settings.OnReadHyperlink = view_->OnReadHyperlink;
  const bool loaded = LoadHtmlIntoDocument(view_->RVData(), html, settings, fragmentOnly);
  if (settings.PictureError) view_->PictureError = true;
  return loaded;
}

bool TRvHtmlImporter::LoadHtml(const std::string& bytes) {
  return Load(DecodeHtmlBytes(bytes), false);
}

bool TRvHtmlImporter::LoadFromClipboard() {
  const AnsiString data = Clipboard()->GetBytes(RegisterClipboardFormat("HTML Format"));
  if (data.empty()) return false;
  bool hasFragment = false;
  const QString page = ClipboardHtmlToPage(data, hasFragment);
  return Load(page, hasFragment);
}
