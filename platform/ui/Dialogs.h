#pragma once
// The platform's common dialogs (file, font, colour, print, printer set-up, find and replace),
// the message dialog and the input box and query.
//
// The file, font and colour dialogs are Qt's own non-native dialogs; print, printer set-up, find
// and replace are small Qt dialogs of this layer (Qt has no find dialog, and its print dialog
// needs a print system that a headless machine does not have). While one of them shows, the
// modal driver can act on it through TDialogDriving: rules name the dialog's class
// ("TOpenDialog: set FileName=...; click OK"). The message dialog and the input query are forms
// of the layer (TMessageForm, TInputQueryForm), driven like every other form.
#include "platform/rtl/Components.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/Printers.h"

#include <functional>
#include <memory>
#include <vector>

class TStrings;
class TStringList;

// ---- what the modal driver sees of a common dialog while it shows -----------------------------

class TDialogDriving {
public:
  virtual ~TDialogDriving() = default;
  // The class name the rules use ("TOpenDialog", "TFontDialog", ...).
  virtual AnsiString DialogClass() const = 0;
  virtual AnsiString Caption() const = 0;
  virtual bool Modal() const = 0;
  // False once the dialog has closed.
  virtual bool Showing() const = 0;
  // The fields in the dialog's order, for capture.
  virtual std::vector<AnsiString> FieldNames() const = 0;
  // Raises Exception for a name the dialog does not have.
  virtual AnsiString Field(const AnsiString& name) const = 0;
  // Text fields are typed into (focus, select all, one key per character), check boxes are
  // clicked when they must change ("1"/"0"), lists choose the item of that text.
  virtual void SetField(const AnsiString& name, const AnsiString& text) = 0;
  // A mouse click on the button of that name.
  virtual void Click(const AnsiString& button) = 0;
  // A key press and release at the dialog's focused widget.
  virtual void Key(int virtualKey, bool shift, bool ctrl, bool alt, char character) = 0;
  // 1 confirms as the OK button does (its checks included), anything else cancels.
  virtual void Close(int result) = 0;
  // The dialog's pixels as they show (pictures for people to look at).
  virtual void Grab(TBitmap& picture) = 0;
};

namespace ui_hooks {
// A common dialog has just been shown (the driver installs it). The dialog stays alive while the
// pointer's owner keeps it; the driver holds it weakly.
extern std::function<void(std::shared_ptr<TDialogDriving> dialog)> CommonDialogShown;
} // namespace ui_hooks

// The desktop's file dialog (the platform services call it): Qt's non-native dialog, with the
// platform's checks (a missing file, overwriting) asked through the platform services' message box.
bool ExecuteQtFileDialog(TFileDialogRequest& request);

// ---- the dialog components --------------------------------------------------------------------

class TCommonDialog : public TComponent {
  RP_DECLARE_CLASS(TCommonDialog)
public:
  explicit TCommonDialog(TComponent* owner);
  // Shows the dialog modally; True when the user confirmed it.
  virtual bool Execute() = 0;

  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int value) { helpContext_ = value; }
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool value) { ctl3D_ = value; }

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

protected:
  virtual void DoShow();
  virtual void DoClose();

private:
  int helpContext_ = 0;
  bool ctl3D_ = true;
};

using TOpenOptions = TSet<TOpenOption>;
enum TFileEditStyle { fsEdit, fsComboBox };
inline constexpr TEnumNames<TFileEditStyle> kFileEditStyleNames{"TFileEditStyle",
                                                                "fsEdit, fsComboBox"};

class TOpenDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TOpenDialog)
public:
  explicit TOpenDialog(TComponent* owner);
  ~TOpenDialog() override;
  bool Execute() override;

  const AnsiString& FileName() const { return fileName_; }
  void SetFileName(const AnsiString& value) { fileName_ = value; }
  // All chosen files (one line each).
  TStrings* Files() const;
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& value) { filter_ = value; }
  // 1-based, as the platform counts.
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int value) { filterIndex_ = value; }
  const AnsiString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& value) { initialDir_ = value; }
  const AnsiString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const AnsiString& value) { defaultExt_ = value; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions value) { options_ = value; }
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& value) { title_ = value; }
  TFileEditStyle FileEditStyle() const { return fileEditStyle_; }
  void SetFileEditStyle(TFileEditStyle value) { fileEditStyle_ = value; }

  TCloseQueryEvent OnCanClose;
  TNotifyEvent OnFolderChange;
  TNotifyEvent OnSelectionChange;
  TNotifyEvent OnTypeChange;

protected:
  virtual TFileDialogKind Kind() const { return TFileDialogKind::Open; }
  // Subclasses add to what the dialog is asked (window placement, a preview, a view mode).
  virtual void PrepareRequest(TFileDialogRequest& request);
  virtual void RequestDone(const TFileDialogRequest& request);

private:
  AnsiString fileName_;
  std::unique_ptr<TStringList> files_;
  AnsiString filter_;
  int filterIndex_ = 1;
  AnsiString initialDir_;
  AnsiString defaultExt_;
  TOpenOptions options_{ofHideReadOnly, ofEnableSizing};
  AnsiString title_;
  TFileEditStyle fileEditStyle_ = fsEdit;
};

class TSaveDialog : public TOpenDialog {
  RP_DECLARE_CLASS(TSaveDialog)
public:
  explicit TSaveDialog(TComponent* owner);

protected:
  TFileDialogKind Kind() const override { return TFileDialogKind::Save; }
};

enum TColorDialogOption { cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor };
inline constexpr TEnumNames<TColorDialogOption> kColorDialogOptionsNames{
    "TColorDialogOptions", "cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor"};
using TColorDialogOptions = TSet<TColorDialogOption>;

class TColorDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TColorDialog)
public:
  explicit TColorDialog(TComponent* owner);
  ~TColorDialog() override;
  bool Execute() override;

  TColor Color() const { return color_; }
  void SetColor(TColor value) { color_ = value; }
  // Lines "ColorA=RRGGBB" .. "ColorP=RRGGBB" (hexadecimal, as the platform writes them).
  TStrings* CustomColors() const;
  TColorDialogOptions Options() const { return options_; }
  void SetOptions(TColorDialogOptions value) { options_ = value; }

private:
  TColor color_ = clBlack;
  std::unique_ptr<TStringList> customColors_;
  TColorDialogOptions options_;
};

enum TFontDialogOption {
  fdAnsiOnly,
  fdTrueTypeOnly,
  fdEffects,
  fdFixedPitchOnly,
  fdForceFontExist,
  fdNoFaceSel,
  fdNoOEMFonts,
  fdNoSimulations,
  fdNoSizeSel,
  fdNoStyleSel,
  fdNoVectorFonts,
  fdShowHelp,
  fdWysiwyg,
  fdLimitSize,
  fdScalableOnly,
  fdApplyButton
};
inline constexpr TEnumNames<TFontDialogOption> kFontDialogOptionsNames{
    "TFontDialogOptions",
    "fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel, "
    "fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, "
    "fdWysiwyg, fdLimitSize, fdScalableOnly, fdApplyButton"};
using TFontDialogOptions = TSet<TFontDialogOption>;
enum TFontDialogDevice { fdScreen, fdPrinter, fdBoth };
inline constexpr TEnumNames<TFontDialogDevice> kFontDialogDeviceNames{
    "TFontDialogDevice", "fdScreen, fdPrinter, fdBoth"};

class TFontDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TFontDialog)
public:
  explicit TFontDialog(TComponent* owner);
  ~TFontDialog() override;
  bool Execute() override;

  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value);
  TFontDialogDevice Device() const { return device_; }
  void SetDevice(TFontDialogDevice value) { device_ = value; }
  int MinFontSize() const { return minFontSize_; }
  void SetMinFontSize(int value) { minFontSize_ = value; }
  int MaxFontSize() const { return maxFontSize_; }
  void SetMaxFontSize(int value) { maxFontSize_ = value; }
  TFontDialogOptions Options() const { return options_; }
  void SetOptions(TFontDialogOptions value) { options_ = value; }

  // With fdApplyButton: the dialog's Apply button (the font is not changed by it).
  TEvent<void(TObject* Sender, HWND Wnd)> OnApply;

private:
  std::unique_ptr<TFont> font_;
  TFontDialogDevice device_ = fdScreen;
  int minFontSize_ = 0;
  int maxFontSize_ = 0;
  TFontDialogOptions options_{fdEffects};
};

enum TPrintRange { prAllPages, prSelection, prPageNums };
inline constexpr TEnumNames<TPrintRange> kPrintRangeNames{"TPrintRange",
                                                          "prAllPages, prSelection, prPageNums"};
enum TPrintDialogOption {
  poPrintToFile,
  poPageNums,
  poSelection,
  poWarning,
  poHelp,
  poDisablePrintToFile
};
inline constexpr TEnumNames<TPrintDialogOption> kPrintDialogOptionsNames{
    "TPrintDialogOptions",
    "poPrintToFile, poPageNums, poSelection, poWarning, poHelp, poDisablePrintToFile"};
using TPrintDialogOptions = TSet<TPrintDialogOption>;
// The printers the desktop offers (empty on a machine without a print system).
std::vector<AnsiString> AvailablePrinters();

class TPrintDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TPrintDialog)
public:
  explicit TPrintDialog(TComponent* owner);
  bool Execute() override;

  bool Collate() const { return collate_; }
  void SetCollate(bool value) { collate_ = value; }
  int Copies() const { return copies_; }
  void SetCopies(int value) { copies_ = value; }
  int FromPage() const { return fromPage_; }
  void SetFromPage(int value) { fromPage_ = value; }
  int ToPage() const { return toPage_; }
  void SetToPage(int value) { toPage_ = value; }
  int MinPage() const { return minPage_; }
  void SetMinPage(int value) { minPage_ = value; }
  int MaxPage() const { return maxPage_; }
  void SetMaxPage(int value) { maxPage_ = value; }
  TPrintDialogOptions Options() const { return options_; }
  void SetOptions(TPrintDialogOptions value) { options_ = value; }
  TPrintRange PrintRange() const { return printRange_; }
  void SetPrintRange(TPrintRange value) { printRange_ = value; }
  bool PrintToFile() const { return printToFile_; }
  void SetPrintToFile(bool value) { printToFile_ = value; }

private:
  bool collate_ = false;
  int copies_ = 0;
  int fromPage_ = 0;
  int toPage_ = 0;
  int minPage_ = 0;
  int maxPage_ = 0;
  TPrintDialogOptions options_;
  TPrintRange printRange_ = prAllPages;
  bool printToFile_ = false;
};

class TPrinterSetupDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TPrinterSetupDialog)
public:
  explicit TPrinterSetupDialog(TComponent* owner);
  bool Execute() override;
};

enum TFindOption {
  frDown,
  frFindNext,
  frHideMatchCase,
  frHideWholeWord,
  frHideUpDown,
  frMatchCase,
  frDisableMatchCase,
  frDisableUpDown,
  frDisableWholeWord,
  frReplace,
  frReplaceAll,
  frWholeWord,
  frShowHelp
};
inline constexpr TEnumNames<TFindOption> kFindOptionsNames{
    "TFindOptions", "frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, "
                    "frMatchCase, frDisableMatchCase, frDisableUpDown, frDisableWholeWord, "
                    "frReplace, frReplaceAll, frWholeWord, frShowHelp"};
using TFindOptions = TSet<TFindOption>;

class FindDialogWindow;

// Modeless, as on the platform: Execute shows the dialog and returns at once; the buttons fire
// OnFind (and OnReplace) with Options telling which button it was (frFindNext, frReplace,
// frReplaceAll).
class TFindDialog : public TCommonDialog {
  RP_DECLARE_CLASS(TFindDialog)
public:
  explicit TFindDialog(TComponent* owner);
  ~TFindDialog() override;
  bool Execute() override;
  void CloseDialog();
  bool Showing() const;

  const AnsiString& FindText() const { return findText_; }
  void SetFindText(const AnsiString& value);
  TFindOptions Options() const { return options_; }
  void SetOptions(TFindOptions value) { options_ = value; }
  void SetLeft(int value);
  void SetTop(int value);

  TNotifyEvent OnFind;

protected:
  friend class FindDialogWindow;
  virtual bool Replacing() const { return false; }
  virtual void DoFind();
  virtual void DoReplace() {}
  AnsiString findText_;
  AnsiString replaceText_;
  TFindOptions options_{frDown};
  TPoint position_{-1, -1};
  std::unique_ptr<FindDialogWindow> window_;
};

class TReplaceDialog : public TFindDialog {
  RP_DECLARE_CLASS(TReplaceDialog)
public:
  explicit TReplaceDialog(TComponent* owner);

  const AnsiString& ReplaceText() const { return replaceText_; }
  void SetReplaceText(const AnsiString& value);

  TNotifyEvent OnReplace;

protected:
  bool Replacing() const override { return true; }
  void DoReplace() override;
};

// ---- message dialog, input box, input query ---------------------------------------------------

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
inline constexpr TEnumNames<TMsgDlgType> kMsgDlgTypeNames{
    "TMsgDlgType", "mtWarning, mtError, mtInformation, mtConfirmation, mtCustom"};
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
inline constexpr TEnumNames<TMsgDlgBtn> kMsgDlgButtonsNames{
    "TMsgDlgButtons", "mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, "
                      "mbYesToAll, mbHelp"};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;

// The message dialog as a form of the layer (class TMessageForm: the label "Message", the icon
// "Image", one button per kind named "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
// "All", "NoToAll", "YesToAll", "Help"). The caller owns it.
TForm* CreateMessageDialog(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons);
// Shows it modally; the result is the pressed button's mrYes, mrNo, ... (mrCancel when closed).
int MessageDlg(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx);
// The same at a screen position (-1 leaves the coordinate centred).
int MessageDlgPos(const AnsiString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons, int helpCtx,
                  int x, int y);
// A message with an OK button, captioned with the application's title.
void ShowMessage(const AnsiString& msg);

// The input query as a form of the layer (class TInputQueryForm: label "Prompt", edit "Value",
// buttons "OK" and "Cancel"). True when confirmed; value then holds the edited text.
bool InputQuery(const AnsiString& caption, const AnsiString& prompt, AnsiString& value);
// The entered text, or defaultValue when cancelled.
AnsiString InputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultValue);
