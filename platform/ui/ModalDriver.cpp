// The modal driver: rules, their parser and the actions on shown forms.
#include "platform/ui/ModalDriver.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Handles.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/BridgeWidget.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/KeyPipeline.h"
#include "platform/ui/StdCtrls.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <set>
#include <sstream>

namespace ui_bridge {
// Parses a line-based rule text into rules of a form class plus actions, then drives the forms,
// message boxes and common dialogs the program shows by giving each the next matching unused rule.
// Install routes the ui_hooks callbacks to a single driver through a global pointer. Windows that
// match no rule are recorded as unexpected and cancelled. Form and dialog actions run one at a
// time from posted calls, and message box actions run at once. A shared alive flag, cleared in the
// destructor, makes posted calls and timers that outlive the driver do nothing, and a watchdog
// timer cancels modal windows that stay open too long without progress.
void HoldKeys(const std::set<int>& keys);
std::set<int> HeldKeys();
} // namespace ui_bridge

namespace {

// The driver whose hooks are currently set in ui_hooks; Install replaces it, and Uninstall clears
// it only while it still points to that driver.
TModalDriver* g_installed = nullptr;

AnsiString LineError(int line, const std::string& text) {
  return "line " + std::to_string(line) + ": " + Utf8ToAnsi(text);
}

// Splits at unescaped separators, resolving the escapes, and cuts comments.
std::vector<std::string> SplitActions(const std::string& line, bool& hadComment) {
  std::vector<std::string> parts;
  std::string current;
  hadComment = false;
  // Example: "set A=x\;y; click B # note" gives the parts "set A=x;y" and " click B ", and sets
  // hadComment.
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    // Only ';', '#' and a backslash can be escaped; a backslash before any other character is kept
    // as it is.
    if (c == '\\' && i + 1 < line.size() &&
        (line[i + 1] == ';' || line[i + 1] == '#' || line[i + 1] == '\\')) {
      current.push_back(line[++i]);
      continue;
    }
    // A '#' starts a comment only at the start of the line or after a blank, so "a#b" keeps it as
    // text.
    if (c == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
      hadComment = true;
      break;
    }
    if (c == ';') {
      parts.push_back(current);
      current.clear();
      continue;
    }
    current.push_back(c);
  }
  // The last part is always pushed, so empty input gives one empty part and a trailing ';' gives
  // an empty last part; the parser skips empty parts.
  parts.push_back(current);
  return parts;
}

// Carriage returns are stripped too, so CRLF lines read by getline trim cleanly; all-blank input
// gives an empty string.
std::string TrimStd(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Accepts only a whole base-10 integer within plus or minus 1000000000: "25" gives 25, while
// "25ms", "" or "2000000000" fail and leave value untouched.
bool ParseNumber(const std::string& s, int& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
  value = static_cast<int>(v);
  return true;
}

} // namespace

// Each non-blank line that does not start with '#' has the form "CLASS: action; action", e.g.
// "TFormMain: set Edit1=abc; click OkButton" gives one rule with two actions. Any error throws
// EDriverRuleError naming the line.
std::vector<TDriverRule> ParseDriverRules(const std::string& text) {
  std::vector<TDriverRule> rules;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  while (std::getline(in, raw)) {
    ++lineNumber;
    std::string line = TrimStd(raw);
    // lineNumber counts skipped lines too, so errors point at the text's own line.
    if (line.empty() || line[0] == '#') continue;
    // The first colon ends the class, so action text after it may contain colons.
    std::size_t colon = line.find(':');
    if (colon == std::string::npos)
      throw EDriverRuleError(LineError(lineNumber, "missing ':' after the form class"));
    TDriverRule rule;
    rule.Line = lineNumber;
    std::string cls = TrimStd(line.substr(0, colon));
    if (cls.empty()) throw EDriverRuleError(LineError(lineNumber, "missing form class"));
    // "*" is the wildcard that NextRule gives to any class; any other class may hold only letters,
    // digits and underscores.
    if (cls != "*")
      for (char c : cls)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
          throw EDriverRuleError(LineError(lineNumber, "bad form class '" + cls + "'"));
    rule.FormClass = cls;
    bool comment = false;
    for (const std::string& part : SplitActions(line.substr(colon + 1), comment)) {
      std::string action = TrimStd(part);
      if (action.empty()) continue;
      // The verb runs up to the first blank and the rest is trimmed, so "click   OkButton" names
      // "OkButton".
      std::size_t space = action.find_first_of(" \t");
      std::string verb = action.substr(0, space);
      std::string rest = space == std::string::npos ? std::string() : TrimStd(action.substr(space));
      TDriverAction a;
      if (verb == "set" || verb == "expect") {
        // Only the first separator splits, so "set E=a=b" sets E to "a=b"; the name is trimmed but
        // blanks right after the separator stay in the text, which may be empty.
        char separator = verb == "set" ? '=' : '~';
        std::size_t at = rest.find(separator);
        if (at == std::string::npos || TrimStd(rest.substr(0, at)).empty())
          throw EDriverRuleError(LineError(lineNumber, verb + " needs NAME" + separator + "TEXT"));
        a.Action = verb == "set" ? TDriverAction::Set : TDriverAction::Expect;
        a.Name = TrimStd(rest.substr(0, at));
        a.Text = Utf8ToAnsi(rest.substr(at + 1));
      } else if (verb == "click" || verb == "dblclick") {
        if (rest.empty()) throw EDriverRuleError(LineError(lineNumber, verb + " needs a NAME"));
        a.Action = verb == "click" ? TDriverAction::Click : TDriverAction::DoubleClick;
        a.Name = rest;
      } else if (verb == "key") {
        // The key name is only checked here; Perform parses it again from Name.
        key_pipeline::KeyStroke stroke;
        if (!key_pipeline::ParseKeyName(rest, stroke))
          throw EDriverRuleError(LineError(lineNumber, "unknown key '" + rest + "'"));
        a.Action = TDriverAction::Key;
        a.Name = rest;
      } else if (verb == "capture") {
        // Any text after capture is ignored.
        a.Action = TDriverAction::Capture;
      } else if (verb == "wait" || verb == "result") {
        // wait rejects negative numbers, and result accepts them.
        if (!ParseNumber(rest, a.Number) || (verb == "wait" && a.Number < 0))
          throw EDriverRuleError(LineError(lineNumber, verb + " needs a number"));
        a.Action = verb == "wait" ? TDriverAction::Wait : TDriverAction::Result;
      } else {
        throw EDriverRuleError(LineError(lineNumber, "unknown action '" + verb + "'"));
      }
      rule.Actions.push_back(std::move(a));
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

// ---------------------------------------------------------------------------------------------

struct TModalDriver::Pending {
  // Kept as a handle so each step can check IsLiveHandle before touching the form.
  TObjectHandle Form = 0;
  // Points into rules_, which is filled only in the constructor, so it stays valid while the
  // driver lives.
  const TDriverRule* Rule = nullptr;
  // Index of the next action; RunStep advances it before performing the action.
  std::size_t Next = 0;
};

// used_ holds one consumed flag per rule; callbacks hold alive_ only weakly.
TModalDriver::TModalDriver(std::vector<TDriverRule> rules)
    : rules_(std::move(rules)), used_(rules_.size(), false), alive_(std::make_shared<bool>(true)) {}

// Posted calls, timers and modal-loop callbacks check this flag or its expiry and return without
// touching the destroyed driver.
TModalDriver::~TModalDriver() {
  *alive_ = false;
  Uninstall();
}

// Parse errors propagate as EDriverRuleError and no driver is created.
std::unique_ptr<TModalDriver> TModalDriver::FromText(const std::string& text) {
  return std::make_unique<TModalDriver>(ParseDriverRules(text));
}

std::unique_ptr<TModalDriver> TModalDriver::FromFile(const std::string& nativePath) {
  // Rules are a regular file. Anything else would block (a pipe), never end (/dev/zero) or read
  // as empty rules (a folder); /dev/null stays the empty rules that close every form.
  struct stat info {};
  const bool readable = nativePath == "/dev/null" ||
                        (::stat(nativePath.c_str(), &info) == 0 && S_ISREG(info.st_mode));
  std::ifstream in;
  if (readable) in.open(nativePath, std::ios::binary);
  // A missing path, a file that is not regular or one that fails to open throws EFOpenError naming
  // the path.
  if (!readable || !in)
    throw EFOpenError(
        Format(Utf8ToAnsi("Datei %s kann nicht geöffnet werden"), {Utf8ToAnsi(nativePath)}));
  std::ostringstream text;
  // The whole file is read into memory before parsing.
  text << in.rdbuf();
  return FromText(text.str());
}

// Driving is off unless RASTERPREISE_DRIVE names a rules file: unset or empty returns nullptr, and
// a bad file throws. The driver returned is already installed.
std::unique_ptr<TModalDriver> TModalDriver::InstallFromEnvironment() {
  const char* path = std::getenv("RASTERPREISE_DRIVE");
  if (path == nullptr || *path == '\0') return nullptr;
  auto driver = FromFile(path);
  driver->Install();
  return driver;
}

void TModalDriver::Install() {
  // Only one driver is hooked at a time; the previous one is uninstalled so its installed_ flag is
  // cleared before its hooks are overwritten.
  if (g_installed != nullptr && g_installed != this) g_installed->Uninstall();
  g_installed = this;
  installed_ = true;
  // The hooks capture this as a raw pointer, so the driver must uninstall before it is destroyed,
  // which its destructor does.
  ui_hooks::FormShown = [this](TCustomForm* form, bool modal) { FormShown(form, modal); };
  ui_hooks::MessageBoxShown = [this](const AnsiString& text, const AnsiString& caption,
                                     unsigned flags, int& answer) {
    return MessageBoxShown(text, caption, flags, answer);
  };
  ui_hooks::CommonDialogShown = [this](std::shared_ptr<TDialogDriving> dialog) {
    CommonDialogShown(std::move(dialog));
  };
}

void TModalDriver::Uninstall() {
  if (!installed_) return;
  installed_ = false;
  // If another driver has installed since, its hooks stay in place.
  if (g_installed == this) {
    g_installed = nullptr;
    ui_hooks::FormShown = nullptr;
    ui_hooks::MessageBoxShown = nullptr;
    ui_hooks::CommonDialogShown = nullptr;
  }
}

// Capture output goes to CaptureSink when one is set, otherwise to stderr as UTF-8.
void TModalDriver::Emit(const AnsiString& line) {
  if (CaptureSink)
    CaptureSink(line);
  else
    std::fprintf(stderr, "%s\n", AnsiToUtf8(line).c_str());
}

// Every failure is recorded; it is also printed only when there is no sink.
void TModalDriver::Fail(const AnsiString& text) {
  failures_.push_back(text);
  if (!CaptureSink) std::fprintf(stderr, "driver: %s\n", AnsiToUtf8(text).c_str());
}

// Exact-class rules are consumed in text order, matched case-insensitively; then the first unused
// "*" rule; once every "*" is used, the last one repeats. Example with rules TA, *, *: four TA
// forms get rules 1, 2, 3 and 3 again. Returns nullptr only when no class rule is left and there
// is no "*" rule.
const TDriverRule* TModalDriver::NextRule(const AnsiString& className) {
  for (std::size_t i = 0; i < rules_.size(); ++i)
    if (!used_[i] && rules_[i].FormClass != "*" && SameText(rules_[i].FormClass, className)) {
      used_[i] = true;
      return &rules_[i];
    }
  const TDriverRule* lastStar = nullptr;
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].FormClass != "*") continue;
    lastStar = &rules_[i];
    if (!used_[i]) {
      used_[i] = true;
      return &rules_[i];
    }
  }
  return lastStar;
}

// Called through the FormShown hook. An unmatched form is noted and closed from a posted call; a
// matched one gets a watchdog if modal, and its first action is posted so it runs after the show
// call returns.
void TModalDriver::FormShown(TCustomForm* form, bool modal) {
  AnsiString className = form->ClassName();
  const TDriverRule* rule = NextRule(className);
  TObjectHandle handle = ObjectToHandle(form);
  std::weak_ptr<bool> alive = alive_;
  if (rule == nullptr) {
    AnsiString note = className + " \"" + form->Caption() + "\"";
    unexpected_.push_back(note);
    if (!CaptureSink)
      std::fprintf(stderr, "driver: unexpected form %s closed\n", AnsiToUtf8(note).c_str());
    // Copied by value because the closure uses no member and may run after the driver is gone.
    const bool report = !CaptureSink;
    ui_bridge::PostCall([handle, modal, note, report] {
      if (!IsLiveHandle(handle) || handle == 0) return;
      auto* f = dynamic_cast<TCustomForm*>(HandleToObject(handle));
      if (f == nullptr) return;
      // A modal form has its modal loop given up with mrCancel; a non-modal one is closed.
      if (modal)
        f->GiveUpModal(mrCancel, [note, report] {
          // Nobody could ever close it: the wait would never end.
          if (report)
            std::fprintf(stderr, "driver: form %s refused to close, its modal loop ended\n",
                         AnsiToUtf8(note).c_str());
        });
      else
        f->Close();
    });
    return;
  }
  // handled_ counts matched windows; its size numbers the watchdog label, e.g. the third matched
  // window becomes "TFormX (showing 3)".
  handled_.push_back(className);
  NoteProgress();
  if (modal) {
    Watch(
        className + " (showing " + std::to_string(handled_.size()) + ")",
        [handle] {
          if (!IsLiveHandle(handle)) return false;
          auto* f = dynamic_cast<TCustomForm*>(HandleToObject(handle));
          // The watchdog only acts while the form still exists and is modal.
          return f != nullptr && f->FormState().Contains(fsModal);
        },
        [this, alive, handle, className] {
          // giveUp runs only right after stillOpen returned true in the same timer call, so the
          // handle is live here.
          auto* f = dynamic_cast<TCustomForm*>(HandleToObject(handle));
          f->GiveUpModal(mrCancel, [this, alive, className] {
            if (alive.expired() || !*alive.lock()) return;
            Fail("watchdog: " + className + " refused to close, its modal loop ended");
          });
        });
  }
  // Shared so the posted steps and both idle connections advance the same Next index.
  auto pending = std::make_shared<Pending>();
  pending->Form = handle;
  pending->Rule = rule;
  ui_bridge::PostCall([this, alive, pending] {
    if (alive.expired() || !*alive.lock()) return;
    RunStep(pending);
  });
}

void TModalDriver::Watch(const AnsiString& className, std::function<bool()> stillOpen,
                         std::function<void()> giveUp) {
  // A limit of zero turns the watchdog off.
  if (WatchdogMilliseconds == 0) return;
  // Real time is the only thing that ends a stuck loop; what counts is the time since the
  // driver last did something, so a slow machine that still answers form after form is no hang.
  const auto limit = std::chrono::milliseconds(WatchdogMilliseconds);
  const auto idle = std::chrono::steady_clock::now() - lastProgress_;
  // The timer is due when the limit is reached counting from the last progress: with a 5000 ms
  // limit and progress 1200 ms ago it waits 3800 ms; with progress 6000 ms ago the wait is clamped
  // to 0.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(std::max(limit - idle, {}));
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(static_cast<int>(wait.count()), [this, alive, className, stillOpen, giveUp] {
    // Called from Qt's timer: report, never throw.
    if (alive.expired() || !*alive.lock() || !stillOpen()) return;
    // Progress since arming re-arms the timer for the remaining time instead of cancelling.
    if (std::chrono::steady_clock::now() - lastProgress_ <
        std::chrono::milliseconds(WatchdogMilliseconds)) {
      Watch(className, stillOpen, giveUp);
      return;
    }
    Fail("watchdog: " + className + " still open after " + std::to_string(WatchdogMilliseconds) +
         " ms without an action, cancelled");
    giveUp();
  });
}

// Performs one action and arranges the next; the chain ends when Next reaches the action count or
// when the form is gone, which is reported with the 1-based action number and the rule's line.
void TModalDriver::RunStep(std::shared_ptr<Pending> pending) {
  if (pending->Next >= pending->Rule->Actions.size()) return;
  if (!IsLiveHandle(pending->Form)) {
    Fail(pending->Rule->FormClass + ": the form went away before action " +
         std::to_string(pending->Next + 1) + " (line " + std::to_string(pending->Rule->Line) + ")");
    return;
  }
  auto* form = dynamic_cast<TCustomForm*>(HandleToObject(pending->Form));
  // Advancing first means a step started from inside Perform moves on to the following action
  // instead of repeating this one.
  const TDriverAction& action = pending->Rule->Actions[pending->Next++];
  NoteProgress();
  std::weak_ptr<bool> alive = alive_;
  // Each continuation checks the alive flag because it may run after the driver is destroyed.
  const auto next = [this, alive, pending] {
    if (alive.expired() || !*alive.lock()) return;
    RunStep(pending);
  };
  // A handler may wait for the user's next input in a loop of its own while its form stays the
  // modal window (a script run stopped before a statement): the next action then comes as a
  // user's would, once that loop is idle. Another modal window (a dialog the handler opened)
  // gets its own rule instead.
  auto continued = std::make_shared<bool>(false);
  QWidget* window = form != nullptr ? form->Widget() : nullptr;
  // Connected only while Perform runs, and fires at most once, through continued, when this form's
  // widget is the active modal widget.
  const QMetaObject::Connection idle = QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
      [continued, window, next] {
        if (*continued || window == nullptr || QApplication::activeModalWidget() != window) return;
        *continued = true;
        ui_bridge::PostCall(next);
      });
  // An exception from an action becomes a failure and the chain goes on with the next action.
  try {
    Perform(form, action, *pending->Rule);
  } catch (const Exception& e) {
    Fail(pending->Rule->FormClass + ": " + e.Message());
  }
  // An action may have waited for forms of its own (a click that opened a dialog).
  NoteProgress();
  QObject::disconnect(idle);
  // The step was already posted from the idle signal, so it must not be posted a second time.
  if (*continued) return;
  // The next action comes once the program waits for input again, as a person acts on what the
  // finished action left on the screen. Posted at once, it ran inside whatever let messages
  // through next, the busy loop of a script run the action had released included, and saw the
  // form half done (an output pane not yet filled). A modal form must be the window waiting.
  const QPointer<QWidget> watched(window);
  const TObjectHandle formHandle = pending->Form;
  // The connection holds itself in a shared pointer so the lambda can disconnect itself on first
  // use.
  auto waiting = std::make_shared<QMetaObject::Connection>();
  *waiting = QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
      [waiting, watched, formHandle, next] {
        auto* waitingForm = IsLiveHandle(formHandle)
                                ? dynamic_cast<TCustomForm*>(HandleToObject(formHandle))
                                : nullptr;
        // While the form is still modal but another window, such as a dialog it opened, is the
        // active modal widget, keep waiting. If the form is gone, no longer modal or its widget
        // destroyed, go on, and RunStep reports a vanished form.
        if (waitingForm != nullptr && waitingForm->FormState().Contains(fsModal) && watched &&
            QApplication::activeModalWidget() != watched.data())
          return;
        QObject::disconnect(*waiting);
        ui_bridge::PostCall(next);
      });
}

// Searches owned components depth-first first, then the parent-child control tree, so a control
// owned elsewhere is still found by name; the first match wins, and the second pass compares names
// with SameText.
TComponent* TModalDriver::FindByName(TCustomForm* form, const AnsiString& name) {
  std::vector<TComponent*> stack{form};
  while (!stack.empty()) {
    TComponent* c = stack.back();
    stack.pop_back();
    if (TComponent* found = c->FindComponent(name)) return found;
    for (int i = 0; i < c->ComponentCount(); ++i)
      stack.push_back(c->Components(i));
  }
  std::vector<TWinControl*> windows{form};
  while (!windows.empty()) {
    TWinControl* w = windows.back();
    windows.pop_back();
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* child = w->Controls(i);
      if (SameText(child->Name(), name)) return child;
      if (auto* win = dynamic_cast<TWinControl*>(child)) windows.push_back(win);
    }
  }
  return nullptr;
}

// Prefers a string-list property (HTMLText, Lines, Items) as its joined text, then a control's
// text, then a published Caption or Text; anything else gives an empty string.
AnsiString TModalDriver::TextOf(TComponent* component) {
  for (const char* prop : {"HTMLText", "Lines", "Items"}) {
    if (IsPublishedProp(component, prop)) {
      if (auto* strings = dynamic_cast<TStrings*>(GetObjectProp(component, prop)))
        return strings->Text();
    }
  }
  if (auto* control = dynamic_cast<TControl*>(component)) return control->GetText();
  for (const char* prop : {"Caption", "Text"})
    if (IsPublishedProp(component, prop)) return VarToStr(GetPropValue(component, prop));
  return {};
}

namespace {

// Holds the modifier keys of a stroke down while it is processed.
class Held {
public:
  // Adds the stroke's modifiers to the keys already held and restores the earlier set on
  // destruction, so the keys are released even when processing throws.
  Held(bool shift, bool ctrl, bool alt) : saved_(ui_bridge::HeldKeys()) {
    auto keys = saved_;
    if (shift) keys.insert(VK_SHIFT);
    if (ctrl) keys.insert(VK_CONTROL);
    if (alt) keys.insert(VK_MENU);
    ui_bridge::HoldKeys(keys);
  }
  ~Held() { ui_bridge::HoldKeys(saved_); }

private:
  std::set<int> saved_;
};

// The control that has the keyboard focus, or the form when FindControl finds none.
TWinControl* FocusTarget(TCustomForm* form) {
  TWinControl* target = FindControl(GetFocus());
  return target != nullptr ? target : form;
}

// Key down carries the characters and key up carries none; Alt is passed as the last flag of both
// calls.
void Stroke(TWinControl* target, const key_pipeline::KeyStroke& stroke, const AnsiString& chars) {
  Held held(stroke.Shift, stroke.Ctrl, stroke.Alt);
  Application()->ProcessKey(target, stroke.VirtualKey, chars, true, stroke.Alt);
  // The key goes up where the focus is now (it may have moved).
  TWinControl* now = FindControl(GetFocus());
  Application()->ProcessKey(now != nullptr ? now : target, stroke.VirtualKey, AnsiString(), false,
                            stroke.Alt);
}

// Letters map to their uppercase virtual key, with Shift for capitals, and digits and space to
// their own keys: 'q' gives 'Q' without Shift, 'Q' gives 'Q' with Shift.
void TypeChar(TWinControl* target, char c) {
  key_pipeline::KeyStroke stroke;
  if (c >= 'a' && c <= 'z') {
    stroke.VirtualKey = c - 'a' + 'A';
  } else if (c >= 'A' && c <= 'Z') {
    stroke.VirtualKey = c;
    stroke.Shift = true;
  } else if (c >= '0' && c <= '9') {
    stroke.VirtualKey = c;
  } else if (c == ' ') {
    stroke.VirtualKey = VK_SPACE;
  }
  // Characters without a key of their own arrive as characters only.
  Stroke(target, stroke, AnsiString(1, c));
}

void Click(TControl* control, bool doubleClick = false) {
  // A click in the middle of the control, through the window that receives it; a double click
  // is the platform's sequence: down, up, double-click message, up.
  TControl* window = control;
  TPoint point{control->Width() / 2, control->Height() / 2};
  // Each non-windowed control adds its offset, so the point ends in the client coordinates of the
  // first windowed ancestor: an 80x20 button at (10,5) turns the point (40,10) into (50,15).
  while (window != nullptr && !window->IsWindowed()) {
    point.X += window->Left();
    point.Y += window->Top();
    window = window->Parent();
  }
  if (window == nullptr) throw Exception("the control " + control->Name() + " has no window");
  // The loop only stops at a control whose IsWindowed is true.
  auto* win = static_cast<TWinControl*>(window);
  TPoint screen = win->ClientToScreen(point);
  PlatformServices().SetCursorPos(screen);
  Application()->MouseMoved(screen);
  std::vector<unsigned> messages{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP};
  if (doubleClick) messages.insert(messages.end(), {WM_LBUTTONDBLCLK, WM_LBUTTONUP});
  for (unsigned msg : messages) {
    // A handler of an earlier message may have destroyed the window, for example a click that
    // closed the form, so the sequence stops.
    if (!IsWindow(win->Handle())) return;
    TMsg m;
    m.hwnd = win->Handle();
    m.message = msg;
    // Only the down and double-click messages report the left button as pressed.
    m.wParam = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK ? unsigned(MK_LBUTTON) : 0u;
    m.lParam = MakeLParam(point.X, point.Y);
    m.pt = screen;
    m.time = PlatformServices().TickCount();
    // Keeps the held keys as they are for this message and restores them after it.
    Held held(false, false, false);
    Application()->ProcessQueuedMessage(m);
  }
}

} // namespace

// Runs one form action. A missing name or a control that cannot be used throws Exception, which
// RunStep turns into a failure, while a failed expect is recorded and does not throw.
void TModalDriver::Perform(TCustomForm* form, const TDriverAction& action,
                           const TDriverRule& rule) {
  auto find = [&](const AnsiString& name) -> TComponent* {
    TComponent* c = FindByName(form, name);
    if (c == nullptr) throw Exception("no component " + name + " on " + form->ClassName());
    return c;
  };
  switch (action.Action) {
  case TDriverAction::Set: {
    TComponent* component = find(action.Name);
    auto* win = dynamic_cast<TWinControl*>(component);
    // A control that is not windowed or cannot take the focus gets its text directly.
    if (win == nullptr || !win->CanFocus()) {
      // Not typeable: the text is set directly (its change notification still runs).
      if (auto* control = dynamic_cast<TControl*>(component))
        control->SetText(action.Text);
      else
        SetPropValue(component, "Text", Variant(action.Text));
      return;
    }
    // Typeable controls get the text as keystrokes, so the same key handlers run as for a user.
    win->SetFocus();
    TWinControl* target = FocusTarget(form);
    if (target != win) throw Exception("the control " + action.Name + " did not take the focus");
    // Selecting everything lets the first typed character replace the old text; an empty text
    // sends Delete instead, to clear it.
    win->Perform(EM_SETSEL, 0, -1);
    if (action.Text.empty()) {
      key_pipeline::KeyStroke del;
      del.VirtualKey = VK_DELETE;
      Stroke(win, del, AnsiString());
    }
    // The focus target is read again for each character because a handler may move the focus.
    for (char c : action.Text)
      TypeChar(FocusTarget(form), c);
    return;
  }
  case TDriverAction::Click:
  case TDriverAction::DoubleClick: {
    auto* control = dynamic_cast<TControl*>(find(action.Name));
    if (control == nullptr) throw Exception(action.Name + " is not a control");
    Click(control, action.Action == TDriverAction::DoubleClick);
    return;
  }
  case TDriverAction::Key: {
    key_pipeline::KeyStroke stroke;
    // The parser already checked this name.
    key_pipeline::ParseKeyName(action.Name, stroke);
    // A zero from CharOfKey means the key carries no character, so it is sent without one.
    char c = key_pipeline::CharOfKey(stroke);
    Stroke(FocusTarget(form), stroke, c != 0 ? AnsiString(1, c) : AnsiString());
    return;
  }
  case TDriverAction::Expect: {
    AnsiString actual = TextOf(find(action.Name));
    // A substring test, so an empty expected text always passes.
    if (actual.find(action.Text) == AnsiString::npos)
      Fail(rule.FormClass + ": expect " + action.Name + "~" + action.Text +
           " failed, the text is \"" + actual + "\" (line " + std::to_string(rule.Line) + ")");
    return;
  }
  case TDriverAction::Capture:
    Capture(form);
    return;
  case TDriverAction::Wait:
    PlatformServices().Sleep(static_cast<unsigned>(action.Number));
    return;
  case TDriverAction::Result:
    // A modal form ends its loop with the number as its modal result; a non-modal form is closed
    // for any non-zero number, and 0 leaves it open.
    if (form->FormState().Contains(fsModal))
      form->SetModalResult(action.Number);
    else if (action.Number != 0)
      form->Close();
    return;
  }
}

// Writes a header for the form, then one line per text-bearing control, labelled by its name or,
// for an unnamed control, its class.
void TModalDriver::Capture(TCustomForm* form) {
  Emit("form " + form->ClassName() + " \"" + form->Caption() + "\"");
  std::vector<TWinControl*> windows{form};
  // Depth first, in child order, so the lines follow the form's layout.
  std::vector<TControl*> order;
  std::function<void(TWinControl*)> walk = [&](TWinControl* w) {
    for (int i = 0; i < w->ControlCount(); ++i) {
      TControl* child = w->Controls(i);
      order.push_back(child);
      if (auto* win = dynamic_cast<TWinControl*>(child)) walk(win);
    }
  };
  walk(form);
  for (TControl* c : order) {
    const AnsiString& cls = c->ClassName();
    // Labels, edits, controls with HTMLText and any class whose name contains Label or Edit count
    // as text.
    bool textual = dynamic_cast<TCustomLabel*>(c) != nullptr ||
                   dynamic_cast<TCustomEdit*>(c) != nullptr || IsPublishedProp(c, "HTMLText") ||
                   cls.find("Label") != AnsiString::npos || cls.find("Edit") != AnsiString::npos;
    if (textual) Emit("  " + (c->Name().empty() ? cls : c->Name()) + ": " + TextOf(c));
  }
}

// Message boxes are answered at once: all of the rule's actions run here in order, and answer is
// set before the return.
bool TModalDriver::MessageBoxShown(const AnsiString& text, const AnsiString& caption,
                                   unsigned flags, int& answer) {
  const TDriverRule* rule = NextRule("MessageBox");
  NoteProgress();
  // The low four bits select the buttons and the default answer is the most cautious one: 0 gives
  // IDOK, 4 IDNO, 2 IDABORT, any other IDCANCEL; flags 0x24 give type 4 and so IDNO.
  const unsigned type = flags & 0xF;
  const int cautious = type == 0   ? 1 /*IDOK*/
                       : type == 4 ? 7 /*IDNO*/
                       : type == 2 ? 3 /*IDABORT*/
                                   : 2 /*IDCANCEL*/;
  if (rule == nullptr) {
    unexpected_.push_back("MessageBox \"" + caption + "\": " + text);
    if (!CaptureSink)
      std::fprintf(stderr, "driver: unexpected message box \"%s\"\n", AnsiToUtf8(text).c_str());
    answer = cautious;
    return true;
  }
  handled_.push_back("MessageBox");
  answer = cautious;
  // A later result overrides an earlier one; without any result the cautious answer stays.
  for (const auto& action : rule->Actions) {
    switch (action.Action) {
    case TDriverAction::Capture:
      Emit("message box \"" + caption + "\": " + text);
      break;
    case TDriverAction::Expect:
      // Matches either the text or the caption; Name is only used in the failure message.
      if (text.find(action.Text) == AnsiString::npos &&
          caption.find(action.Text) == AnsiString::npos)
        Fail("MessageBox: expect " + action.Name + "~" + action.Text + " failed, the text is \"" +
             text + "\"");
      break;
    case TDriverAction::Result:
      answer = action.Number;
      break;
    case TDriverAction::Wait:
      PlatformServices().Sleep(static_cast<unsigned>(action.Number));
      break;
    default:
      Fail("MessageBox: only capture, expect, wait and result apply (line " +
           std::to_string(rule->Line) + ")");
      break;
    }
  }
  return true;
}

// Works like FormShown for common dialogs. The driver keeps only weak pointers, so it never holds
// a closed dialog alive.
void TModalDriver::CommonDialogShown(std::shared_ptr<TDialogDriving> dialog) {
  const AnsiString className = dialog->DialogClass();
  const TDriverRule* rule = NextRule(className);
  std::weak_ptr<TDialogDriving> weak = dialog;
  if (rule == nullptr) {
    unexpected_.push_back(className + " \"" + dialog->Caption() + "\"");
    if (!CaptureSink)
      std::fprintf(stderr, "driver: unexpected %s cancelled\n", AnsiToUtf8(className).c_str());
    ui_bridge::PostCall([weak] {
      if (auto d = weak.lock()) d->Close(mrCancel);
    });
    return;
  }
  handled_.push_back(className);
  NoteProgress();
  std::weak_ptr<bool> alive = alive_;
  // Only modal dialogs get a watchdog.
  if (dialog->Modal()) {
    Watch(
        className + " (showing " + std::to_string(handled_.size()) + ")",
        [weak] {
          auto d = weak.lock();
          return d != nullptr && d->Showing();
        },
        [weak] {
          if (auto d = weak.lock()) d->Close(mrCancel);
        });
  }
  ui_bridge::PostCall([this, alive, weak, rule] {
    if (alive.expired() || !*alive.lock()) return;
    RunDialogStep(weak, rule, 0);
  });
}

// Dialog steps are chained through plain posted calls, one per turn, and do not wait for the idle
// signal as form steps do.
void TModalDriver::RunDialogStep(std::weak_ptr<TDialogDriving> dialog, const TDriverRule* rule,
                                 std::size_t next) {
  if (next >= rule->Actions.size()) return;
  auto d = dialog.lock();
  if (d == nullptr || !d->Showing()) {
    Fail(rule->FormClass + ": the dialog went away before action " + std::to_string(next + 1) +
         " (line " + std::to_string(rule->Line) + ")");
    return;
  }
  NoteProgress();
  try {
    PerformOnDialog(*d, rule->Actions[next], *rule);
  } catch (const Exception& e) {
    Fail(rule->FormClass + ": " + e.Message() + " (line " + std::to_string(rule->Line) + ")");
  }
  NoteProgress();
  // The strong reference is dropped before posting so a dialog closed by this action can be freed;
  // after the last action the posted call returns at once, so no failure follows.
  d.reset();
  std::weak_ptr<bool> alive = alive_;
  ui_bridge::PostCall([this, alive, dialog, rule, next] {
    if (alive.expired() || !*alive.lock()) return;
    RunDialogStep(dialog, rule, next + 1);
  });
}

void TModalDriver::PerformOnDialog(TDialogDriving& dialog, const TDriverAction& action,
                                   const TDriverRule& rule) {
  switch (action.Action) {
  case TDriverAction::Set:
    dialog.SetField(action.Name, action.Text);
    return;
  case TDriverAction::Click:
  case TDriverAction::DoubleClick: // a dialog's buttons and lists act on one click
    dialog.Click(action.Name);
    return;
  case TDriverAction::Key: {
    key_pipeline::KeyStroke stroke;
    key_pipeline::ParseKeyName(action.Name, stroke);
    // The dialog gets the key with its modifiers directly, not through Held.
    dialog.Key(stroke.VirtualKey, stroke.Shift, stroke.Ctrl, stroke.Alt,
               key_pipeline::CharOfKey(stroke));
    return;
  }
  case TDriverAction::Expect: {
    AnsiString actual = dialog.Field(action.Name);
    if (actual.find(action.Text) == AnsiString::npos)
      Fail(rule.FormClass + ": expect " + action.Name + "~" + action.Text +
           " failed, the text is \"" + actual + "\" (line " + std::to_string(rule.Line) + ")");
    return;
  }
  case TDriverAction::Capture:
    // Lists every field the dialog reports, with its current text.
    Emit(dialog.DialogClass() + " \"" + dialog.Caption() + "\"");
    for (const AnsiString& name : dialog.FieldNames())
      Emit("  " + name + ": " + dialog.Field(name));
    return;
  case TDriverAction::Wait:
    PlatformServices().Sleep(static_cast<unsigned>(action.Number));
    return;
  case TDriverAction::Result:
    // The number becomes the dialog's close result.
    dialog.Close(action.Number);
    return;
  }
}
