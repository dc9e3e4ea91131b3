// The script source editor over the code editor widget.
#include "platform/ui/ScriptEdits.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Menus.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/QtBridge.h"

#include <Qsci/qscidocument.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace {

using Sci = QsciScintillaBase;

// The engine's keywords of each syntax, in the spelling people write them.
const std::vector<AnsiString> kPascalKeywords = {
    "and",      "array",  "begin",     "break",   "case",   "const", "continue", "div",
    "do",       "downto", "else",      "end",     "except", "exit",  "finally",  "for",
    "function", "goto",   "if",        "in",      "is",     "label", "mod",      "not",
    "of",       "or",     "procedure", "program", "repeat", "shl",   "shr",      "then",
    "to",       "try",    "until",     "uses",    "var",    "while", "with",     "xor"};
// The C++ and JScript lists keep their exact spelling in the lexer, since ScriptSyntaxIgnoresCase
// is false for both; a word written in another letter case is not marked as a keyword.
const std::vector<AnsiString> kCppKeywords = {"break",  "case",   "continue", "define", "default",
                                              "delete", "do",     "else",     "except", "finally",
                                              "for",    "in",     "is",       "if",     "new",
                                              "return", "switch", "try",      "while"};
const std::vector<AnsiString> kJScriptKeywords = {
    "break",   "case",   "continue", "default", "delete", "do",  "else", "except",
    "finally", "for",    "function", "import",  "in",     "is",  "if",   "new",
    "return",  "switch", "try",      "var",     "while",  "with"};
// Basic keywords keep their mixed-case spelling here: CorrectWordBefore rewrites a typed word to
// exactly this form (e.g. "endif" becomes "EndIf"), while BasicLexer compares them in lower case.
const std::vector<AnsiString> kBasicKeywords = {
    "AddressOf", "And",      "As",   "ByRef",   "ByVal",  "Case",   "Catch", "Delete",
    "Dim",       "Do",       "Else", "ElseIf",  "End",    "EndIf",  "Exit",  "Finally",
    "For",       "Function", "If",   "Imports", "Is",     "Loop",   "Mod",   "New",
    "Next",      "Not",      "Or",   "Rem",     "Return", "Select", "Set",   "Step",
    "Sub",       "Then",     "To",   "Try",     "Wend",   "While",  "With",  "Xor"};

// The keyword list of a lexer: lower case, blank-separated.
QByteArray LexerKeywords(TScriptSyntax syntax) {
  // Words are joined by single blanks, with no leading or trailing blank; for a case-insensitive
  // syntax each word is lowered first, e.g. Pascal gives "and array begin ...".
  QByteArray list;
  for (const AnsiString& word : ScriptKeywords(syntax)) {
    if (!list.isEmpty()) list += ' ';
    list += ScriptSyntaxIgnoresCase(syntax) ? QByteArray(word.c_str()).toLower()
                                            : QByteArray(word.c_str());
  }
  return list;
}

// Bytes from 0x80 up count as word bytes, so every byte of a UTF-8 multibyte sequence stays inside
// the word around it.
bool IsWordByte(int c) {
  return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         c >= 0x80;
}

// Lengths are compared first, so "BEGIN" matches "begin" but not "begins"; each byte pair is then
// compared after lowering, which changes only letters.
bool SameIgnoringCase(const AnsiString& a, const AnsiString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// What a lexer style shows, from its description, so that the four lexers share one scheme.
enum class StyleKind { Default, Comment, Keyword, String, Number, Directive };

// The tests run in order, so a description naming both a comment and a keyword counts as Comment,
// and one naming a keyword and a string counts as Keyword; anything unmatched, such as
// BasicLexer's "Operator", is Default.
StyleKind KindOfStyle(const QString& description) {
  const QString d = description.toLower();
  if (d.contains(QLatin1String("comment"))) return StyleKind::Comment;
  if (d.contains(QLatin1String("keyword"))) return StyleKind::Keyword;
  if (d.contains(QLatin1String("string")) || d.contains(QLatin1String("character")) ||
      d.contains(QLatin1String("regular expression")))
    return StyleKind::String;
  if (d.contains(QLatin1String("number"))) return StyleKind::Number;
  if (d.contains(QLatin1String("pre-processor")) || d.contains(QLatin1String("preprocessor")))
    return StyleKind::Directive;
  return StyleKind::Default;
}

// The lexers with the engine's keywords in place of their own.
template <class Base> class EngineLexer : public Base {
public:
  // The keyword list is built once, when the lexer is made; changing the syntax makes a new lexer
  // in ApplySyntax.
  EngineLexer(TScriptSyntax syntax, QObject* parent)
      : Base(parent), words_(LexerKeywords(syntax)) {}
  // Only keyword set 1 is filled from the engine's list; every other set is null, so the base
  // lexer's extra keyword sets stay empty.
  const char* keywords(int set) const override { return set == 1 ? words_.constData() : nullptr; }

private:
  QByteArray words_;
};

// The Basic syntax (no lexer of the widget knows the engine's dialect): comments from "'" or
// "rem" to the line end, double-quoted strings, numbers, keywords in any letter case.
class BasicLexer final : public QsciLexerCustom {
public:
  // These numbers are what styleText passes to setStyling; ApplySyntax styles only numbers with a
  // non-empty description, so exactly these six get a font and colour.
  enum Style { Default = 0, Comment = 1, Keyword = 2, String = 3, Number = 4, Operator = 5 };
  // The keywords are lowered once here because styleText lowers each word before looking it up, so
  // "DIM", "Dim" and "dim" all match.
  explicit BasicLexer(QObject* parent) : QsciLexerCustom(parent) {
    for (const AnsiString& word : kBasicKeywords)
      keywords_.push_back(QByteArray(word.c_str()).toLower());
  }
  const char* language() const override { return "BasicScript"; }
  QString description(int style) const override {
    switch (style) {
    case Default:
      return QStringLiteral("Default");
    case Comment:
      return QStringLiteral("Comment");
    case Keyword:
      return QStringLiteral("Keyword");
    case String:
      return QStringLiteral("String");
    case Number:
      return QStringLiteral("Number");
    case Operator:
      return QStringLiteral("Operator");
    default:
      return QString();
    }
  }

  // Each branch below consumes at least one byte, so the loop always ends, and the styled lengths
  // add up to the bytes read. Line breaks and bytes that are neither punctuation nor word bytes
  // fall to the last branch as Default.
  void styleText(int start, int end) override {
    QsciScintilla* editor = this->editor();
    if (editor == nullptr) return;
    // Comments and strings end with their line, so styling from the line's start is exact.
    const long line = editor->SendScintilla(Sci::SCI_LINEFROMPOSITION, start);
    start = static_cast<int>(editor->SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
    // One byte more than the range, because SCI_GETTEXTRANGE writes a terminating zero; the resize
    // then drops it. The size uses the start moved back to the line's start.
    QByteArray text(end - start + 1, '\0');
    editor->SendScintilla(Sci::SCI_GETTEXTRANGE, start, end, text.data());
    text.resize(end - start);
    startStyling(start);
    int i = 0;
    const int n = static_cast<int>(text.size());
    auto run = [&](int length, int style) {
      setStyling(length, style);
      i += length;
    };
    while (i < n) {
      const auto c = static_cast<unsigned char>(text[i]);
      // The comment runs up to, but not including, the line's CR or LF.
      if (c == '\'') {
        run(ToLineEnd(text, i) - i, Comment);
      } else if (c == '"') {
        // A string ends at its closing quote, which it includes, or unterminated at the line's
        // end. For example, `"ab` followed by a break styles 3 bytes, and `"ab"` styles 4.
        int j = i + 1;
        while (j < n && text[j] != '"' && text[j] != '\r' && text[j] != '\n')
          ++j;
        run((j < n && text[j] == '"' ? j + 1 : j) - i, String);
      } else if (c >= '0' && c <= '9') {
        // A number takes every following word byte and dot, so "1.5e3" and "12abc" are each one
        // Number run.
        int j = i;
        while (j < n && (IsWordByte(static_cast<unsigned char>(text[j])) || text[j] == '.'))
          ++j;
        run(j - i, Number);
      } else if (IsWordByte(c)) {
        int j = i;
        while (j < n && IsWordByte(static_cast<unsigned char>(text[j])))
          ++j;
        // Lowering here lets the lookup and the "rem" test ignore letter case, so "REM note"
        // starts a comment but "remark" is an ordinary word.
        const QByteArray word = text.mid(i, j - i).toLower();
        if (word == "rem" && (j >= n || !IsWordByte(static_cast<unsigned char>(text[j]))))
          run(ToLineEnd(text, i) - i, Comment);
        else
          run(j - i, std::find(keywords_.begin(), keywords_.end(), word) != keywords_.end()
                         ? Keyword
                         : Default);
      } else if (std::ispunct(c)) {
        // Each punctuation byte is its own one-byte run; bytes from 0x80 up never reach here,
        // since they are word bytes.
        run(1, Operator);
      } else {
        run(1, Default);
      }
    }
  }

private:
  // Returns the index of the first CR or LF at or after i, or the text's size when the line has no
  // break.
  static int ToLineEnd(const QByteArray& text, int i) {
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
      ++i;
    return i;
  }
  std::vector<QByteArray> keywords_;
};

// The lexer gets the editor as its parent; ApplySyntax deletes the previous one once the new one
// is set. Pascal and any unlisted value get the Pascal lexer.
QsciLexer* MakeLexer(TScriptSyntax syntax, QObject* parent) {
  switch (syntax) {
  case TScriptSyntax::Cpp:
    return new EngineLexer<QsciLexerCPP>(syntax, parent);
  case TScriptSyntax::JScript:
    return new EngineLexer<QsciLexerJavaScript>(syntax, parent);
  case TScriptSyntax::Basic:
    return new BasicLexer(parent);
  case TScriptSyntax::Pascal:
  default:
    return new EngineLexer<QsciLexerPascal>(syntax, parent);
  }
}

// Colours of the scheme, on white.
QColor KindColour(StyleKind kind) {
  switch (kind) {
  case StyleKind::Comment:
    return QColor(0x00, 0x80, 0x00);
  case StyleKind::Keyword:
    return QColor(0x00, 0x00, 0x8B);
  case StyleKind::String:
    return QColor(0xA3, 0x15, 0x15);
  case StyleKind::Number:
    return QColor(0x09, 0x86, 0x58);
  case StyleKind::Directive:
    return QColor(0x80, 0x00, 0x80);
  case StyleKind::Default:
  default:
    return QColor(0x00, 0x00, 0x00);
  }
}

// The markers of the running line: a tinted line and an arrow in the symbol margin.
constexpr int kRunLineMarker = 1;
constexpr int kRunArrowMarker = 2;
// Margin 0 shows line numbers and margin 1 the running line's arrow; CreateWnd gives margin 2 zero
// width.
constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;

// The platform's text: any of CR, LF or CR LF breaks a line; the editor keeps CR LF.
QString ToEditorText(const AnsiString& value) {
  // The order matters: CR LF pairs become LF first, then lone CRs, then every LF becomes CR LF.
  // For example, "a\rb\r\nc\n" becomes "a\r\nb\r\nc\r\n". Expanding LF first would turn an
  // existing CR LF into CR CR LF.
  QString text = ui_bridge::ToQString(value);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QChar('\r'), QChar('\n'));
  text.replace(QChar('\n'), QStringLiteral("\r\n"));
  return text;
}

} // namespace

// Names are matched ignoring letter case; any other name, including an empty one, gives Pascal.
TScriptSyntax ScriptSyntaxOfLanguage(const AnsiString& language) {
  if (SameIgnoringCase(language, "C++Script")) return TScriptSyntax::Cpp;
  if (SameIgnoringCase(language, "JScript")) return TScriptSyntax::JScript;
  if (SameIgnoringCase(language, "BasicScript")) return TScriptSyntax::Basic;
  return TScriptSyntax::Pascal;
}

// The lists are namespace-scope constants, so the returned reference stays valid for the program's
// whole run.
const std::vector<AnsiString>& ScriptKeywords(TScriptSyntax syntax) {
  switch (syntax) {
  case TScriptSyntax::Cpp:
    return kCppKeywords;
  case TScriptSyntax::JScript:
    return kJScriptKeywords;
  case TScriptSyntax::Basic:
    return kBasicKeywords;
  case TScriptSyntax::Pascal:
  default:
    return kPascalKeywords;
  }
}

// Only Pascal and Basic ignore case: this chooses lowered keyword lists in LexerKeywords and
// allows keyword correction in CharAdded.
bool ScriptSyntaxIgnoresCase(TScriptSyntax syntax) {
  return syntax == TScriptSyntax::Pascal || syntax == TScriptSyntax::Basic;
}

// ---------------------------------------------------------------------------------------------
// The native editor

class ScriptMemoBridge final : public ui_bridge::ScrollAreaBridge<QsciScintilla> {
public:
  // The widget and its viewport show no context menu of their own, so right clicks reach the
  // control's popup menu through WM_CONTEXTMENU in Dispatch. Windows line ends make typed breaks
  // CR LF, matching ToEditorText, and the widget's own auto-completion and call tips are off, so
  // proposals appear only through ShowProposals.
  ScriptMemoBridge(TScriptMemo* control, QWidget* parent)
      : ScrollAreaBridge<QsciScintilla>(control, parent) {
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    setUtf8(true);
    setEolMode(EolWindows);
    setAutoCompletionSource(AcsNone);
    setCallTipsStyle(CallTipsNone);
    // Edits made while syncing is above zero (in WM_SETTEXT and CreateWnd) send no EN_CHANGE from
    // here; WM_SETTEXT sends its own single notification instead.
    QObject::connect(this, &QsciScintilla::textChanged, [this] {
      if (TWinControl* c = Control(); c != nullptr && syncing == 0)
        c->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    });
    // Each typed character goes to CharAdded, which handles keyword correction and shows proposals
    // after a dot.
    QObject::connect(this, &QsciScintillaBase::SCN_CHARADDED, [this](int ch) {
      if (TScriptMemo* memo = Memo()) memo->CharAdded(ch);
    });
    QObject::connect(this, &QsciScintilla::linesChanged, [this] { FitNumberMargin(); });
  }

  // The number margin holds the widest line number and one digit more, at least four digits:
  // it grows whenever the text gets a line number with more digits.
  void FitNumberMargin() {
    const long lines = SendScintilla(Sci::SCI_GETLINECOUNT);
    // For example, 99 lines give 2 digits plus 1 = 3, raised to the minimum of 4; 12345 lines give
    // 6. The cached count means the margin is re-measured only when the digit count changes.
    const int digits = std::max(4, static_cast<int>(QString::number(lines).size()) + 1);
    if (digits == numberDigits_) return;
    numberDigits_ = digits;
    setMarginWidth(kNumberMargin, QString(digits, '9'));
  }
  int numberDigits_ = 0;
  bool NativeMessage(TMessage& m) override;
  // This is null when the control is not a TScriptMemo.
  TScriptMemo* Memo() const { return dynamic_cast<TScriptMemo*>(Control()); }

  // --- positions: the editor counts UTF-8 bytes, the control characters of its 8-bit text
  long Bytes(int characters) const {
    // Steps the given number of characters forward from position 0. A non-positive count gives 0,
    // and a result of 0 or less for a positive count is taken as past the end, giving the text's
    // length. For example, in "äb" one character is 2 bytes.
    const long length = SendScintilla(SCI_GETLENGTH);
    if (characters <= 0) return 0;
    const long at = SendScintilla(SCI_POSITIONRELATIVE, 0L, static_cast<long>(characters));
    return at <= 0 ? length : at;
  }
  // Counts the characters between position 0 and a byte position; this is the inverse of Bytes
  // within the text.
  int Characters(long bytes) const {
    return static_cast<int>(SendScintilla(SCI_COUNTCHARACTERS, 0L, bytes));
  }
  // Reserves one byte for the terminating zero that SCI_GETTEXTRANGE writes, then drops it; an
  // empty or reversed range gives an empty array without asking the editor.
  QByteArray Range(long from, long to) const {
    if (to <= from) return {};
    QByteArray text(static_cast<int>(to - from) + 1, '\0');
    SendScintilla(SCI_GETTEXTRANGE, from, to, text.data());
    text.resize(static_cast<int>(to - from));
    return text;
  }
  int CharAt(long position) const {
    // The result is narrowed to an unsigned byte, 0 to 255, so bytes from 0x80 up compare as
    // IsWordByte expects.
    return static_cast<unsigned char>(SendScintilla(SCI_GETCHARAT, position));
  }
  // Positions are in bytes and the text must already be UTF-8; an empty text deletes the range,
  // and from == to inserts.
  void Replace(long from, long to, const QByteArray& text) {
    SendScintilla(SCI_SETTARGETRANGE, from, to);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.constData());
  }
  // The text keeps the editor's CR LF breaks and is converted to the platform's 8-bit string;
  // WM_GETTEXT and WM_GETTEXTLENGTH both use it, so their lengths agree.
  AnsiString CrLfText() const { return ui_bridge::FromQString(text()); }
  // The horizontal bar spans the widest line of a new text, so a script of short lines has none
  // (the editor's own width is a fixed 2000 pixels; its tracking, on for typing, only widens).
  void FitScrollWidth() {
    // Starting at 1 keeps the width positive for an empty text. Each line is measured as the x of
    // its end minus the x of its start, so the current horizontal scroll cancels out.
    long widest = 1;
    const long lines = SendScintilla(SCI_GETLINECOUNT);
    for (long line = 0; line < lines; ++line) {
      const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
      const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
      widest = std::max(widest, SendScintilla(SCI_POINTXFROMPOSITION, 0UL, end) -
                                    SendScintilla(SCI_POINTXFROMPOSITION, 0UL, start));
    }
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(widest));
  }
  // The view and its scroll bars stand inside the control's frame: the widget's own frame takes
  // the room and the look of the platform's (a sunken 3-D edge of two pixels, else a line).
  void Inset(const TRect& insets) {
    // The widest side decides the look: 2 or more gives a sunken panel, 1 a plain one-pixel box,
    // and 0 no frame. The palette lets the frame draw in the platform's 3-D colours.
    const int width = std::max({insets.Left, insets.Top, insets.Right, insets.Bottom});
    QPalette colours = palette();
    colours.setColor(QPalette::Dark, ui_graphics::ToQColor(clBtnShadow));
    colours.setColor(QPalette::Shadow, ui_graphics::ToQColor(cl3DDkShadow));
    colours.setColor(QPalette::Midlight, ui_graphics::ToQColor(cl3DLight));
    colours.setColor(QPalette::Light, ui_graphics::ToQColor(clBtnHighlight));
    colours.setColor(QPalette::WindowText, ui_graphics::ToQColor(clWindowFrame));
    setPalette(colours);
    if (width >= 2) {
      setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    } else {
      setFrameStyle(width > 0 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
      setLineWidth(width);
    }
  }

  // This is a counter rather than a flag, so nested increments and decrements stay balanced; while
  // it is above zero, textChanged raises no EN_CHANGE.
  int syncing = 0;
  bool modified = false; // set by the program; the editor's own flag only knows edits

private:
  // A Return or Tab that went to the editor as a key does not type again as a character.
  bool keyTyped_ = false;
};

bool ScriptMemoBridge::NativeMessage(TMessage& m) {
  switch (m.Msg) {
  case WM_GETDLGCODE:
    // Asking for characters, arrows and Tab keeps dialog navigation from taking these keys away
    // from the editor.
    m.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTTAB;
    return true;
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    // Records whether this key-down is Return or Tab, so the WM_CHAR that follows it does not
    // insert the break or tab a second time.
    keyTyped_ = m.CharCode() == VK_RETURN || m.CharCode() == VK_TAB;
    // A negative GetKeyState means Ctrl is down; Ctrl+Space opens the proposals and never reaches
    // the editor as a key.
    if (m.CharCode() == VK_SPACE && GetKeyState(VK_CONTROL) < 0) {
      if (TScriptMemo* memo = Memo()) memo->ShowProposals();
      return true;
    }
    if (!ClipboardKey(m)) KeyMessage(m);
    return true;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    KeyMessage(m);
    return true;
  case WM_CHAR: {
    // Backspace always goes to the editor as a key. CR and Tab go only when no key-down typed
    // them, and other control characters below 32 are dropped. Printable bytes are dropped in
    // read-only mode.
    const auto c = static_cast<unsigned char>(m.CharCode());
    const bool typed = keyTyped_;
    keyTyped_ = false;
    if (c == 8)
      Key(QEvent::KeyPress, Qt::Key_Backspace, QString());
    else if (c == '\r' && !typed)
      Key(QEvent::KeyPress, Qt::Key_Return, QString());
    else if (c == '\t' && !typed)
      Key(QEvent::KeyPress, Qt::Key_Tab, QString());
    else if (c >= 32 && !isReadOnly()) {
      // A key without a command but with its text types it, as the editor's own typing does
      // (so that its notifications follow).
      QKeyEvent event(QEvent::KeyPress, 0, Qt::NoModifier, CharText(c));
      keyPressEvent(&event);
    }
    return true;
  }
  case WM_GETTEXT:
    CopyText(m, CrLfText());
    return true;
  case WM_GETTEXTLENGTH:
    m.Result = static_cast<LRESULT>(CrLfText().size());
    return true;
  // A null text sets an empty one. The undo history is then emptied, so the new text cannot be
  // undone to the old one, and both modified flags are cleared before exactly one EN_CHANGE is
  // sent.
  case WM_SETTEXT: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    ++syncing;
    setText(ToEditorText(value != nullptr ? AnsiString(value) : AnsiString()));
    --syncing;
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    FitScrollWidth();
    setModified(false);
    modified = false;
    if (TWinControl* c = Control()) c->Perform(CN_COMMAND, MakeWParam(0, EN_CHANGE), 0);
    m.Result = 1;
    return true;
  }
  case WM_MOUSEWHEEL:
    Wheel(m);
    return true;
  case EM_GETSEL: {
    // The editor's byte positions are turned into character counts; each is stored through WParam
    // or LParam when that pointer is non-zero, and both are also packed into the result.
    const auto start = static_cast<std::uint32_t>(Characters(SendScintilla(SCI_GETSELECTIONSTART)));
    const auto end = static_cast<std::uint32_t>(Characters(SendScintilla(SCI_GETSELECTIONEND)));
    if (m.WParam != 0) *reinterpret_cast<std::uint32_t*>(m.WParam) = start;
    if (m.LParam != 0) *reinterpret_cast<std::uint32_t*>(m.LParam) = end;
    m.Result = MakeLParam(static_cast<int>(start), static_cast<int>(end));
    return true;
  }
  case EM_SETSEL: {
    // A negative start collapses the selection; a negative end means the end of the text.
    const auto start = static_cast<std::int32_t>(m.WParam);
    const auto end = static_cast<std::int32_t>(m.LParam);
    if (start < 0) {
      SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS));
    } else {
      SendScintilla(SCI_SETSEL, Bytes(start), end < 0 ? SendScintilla(SCI_GETLENGTH) : Bytes(end));
    }
    return true;
  }
  case EM_REPLACESEL: {
    const char* value = reinterpret_cast<const char*>(m.LParam);
    // The inserted text gets CR LF breaks and UTF-8 bytes, as WM_SETTEXT text does; a null text
    // inserts nothing, which just deletes the selection. WParam is not read.
    const QByteArray text =
        ToEditorText(value != nullptr ? AnsiString(value) : AnsiString()).toUtf8();
    SendScintilla(SCI_REPLACESEL, text.constData());
    return true;
  }
  case WM_CUT:
    cut();
    return true;
  case WM_COPY:
    copy();
    return true;
  case WM_PASTE:
    paste();
    return true;
  case WM_CLEAR:
    removeSelectedText();
    return true;
  case WM_UNDO:
  case EM_UNDO:
    // The result tells whether an undo step existed before the undo was attempted.
    m.Result = isUndoAvailable() ? 1 : 0;
    undo();
    return true;
  case EM_CANUNDO:
    m.Result = isUndoAvailable() ? 1 : 0;
    return true;
  case WM_PAINT:
    return true; // the native picture is already there
  default:
    // Every remaining message goes to MouseMessage, and its answer decides whether the message
    // counts as handled.
    return MouseMessage(m);
  }
}

// ---------------------------------------------------------------------------------------------
// Lines: read from the editor's lines, changed as edits of the text

class TScriptMemoLines final : public TStrings {
public:
  // The list keeps no lines of its own: each call reads or edits the editor's text, and Editor()
  // creates the window first when needed.
  explicit TScriptMemoLines(TScriptMemo* memo) : memo_(memo) {}
  // Returns the line's text without its break: the UTF-8 bytes from the line's start to its end,
  // converted to the 8-bit string.
  AnsiString Get(int index) const override {
    ScriptMemoBridge* e = Check(index, GetCount() - 1);
    const long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<long>(index));
    const long end = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<long>(index));
    return ui_bridge::FromQString(QString::fromUtf8(e->Range(start, end)));
  }
  int GetCount() const override {
    ScriptMemoBridge* e = memo_->Editor();
    const long lines = e->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long last = e->SendScintilla(Sci::SCI_LINELENGTH, lines - 1);
    // The editor always has at least one line, and a text ending in a break has an empty last
    // line, which is not counted. For example, "a\r\nb\r\n" has 3 editor lines but 2 list lines,
    // "a\r\nb" has 2, and an empty text has 0.
    return static_cast<int>(last == 0 ? lines - 1 : lines);
  }
  void Clear() override { memo_->SetText(""); }
  void Delete(int index) override {
    ScriptMemoBridge* e = Check(index, GetCount() - 1);
    const long lines = e->SendScintilla(Sci::SCI_GETLINECOUNT);
    long from = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<long>(index));
    long to = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<long>(index) + 1);
    if (index + 1 >= lines) { // the last line takes the break before it
      to = e->SendScintilla(Sci::SCI_GETLENGTH);
      if (index > 0)
        from = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<long>(index) - 1);
    }
    e->Replace(from, to, QByteArray());
  }
  // index may equal the count, which appends. A middle insert puts the line and CR LF before the
  // line at index. An append adds CR LF first only when the text is neither empty nor ending in a
  // break; for example, "a" or "a\r\n" both become "a\r\nb".
  void Insert(int index, const AnsiString& s) override {
    const int count = GetCount();
    ScriptMemoBridge* e = Check(index, count);
    const QByteArray line = ui_bridge::ToQString(s).toUtf8();
    if (index < count) {
      const long at = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<long>(index));
      e->Replace(at, at, line + "\r\n");
      return;
    }
    const long end = e->SendScintilla(Sci::SCI_GETLENGTH);
    const int lastChar = end > 0 ? e->CharAt(end - 1) : '\n';
    e->Replace(end, end, lastChar == '\n' || lastChar == '\r' ? line : "\r\n" + line);
  }
  // Only the line's content is replaced; its break stays, so the line count does not change.
  void Put(int index, const AnsiString& s) override {
    ScriptMemoBridge* e = Check(index, GetCount() - 1);
    e->Replace(e->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<long>(index)),
               e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, static_cast<long>(index)),
               ui_bridge::ToQString(s).toUtf8());
  }
  void SetTextStr(const AnsiString& value) override { memo_->SetText(value); }

private:
  ScriptMemoBridge* Check(int index, int last) const {
    // The index must lie between 0 and last; otherwise a list index error is raised through Error
    // before the editor is touched.
    if (index < 0 || index > last) Error(SListIndexError(), index);
    return memo_->Editor();
  }
  TScriptMemo* memo_;
};

// ---------------------------------------------------------------------------------------------
// The control

RP_IMPLEMENT_CLASS(TScriptMemo, TWinControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::FocusAndKeys(c);
  // Assigning Lines goes through SetLines, which copies the contents into the editor and keeps
  // this control's own list object.
  c.Property("Lines", &TScriptMemo::Lines, &TScriptMemo::SetLines);
  c.Property("ReadOnly", &TScriptMemo::ReadOnly, &TScriptMemo::SetReadOnly);
  c.template Event<void(TObject*)>("OnChange", "TNotifyEvent", &TScriptMemo::OnChange);
}

// The lines object points back to this control; it is created here, and the window is made only
// when the text is first needed.
TScriptMemo::TScriptMemo(TComponent* owner)
    : TWinControl(owner), lines_(std::make_unique<TScriptMemoLines>(this)) {
  SetBounds(0, 0, 300, 200);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBorderStyle(bsSingle);
  Font()->SetName("Courier New");
  Font()->SetSize(10);
  SetParentFont(false);

  editMenu_ = new TPopupMenu(this);
  // Captions are written as UTF-8 in the source and converted for the platform. A null action
  // leaves the item without a handler, as for the "-" separator.
  auto item = [this](const char* caption, void (TScriptMemo::*action)()) {
    auto* menuItem = new TMenuItem(editMenu_);
    menuItem->SetCaption(Utf8ToAnsi(caption));
    if (action != nullptr)
      menuItem->OnClick = TNotifyEvent(this, [this, action](TObject*) { (this->*action)(); });
    editMenu_->Items()->Add(menuItem);
    return menuItem;
  };
  // The cut, copy and paste items are kept so that MenuPopup can enable them before each showing.
  cutItem_ = item("Ausschneiden", &TScriptMemo::CutToClipboard);
  copyItem_ = item("Kopieren", &TScriptMemo::CopyToClipboard);
  pasteItem_ = item("Einfügen", &TScriptMemo::PasteFromClipboard);
  item("-", nullptr);
  item("Alles markieren", &TScriptMemo::SelectAll);
  editMenu_->OnPopup = TNotifyEvent(this, &TScriptMemo::MenuPopup);
  SetPopupMenu(editMenu_);
}

TScriptMemo::~TScriptMemo() {
  // The window goes while the control is whole: it keeps the document.
  DestroyHandle();
}

// HandleNeeded comes first, so every caller of Editor creates the window if it is missing; the
// cast holds because CreateWindowWidget always makes a ScriptMemoBridge.
ScriptMemoBridge* TScriptMemo::Editor() {
  HandleNeeded();
  return static_cast<ScriptMemoBridge*>(Widget());
}

QWidget* TScriptMemo::CreateWindowWidget(QWidget* parentWidget) {
  return new ScriptMemoBridge(this, parentWidget);
}

void TScriptMemo::CreateWnd() {
  auto* e = static_cast<ScriptMemoBridge*>(Widget());
  // syncing stays raised for the whole setup, so attaching the saved document and changing the
  // lexer send no EN_CHANGE.
  ++e->syncing;
  // A document saved by DestroyWnd is attached again and then released, so a recreated window
  // keeps its text and undo history.
  if (document_ != nullptr) {
    e->setDocument(*document_);
    document_.reset();
  }
  // readOnly_ is applied here, so a SetReadOnly made before the window existed still takes effect.
  e->setReadOnly(readOnly_);
  e->Inset(NonClientInsets());
  e->setTabWidth(2);
  e->setIndentationsUseTabs(false);
  e->setAutoIndent(true);
  // The caret line is tinted only while no running line is marked, matching SetRunningLine.
  e->setCaretLineVisible(runningLine_ == 0);
  e->setCaretLineBackgroundColor(QColor(0xF2, 0xF6, 0xFC));
  e->setSelectionBackgroundColor(ui_graphics::ToQColor(clHighlight));
  e->setSelectionForegroundColor(ui_graphics::ToQColor(clHighlightText));
  e->SendScintilla(Sci::SCI_AUTOCSETMAXHEIGHT, 10UL);
  e->SendScintilla(Sci::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  // Line numbers, then the running line's arrow.
  e->setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
  e->setMarginLineNumbers(kNumberMargin, true);
  e->setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
  e->setMarginWidth(kSymbolMargin, 12);
  e->setMarginWidth(2, 0);
  e->setMarginsBackgroundColor(QColor(0xF0, 0xF0, 0xF0));
  e->setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));
  // The markers are defined on every new window, because SetRunningLine adds them by these
  // numbers.
  e->markerDefine(QsciScintilla::Background, kRunLineMarker);
  e->setMarkerBackgroundColor(QColor(0xFF, 0xF2, 0x9E), kRunLineMarker);
  e->markerDefine(QsciScintilla::RightArrow, kRunArrowMarker);
  e->setMarkerBackgroundColor(QColor(0xE0, 0xA0, 0x00), kRunArrowMarker);
  e->setMarkerForegroundColor(QColor(0x80, 0x50, 0x00), kRunArrowMarker);
  // The lexer comes before FitScrollWidth, so that line widths are measured in the lexer's font.
  ApplySyntax();
  e->FitScrollWidth();
  --e->syncing;
}

void TScriptMemo::DestroyWnd() {
  // The text and its undo history outlive the window.
  if (auto* e = static_cast<ScriptMemoBridge*>(Widget()))
    document_ = std::make_unique<QsciDocument>(e->document());
}

void TScriptMemo::ApplySyntax() {
  auto* e = static_cast<ScriptMemoBridge*>(Widget());
  // Without a window there is nothing to style; CreateWnd calls this again once the widget exists.
  if (e == nullptr) return;
  QsciLexer* old = e->lexer();
  QsciLexer* lexer = MakeLexer(syntax_, e);
  // The editor sizes its styles in points: the layer's pixel height is given as the points
  // that make the same pixels on the widget.
  QFont font = ui_graphics::ToQFont(*Font());
  // For example, a 13-pixel font at 96 dots per inch becomes 13 × 72 / 96 = 9.75 points. A font
  // already given in points is left as it is.
  if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 72.0 / e->logicalDpiY());
  lexer->setDefaultFont(font);
  lexer->setDefaultPaper(ui_graphics::ToQColor(Color()));
  lexer->setDefaultColor(Qt::black);
  // Every style from 0 to 127 that has a description gets the same font, the colour of its kind
  // and the control's paper; keywords are bold and comments italic.
  for (int style = 0; style < 128; ++style) {
    const QString description = lexer->description(style);
    if (description.isEmpty()) continue;
    const StyleKind kind = KindOfStyle(description);
    QFont styleFont = font;
    styleFont.setBold(kind == StyleKind::Keyword);
    styleFont.setItalic(kind == StyleKind::Comment);
    lexer->setFont(styleFont, style);
    lexer->setColor(KindColour(kind), style);
    lexer->setPaper(ui_graphics::ToQColor(Color()), style);
  }
  e->setLexer(lexer);
  // The old lexer is deleted only after setLexer has replaced it, so the editor never holds a
  // deleted lexer.
  delete old;
  e->setFont(font);
  e->setMarginsFont(font);
  e->numberDigits_ = 0; // measured again in the new font
  e->FitNumberMargin();
}

// Changing the syntax rebuilds the lexer right away when the window exists, and in CreateWnd
// otherwise.
void TScriptMemo::SetSyntax(TScriptSyntax value) {
  if (syntax_ == value) return;
  syntax_ = value;
  ApplySyntax();
}

void TScriptMemo::SetLines(TStrings* value) {
  // Assign copies the lines; the control keeps its own list object.
  lines_->Assign(value);
}

int TScriptMemo::SelStart() {
  ScriptMemoBridge* e = Editor();
  // The result is a count of characters, not of UTF-8 bytes.
  return e->Characters(e->SendScintilla(Sci::SCI_GETSELECTIONSTART));
}

void TScriptMemo::SetSelStart(int value) {
  ScriptMemoBridge* e = Editor();
  // The selection collapses at the position; a value past the end puts the caret at the end of the
  // text.
  const long at = e->Bytes(value);
  e->SendScintilla(Sci::SCI_SETSEL, at, at);
}

int TScriptMemo::SelLength() {
  ScriptMemoBridge* e = Editor();
  return static_cast<int>(e->SendScintilla(Sci::SCI_COUNTCHARACTERS,
                                           e->SendScintilla(Sci::SCI_GETSELECTIONSTART),
                                           e->SendScintilla(Sci::SCI_GETSELECTIONEND)));
}

// The selection keeps its start and extends by value characters, with a negative value taken as 0.
// For example, start 2 and length 3 select characters 2 to 5.
void TScriptMemo::SetSelLength(int value) {
  ScriptMemoBridge* e = Editor();
  const int start = SelStart();
  e->SendScintilla(Sci::SCI_SETSEL, e->Bytes(start), e->Bytes(start + std::max(0, value)));
}

AnsiString TScriptMemo::SelText() {
  return ui_bridge::FromQString(Editor()->selectedText());
}

void TScriptMemo::SetSelText(const AnsiString& value) {
  HandleNeeded();
  // Going through EM_REPLACESEL gives the inserted text the same CR LF and UTF-8 handling as
  // native messages.
  Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(value.c_str()));
}

TPoint TScriptMemo::CaretPos() {
  ScriptMemoBridge* e = Editor();
  const long caret = e->SendScintilla(Sci::SCI_GETCURRENTPOS);
  const long line = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
  const long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
  return Point(static_cast<int>(e->SendScintilla(Sci::SCI_COUNTCHARACTERS, start, caret)),
               static_cast<int>(line));
}

void TScriptMemo::SetCaretPos(TPoint value) {
  ScriptMemoBridge* e = Editor();
  // CaretPos is zero-based, while PositionOfLineCol takes one-based numbers, hence the +1 on each.
  const long at = e->Bytes(PositionOfLineCol(value.Y + 1, value.X + 1));
  e->SendScintilla(Sci::SCI_SETSEL, at, at);
}

int TScriptMemo::PositionOfLineCol(int line, int column) {
  ScriptMemoBridge* e = Editor();
  const long lines = e->SendScintilla(Sci::SCI_GETLINECOUNT);
  const long l = std::clamp<long>(line - 1, 0, lines - 1);
  const long start = e->SendScintilla(Sci::SCI_POSITIONFROMLINE, l);
  const long end = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, l);
  const int length = static_cast<int>(e->SendScintilla(Sci::SCI_COUNTCHARACTERS, start, end));
  return e->Characters(start) + std::clamp(column - 1, 0, length);
}

void TScriptMemo::SelectCharAt(int line, int column) {
  ScriptMemoBridge* e = Editor();
  const long at = e->Bytes(PositionOfLineCol(line, column));
  const long lineEnd = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION,
                                        e->SendScintilla(Sci::SCI_LINEFROMPOSITION, at));
  // At a line's end there is no character to select; the caret stands there.
  const long after = at < lineEnd ? e->SendScintilla(Sci::SCI_POSITIONAFTER, at) : at;
  e->SendScintilla(Sci::SCI_SETSEL, at, after);
  e->SendScintilla(Sci::SCI_SCROLLCARET);
}

void TScriptMemo::SetReadOnly(bool value) {
  // The value is kept for CreateWnd and applied at once if the window exists.
  readOnly_ = value;
  if (auto* e = static_cast<ScriptMemoBridge*>(Widget())) e->setReadOnly(value);
}

bool TScriptMemo::Modified() {
  ScriptMemoBridge* e = Editor();
  // Either flag counts: the program's own flag, or an edit recorded by the editor since the last
  // WM_SETTEXT.
  return e->modified || e->isModified();
}

void TScriptMemo::Undo() {
  Editor()->undo();
}

void TScriptMemo::Redo() {
  Editor()->redo();
}

bool TScriptMemo::CanUndo() {
  return Editor()->isUndoAvailable();
}

bool TScriptMemo::CanRedo() {
  return Editor()->isRedoAvailable();
}

// The clipboard actions create the window and then go through Perform, so they take the same
// message path as native cut, copy and paste.
void TScriptMemo::CutToClipboard() {
  HandleNeeded();
  Perform(WM_CUT, 0, 0);
}

void TScriptMemo::CopyToClipboard() {
  HandleNeeded();
  Perform(WM_COPY, 0, 0);
}

void TScriptMemo::PasteFromClipboard() {
  HandleNeeded();
  Perform(WM_PASTE, 0, 0);
}

void TScriptMemo::SelectAll() {
  Editor()->selectAll(true);
}

bool TScriptMemo::SearchText(const AnsiString& text, bool backwards) {
  ScriptMemoBridge* e = Editor();
  // An empty search text finds nothing, and the selection stays as it is.
  if (text.empty()) return false;
  const QByteArray needle = ui_bridge::ToQString(text).toUtf8();
  const long from =
      e->SendScintilla(backwards ? Sci::SCI_GETSELECTIONSTART : Sci::SCI_GETSELECTIONEND);
  // A forward search runs from the selection's end to the text's end, and a backward one from the
  // selection's start to position 0; neither wraps around.
  const long to = backwards ? 0 : e->SendScintilla(Sci::SCI_GETLENGTH);
  e->SendScintilla(Sci::SCI_SETSEARCHFLAGS, 0UL); // letter case ignored
  e->SendScintilla(Sci::SCI_SETTARGETRANGE, from, to);
  const long found = e->SendScintilla(
      Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(needle.size()), needle.constData());
  if (found < 0) return false;
  // A match is selected from its start to the target's end, as the search set it, and scrolled
  // into view.
  e->SendScintilla(Sci::SCI_SETSEL, found, e->SendScintilla(Sci::SCI_GETTARGETEND));
  e->SendScintilla(Sci::SCI_SCROLLCARET);
  return true;
}

void TScriptMemo::SetRunningLine(int line) {
  runningLine_ = std::max(0, line);
  ScriptMemoBridge* e = Editor();
  e->markerDeleteAll(kRunLineMarker);
  e->markerDeleteAll(kRunArrowMarker);
  // The caret stands on the running line while it runs: its own tint would hide the mark.
  e->setCaretLineVisible(runningLine_ == 0);
  if (runningLine_ == 0) return;
  e->markerAdd(runningLine_ - 1, kRunLineMarker);
  e->markerAdd(runningLine_ - 1, kRunArrowMarker);
  e->ensureLineVisible(runningLine_ - 1);
}

bool TScriptMemo::ProposalsShowing() {
  return Editor()->SendScintilla(Sci::SCI_AUTOCACTIVE) != 0;
}

// The word before the caret is the prefix the list narrows on. If a dot precedes it, the dotted
// expression before that dot is gathered. For example, "Form1.Button1.Cap" gives the expression
// "Form1.Button1" and the prefix "Cap"; a dot with no name before it shows nothing.
bool TScriptMemo::ShowProposals() {
  ScriptMemoBridge* e = Editor();
  const long caret = e->SendScintilla(Sci::SCI_GETCURRENTPOS);
  long start = caret;
  while (start > 0 && IsWordByte(e->CharAt(start - 1)))
    --start;
  AnsiString expression;
  if (start > 0 && e->CharAt(start - 1) == '.') {
    long from = start - 1;
    while (from > 0 && (IsWordByte(e->CharAt(from - 1)) || e->CharAt(from - 1) == '.'))
      --from;
    expression = ui_bridge::FromQString(QString::fromUtf8(e->Range(from, start - 1)));
    if (expression.empty()) return false;
  }
  TStringList proposals;
  OnProposals(this, expression, &proposals);
  // Keywords are offered only outside a member expression; after a dot, OnProposals alone fills
  // the list.
  if (expression.empty())
    for (const AnsiString& keyword : ScriptKeywords(syntax_))
      proposals.Add(keyword);
  std::vector<AnsiString> items;
  for (int i = 0; i < proposals.Count(); ++i)
    if (!proposals[i].empty()) items.push_back(proposals[i]);
  auto lower = [](const AnsiString& s) {
    AnsiString r = s;
    for (char& ch : r)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return r;
  };
  // The list is sorted ignoring letter case, and then names that differ only in case are reduced
  // to one entry.
  std::sort(items.begin(), items.end(),
            [&](const AnsiString& a, const AnsiString& b) { return lower(a) < lower(b); });
  items.erase(
      std::unique(items.begin(), items.end(),
                  [](const AnsiString& a, const AnsiString& b) { return SameIgnoringCase(a, b); }),
      items.end());
  proposalItems_ = items;
  if (items.empty()) return false;
  QByteArray list;
  for (const AnsiString& item : items) {
    if (!list.isEmpty()) list += '\n';
    list += ui_bridge::ToQString(item).toUtf8();
  }
  // Set each time: the widget sets its own when the lexer changes. The engine's names ignore
  // letter case in every syntax.
  e->SendScintilla(Sci::SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>('\n'));
  e->SendScintilla(Sci::SCI_AUTOCSETIGNORECASE, 1UL);
  e->SendScintilla(Sci::SCI_AUTOCSETORDER, 1UL); // the list sorts itself
  // The first argument is the number of prefix bytes already typed, so the list opens at the
  // matching entry.
  e->SendScintilla(Sci::SCI_AUTOCSHOW, static_cast<unsigned long>(caret - start), list.constData());
  return ProposalsShowing();
}

void TScriptMemo::CharAdded(int ch) {
  // Work starts only once a non-word character ends a word, so nothing happens while a word is
  // still being typed.
  if (IsWordByte(ch)) return;
  ScriptMemoBridge* e = Editor();
  const long caret = e->SendScintilla(Sci::SCI_GETCURRENTPOS);
  // The word before the character added ends before it; a line break ends the line above.
  long end = caret - 1;
  if (ch == '\r' || ch == '\n') {
    const long line = e->SendScintilla(Sci::SCI_LINEFROMPOSITION, caret);
    if (line == 0) return;
    end = e->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line - 1);
  }
  if (end < 0) return;
  // Nothing happens inside comments and strings.
  e->SendScintilla(
      Sci::SCI_COLOURISE,
      e->SendScintilla(Sci::SCI_POSITIONFROMLINE, e->SendScintilla(Sci::SCI_LINEFROMPOSITION, end)),
      caret);
  QsciLexer* lexer = e->lexer();
  auto inText = [&](long position) {
    if (position < 0 || lexer == nullptr) return false;
    const int style = static_cast<int>(e->SendScintilla(Sci::SCI_GETSTYLEAT, position));
    const StyleKind kind = KindOfStyle(lexer->description(style));
    return kind == StyleKind::Comment || kind == StyleKind::String;
  };
  // Nothing happens if the byte before the caret, or the one before the word's end, lies in a
  // comment or string.
  if (inText(caret - 1) || inText(end - 1)) return;
  if (autoCorrect_ && ScriptSyntaxIgnoresCase(syntax_)) CorrectWordBefore(end);
  if (ch == '.') ShowProposals();
}

// The word is scanned back from end over word bytes; an empty word, or one after a dot, is left
// alone, since member names keep their own case.
void TScriptMemo::CorrectWordBefore(long end) {
  ScriptMemoBridge* e = Editor();
  long start = end;
  while (start > 0 && IsWordByte(e->CharAt(start - 1)))
    --start;
  if (start == end || (start > 0 && e->CharAt(start - 1) == '.')) return; // a member's name
  const AnsiString word = ui_bridge::FromQString(QString::fromUtf8(e->Range(start, end)));
  for (const AnsiString& keyword : ScriptKeywords(syntax_)) {
    // The first keyword that matches ignoring case but is spelled differently replaces the word;
    // for example, Pascal "BEGIN" becomes "begin" and Basic "endif" becomes "EndIf".
    if (!SameIgnoringCase(word, keyword) || word == keyword) continue;
    // Same length in bytes (keywords are ASCII): the caret stays where it is.
    e->Replace(start, end, QByteArray(keyword.c_str()));
    return;
  }
}

void TScriptMemo::MenuPopup(TObject*) {
  // Cut needs a selection in an editable text, Copy only a selection, and Paste only an editable
  // text.
  const bool selection = SelLength() > 0;
  cutItem_->SetEnabled(selection && !readOnly_);
  copyItem_->SetEnabled(selection);
  pasteItem_->SetEnabled(!readOnly_);
}

void TScriptMemo::Dispatch(TMessage& m) {
  switch (m.Msg) {
  case WM_CONTEXTMENU:
    // Asked from the keyboard, the menu opens below the caret rather than at the corner.
    if (m.XPos() == -1 && m.YPos() == -1 && HandleAllocated()) {
      ScriptMemoBridge* editor = Editor();
      const long caret = editor->SendScintilla(Sci::SCI_GETCURRENTPOS);
      const TPoint at = ClientToScreen(
          Point(static_cast<int>(editor->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, caret)),
                static_cast<int>(editor->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, caret)) +
                    editor->textHeight(0)));
      m.LParam = MakeLParam(at.X, at.Y);
    }
    TWinControl::Dispatch(m);
    return;
  case CN_COMMAND:
    // Only EN_CHANGE leads to Change; every other command from the editor is dropped here.
    if (m.WParamHi() == EN_CHANGE) Change();
    return;
  case CM_WANTSPECIALKEY:
    // Return breaks the line; Escape closes the proposal list when one shows.
    if (m.WParam == VK_RETURN ||
        (m.WParam == VK_ESCAPE && HandleAllocated() && ProposalsShowing())) {
      m.Result = 1;
      return;
    }
    TWinControl::Dispatch(m);
    return;
  case WM_SETTEXT:
  case WM_GETTEXT:
  case WM_GETTEXTLENGTH:
    // The editor holds the text; it is made for the first question (not while the control
    // goes: its window is gone for good then).
    if (ComponentState().Contains(csDestroying)) return;
    HandleNeeded();
    TWinControl::Dispatch(m);
    return;
  case CM_FONTCHANGED:
  case CM_COLORCHANGED:
    TWinControl::Dispatch(m);
    // A new font or colour rebuilds the lexer, so that every style picks up the new font and
    // paper.
    ApplySyntax();
    return;
  default:
    TWinControl::Dispatch(m);
  }
}
