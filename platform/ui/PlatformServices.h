#pragma once
// Everything the system asks of the desktop it runs on, behind one replaceable object: the mouse
// cursor, monitors, DPI, sounds, opening documents and starting programs, the clock and timers,
// the key state, the common file dialogs and the plain message box. Tests install their own
// object (see tests/support/TestPlatformServices.h) so that no test depends on a real display, a
// real clock or a person at the keyboard.
#include "platform/rtl/Objects.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TControl;

// One monitor as the platform lists it; index 0 is the primary one.
struct TMonitorInfo {
  int MonitorNum = 0;
  TRect BoundsRect;
  TRect WorkareaRect;
  bool Primary = false;
  int PixelsPerInch = 96;
};

// Show commands of program start and shell open (the platform's SW_ values).
enum : int {
  SW_HIDE = 0,
  SW_SHOWNORMAL = 1,
  SW_NORMAL = 1,
  SW_SHOWMINIMIZED = 2,
  SW_SHOWMAXIMIZED = 3,
  SW_MAXIMIZE = 3,
  SW_SHOWNOACTIVATE = 4,
  SW_SHOW = 5,
  SW_MINIMIZE = 6,
  SW_SHOWMINNOACTIVE = 7,
  SW_SHOWNA = 8,
  SW_RESTORE = 9,
  SW_SHOWDEFAULT = 10,
};

// Shell-open results keep the platform's numbers: above 32 is success, the rest are its error
// codes, which callers map to their own results.
enum : int {
  SE_ERR_FNF = 2,
  SE_ERR_PNF = 3,
  SE_ERR_ACCESSDENIED = 5,
  SE_ERR_OOM = 8,
  SE_ERR_SHARE = 26,
  SE_ERR_ASSOCINCOMPLETE = 27,
  SE_ERR_DDETIMEOUT = 28,
  SE_ERR_DDEFAIL = 29,
  SE_ERR_DDEBUSY = 30,
  SE_ERR_NOASSOC = 31,
  SE_ERR_DLLNOTFOUND = 32,
  SHELL_EXECUTE_OK = 42,
};

// Message box styles and answers (the platform's MB_ and ID values).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000,
  MB_TOPMOST = 0x40000,
  // The "simple beep" of MessageBeep.
  MB_SIMPLEBEEP = 0xFFFFFFFF,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Options of the common file dialogs (the platform's TOpenOption, in its order).
enum TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing
};
inline constexpr TEnumNames<TOpenOption> kOpenOptionsNames{
    "TOpenOptions",
    "ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate, "
    "ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, "
    "ofShareAware, ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, "
    "ofOldStyleDialog, ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing"};

enum class TFileDialogKind { Open, Save };

// In and out of one file dialog. Texts are 1252; paths are the system's ("\" delimited).
struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::Open;
  // The class name the modal driver's rules use; empty: "TOpenDialog" or "TSaveDialog".
  AnsiString DialogClass;
  AnsiString Title;
  // "Description|mask;mask|Description|mask" as the platform's Filter property holds it.
  AnsiString Filter;
  int FilterIndex = 1; // 1-based, as the platform counts; out: the filter the user chose
  AnsiString InitialDir;
  AnsiString FileName; // in: proposed name; out: the chosen file
  AnsiString DefaultExt;
  TSet<TOpenOption> Options;
  std::vector<AnsiString> Files; // out: all chosen files (several with ofAllowMultiSelect)
  // The file list in the details view.
  bool ShowDetails = false;
  // A panel beside the list previews the selected picture.
  bool PicturePreview = false;

  // Optional calls while the dialog shows. Shown gets the window's outer rectangle in screen
  // coordinates and may change it; Closing gets its size as it closes.
  std::function<void(TRect& bounds)> Shown;
  std::function<void(TSize size)> Closing;
  // Asked before the dialog closes with OK: False keeps it open.
  std::function<bool(const std::vector<AnsiString>& files)> CanClose;
  std::function<void(const AnsiString& file)> SelectionChanged;
  std::function<void(const AnsiString& folder)> FolderChanged;
  std::function<void(int filterIndex)> TypeChanged;
};

// Handle of a running program started through StartProgram (its process id; 0 = none).
using TProgramId = std::int64_t;
// Handle of a timer; 0 is never a valid timer.
using TTimerId = std::uint64_t;

class TPlatformServices {
public:
  virtual ~TPlatformServices() = default;

  // Mouse cursor, in screen coordinates.
  virtual TPoint CursorPos() = 0;
  virtual void SetCursorPos(TPoint pos) = 0;
  // The system's control that lies under a screen point (the innermost one), or nullptr.
  virtual TControl* ControlAtPos(TPoint screenPos) = 0;

  // Monitors in the platform's order; index 0 is the primary one.
  virtual std::vector<TMonitorInfo> Monitors() = 0;
  // The primary monitor's work area (the desktop without task bars).
  virtual TRect WorkArea() = 0;
  virtual int PixelsPerInch() = 0;

  // MessageBeep with an MB_ICON value or MB_SIMPLEBEEP.
  virtual void MessageBeep(unsigned type) = 0;

  // Opens a document, folder or address with the desktop's program for it. Result: above 32 on
  // success, else one of the SE_ERR_ codes.
  virtual int ShellExecute(const AnsiString& operation, const AnsiString& target,
                           const AnsiString& parameters, const AnsiString& folder,
                           int showCommand) = 0;
  // The program the desktop associates with a document, or empty when there is none.
  virtual AnsiString FindExecutable(const AnsiString& document) = 0;
  // Starts a program with an argument vector (no shell is involved, so no argument is ever
  // interpreted as a command). Result: its id, 0 when it could not be started.
  virtual TProgramId StartProgram(const AnsiString& program,
                                  const std::vector<AnsiString>& arguments, int showCommand) = 0;
  // True once the program has ended; then *exitCode (when given) holds its exit code.
  virtual bool ProgramEnded(TProgramId program, int* exitCode) = 0;

  // Milliseconds since some fixed start, wrapping like the platform's 32-bit tick count.
  virtual std::uint32_t TickCount() = 0;
  // Waits the given time while the GUI keeps processing events.
  virtual void Sleep(unsigned milliseconds) = 0;
  // A repeating timer calling back on the GUI thread until StopTimer.
  virtual TTimerId StartTimer(unsigned intervalMilliseconds, std::function<void()> onTimer) = 0;
  virtual void StopTimer(TTimerId timer) = 0;

  // True while the virtual key (VK_ code) is held down (GetKeyState's high bit).
  virtual bool KeyDown(int virtualKey) = 0;

  // Common file dialogs: True when the user chose a file.
  virtual bool ExecuteFileDialog(TFileDialogRequest& request) = 0;
  // The plain message box: returns the ID value of the pressed button.
  virtual int MessageBox(const AnsiString& text, const AnsiString& caption, unsigned flags) = 0;
};

// The services in use. The first call creates the desktop implementation.
TPlatformServices& PlatformServices();
// Installs other services (a test's) and returns the previous ones; nullptr restores the
// desktop implementation.
std::unique_ptr<TPlatformServices> SetPlatformServices(std::unique_ptr<TPlatformServices> services);
// The desktop implementation, for services that override only some of its functions.
std::unique_ptr<TPlatformServices> CreateDesktopPlatformServices();

// Splits a command line by the platform's rules (blanks separate, double quotes group,
// backslashes escape quotes only before them), so that a command text becomes an argument vector.
std::vector<AnsiString> SplitCommandLine(const AnsiString& commandLine);

// Thin free-function forms that the system's code calls by their platform names.
inline void MessageBeep(unsigned type) {
  PlatformServices().MessageBeep(type);
}
inline std::uint32_t GetTickCount() {
  return PlatformServices().TickCount();
}
