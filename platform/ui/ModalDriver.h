#pragma once
// The modal driver: acts on forms the moment they are shown, for tests and for the command-line
// host. Rules are keyed by form class name and have a text form, one rule per line:
//
//   # comment
//   TFXLS: set DB=1000 500; key Return
//   TFXLSPreview: capture; result 2
//   *: capture; result 2
//
// Actions: set NAME=TEXT (typed into the control: its key and change events fire), click NAME,
// dblclick NAME (a double click in the middle of the control), key KEY (Return, Escape, Tab, F2, a letter, with Shift+ / Ctrl+ / Alt+), expect NAME~TEXT
// (a failure unless the component's text contains TEXT), capture (class, caption, label and
// edit texts to the capture sink, standard error by default), wait MS, result N (the modal
// result). Rules for the same class apply in order to its successive showings; class rules come
// before "*" rules, and the last "*" rule keeps applying once the others are used up. A form no
// rule matches is closed with Cancel and reported. The pseudo class "MessageBox" answers message
// boxes (capture, expect Text~..., result N with the ID value). The common dialogs (Dialogs.h)
// are addressed by their class name: "TOpenDialog: set FileName=/tmp/a.txt; click OK". There
// NAME is one of the dialog's fields (FileName, FilterIndex, Folder; Color; Name, Size, Bold,
// ...; FindText, ReplaceText, MatchCase, ...) or buttons (OK, Cancel, FindNext, ...); set types
// into the field or ticks it, expect reads it, key goes to the dialog's focused widget, result 1
// confirms as OK does and any other number cancels. A watchdog cancels a modal form that is
// still open when the driver has done nothing (no showing, no action) for WatchdogMilliseconds,
// and records a failure. "\;", "\#" and "\\" put those characters into texts; "#" after a
// blank or at the start of a line starts a comment.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/PlatformServices.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class TCustomForm;
class TComponent;
class TDialogDriving;

RP_EXCEPTION_CLASS(EDriverRuleError, Exception)

struct TDriverAction {
  enum Kind { Set, Click, Key, Expect, Capture, Wait, Result, DoubleClick };
  Kind Action = Capture;
  AnsiString Name;
  AnsiString Text;
  int Number = 0;
};

struct TDriverRule {
  AnsiString FormClass; // "*" matches any form
  std::vector<TDriverAction> Actions;
  int Line = 0;
};

// Parses the rules' text (UTF-8; texts become 1252). Raises EDriverRuleError "line N: ..." for
// a malformed line.
std::vector<TDriverRule> ParseDriverRules(const std::string& text);

class TModalDriver {
public:
  explicit TModalDriver(std::vector<TDriverRule> rules);
  ~TModalDriver();
  TModalDriver(const TModalDriver&) = delete;
  TModalDriver& operator=(const TModalDriver&) = delete;

  static std::unique_ptr<TModalDriver> FromText(const std::string& text);
  // Raises EFOpenError when the file cannot be read.
  static std::unique_ptr<TModalDriver> FromFile(const std::string& nativePath);
  // The driver named by the environment variable RASTERPREISE_DRIVE, installed; nullptr when
  // the variable is not set.
  static std::unique_ptr<TModalDriver> InstallFromEnvironment();

  // Only one driver acts at a time; installing replaces the hooks, the destructor removes them.
  void Install();
  void Uninstall();

  unsigned WatchdogMilliseconds = 30000;
  // Where capture writes (1252 text, one line per call); standard error when unset.
  std::function<void(const AnsiString& line)> CaptureSink;

  // Failed expectations, watchdog ends and unusable actions.
  const std::vector<AnsiString>& Failures() const { return failures_; }
  // Forms no rule matched (closed with Cancel).
  const std::vector<AnsiString>& UnexpectedForms() const { return unexpected_; }
  bool Succeeded() const { return failures_.empty() && unexpected_.empty(); }
  // Showings handled so far (class names in order).
  const std::vector<AnsiString>& Handled() const { return handled_; }

  // The component of that name on the form: owned components first (through owned
  // components), then the control tree. nullptr when none.
  static TComponent* FindByName(TCustomForm* form, const AnsiString& name);
  // The text a rule reads from a component: a control's text, else its Caption, Text or
  // HTMLText property.
  static AnsiString TextOf(TComponent* component);

private:
  struct Pending;
  void FormShown(TCustomForm* form, bool modal);
  bool MessageBoxShown(const AnsiString& text, const AnsiString& caption, unsigned flags,
                       int& answer);
  void CommonDialogShown(std::shared_ptr<TDialogDriving> dialog);
  void RunDialogStep(std::weak_ptr<TDialogDriving> dialog, const TDriverRule* rule,
                     std::size_t next);
  void PerformOnDialog(TDialogDriving& dialog, const TDriverAction& action,
                       const TDriverRule& rule);
  const TDriverRule* NextRule(const AnsiString& className);
  void RunStep(std::shared_ptr<Pending> pending);
  void Perform(TCustomForm* form, const TDriverAction& action, const TDriverRule& rule);
  void Capture(TCustomForm* form);
  void Emit(const AnsiString& line);
  void Fail(const AnsiString& text);
  // Arms the watchdog of one showing: giveUp runs once the driver has been idle for
  // WatchdogMilliseconds while stillOpen answers True.
  void Watch(const AnsiString& className, std::function<bool()> stillOpen,
             std::function<void()> giveUp);
  void NoteProgress() { lastProgress_ = std::chrono::steady_clock::now(); }

  std::vector<TDriverRule> rules_;
  std::vector<bool> used_;
  std::vector<AnsiString> failures_;
  std::vector<AnsiString> unexpected_;
  std::vector<AnsiString> handled_;
  bool installed_ = false;
  std::chrono::steady_clock::time_point lastProgress_ = std::chrono::steady_clock::now();
  std::shared_ptr<bool> alive_;
};
