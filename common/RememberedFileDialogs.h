#pragma once
// The library's open and save dialogs: each use remembers its folder, its filter choice and the
// dialog's window size in the user settings (section "MODE" of UserMode.INI), opens on the
// preferred monitor and shows the file list in the details view; plus the open-picture dialog
// with a preview panel.
//
// Settings, under keys the caller chooses:
//   "OSOpenSaveFile." + folder key              last folder used
//   "OSOpenSaveFile." + size key + ".FI"        last filter index (from 1)
//   "OSOpenSaveFile." + size key + ".SWidth"    window width, 0 to 1000
//   "OSOpenSaveFile." + size key + ".SHeigth"   window height, 0 to 1000 (the key's spelling is
//                                               what stored files hold)
// An empty size key counts as "Default" for the window size keys.
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"

enum TDlgPosition { dlgpoDefault, dlgpoOwnerFormCenter, dlgpoMainFormCenter };
inline constexpr TEnumNames<TDlgPosition> kDlgPositionNames{
    "TDlgPosition", "dlgpoDefault, dlgpoOwnerFormCenter, dlgpoMainFormCenter"};

// The window handling the remembered dialogs share: when a form is known for the position mode
// (the owner form for dlgpoOwnerFormCenter, the main form for dlgpoMainFormCenter), the dialog
// shows in the details view (ShowDetails), takes the stored size and is placed on the preferred
// monitor; on closing its size is stored.
struct TRememberedWindow {
  TDlgPosition DlgPosition = dlgpoDefault;
  bool ShowDetails = false;
  TCustomForm* OwnerForm = nullptr;
  void Prepare(TFileDialogRequest& request) const;
};

// A platform dialog with the remembered window handling; the owner is remembered when it is a
// form.
template <class Base> class TRememberedDialog : public Base {
public:
  explicit TRememberedDialog(TComponent* owner) : Base(owner) {
    window_.OwnerForm = dynamic_cast<TCustomForm*>(owner);
  }
  TDlgPosition DlgPosition() const { return window_.DlgPosition; }
  void SetDlgPosition(TDlgPosition value) { window_.DlgPosition = value; }
  bool ShowDetails() const { return window_.ShowDetails; }
  void SetShowDetails(bool value) { window_.ShowDetails = value; }

protected:
  void PrepareRequest(TFileDialogRequest& request) override {
    Base::PrepareRequest(request);
    window_.Prepare(request);
  }

private:
  TRememberedWindow window_;
};

class TDDOpenDialog : public TRememberedDialog<TOpenDialog> {
  RP_DECLARE_CLASS(TDDOpenDialog)
public:
  explicit TDDOpenDialog(TComponent* owner);
};

class TDDSaveDialog : public TRememberedDialog<TSaveDialog> {
  RP_DECLARE_CLASS(TDDSaveDialog)
public:
  explicit TDDSaveDialog(TComponent* owner);
};

// The open dialog with a picture preview panel: the label "PictureLabel" shows " (WxH)" of the
// selected picture, or "Grafik:" when there is none; the button "PreviewButton" (enabled while a
// picture is loaded) shows it larger in the tool window "PreviewForm" ("Vorschau:").
class TExOpenPictureDialog : public TOpenDialog {
  RP_DECLARE_CLASS(TExOpenPictureDialog)
public:
  // The filter starts as the one for every registered picture format.
  explicit TExOpenPictureDialog(TComponent* owner);

protected:
  void PrepareRequest(TFileDialogRequest& request) override;
};

class TDDOpenPictureDialog : public TRememberedDialog<TExOpenPictureDialog> {
  RP_DECLARE_CLASS(TDDOpenPictureDialog)
public:
  explicit TDDOpenPictureDialog(TComponent* owner);
};

// The dialogs that ran with a larger dialog structure on some systems: here they are the
// platform's dialogs (TExSaveDialog with the overwrite prompt on).
class TExOpenDialog : public TOpenDialog {
  RP_DECLARE_CLASS(TExOpenDialog)
public:
  explicit TExOpenDialog(TComponent* owner);
};

class TExSaveDialog : public TSaveDialog {
  RP_DECLARE_CLASS(TExSaveDialog)
public:
  explicit TExSaveDialog(TComponent* owner);
};

// The size key of the dialog being shown ("Default" stands for an empty one).
const AnsiString& CurrentDialogSizeKey();

// The open (or save) dialog with remembered folder, filter and size. True when a file was chosen:
// fileName then holds it and files (when given) every chosen file. windowToRaise (when given) is
// brought to the front afterwards.
bool OSOpenSaveFile(const AnsiString& sizeKey, const AnsiString& folderKey,
                    const AnsiString& filter, AnsiString& fileName, const AnsiString& initialName,
                    TStrings* files, TCustomForm* windowToRaise, bool save,
                    const AnsiString& defaultFolder, const AnsiString& defaultExt);

// The picture dialog: filterSet 0 (the usual picture formats), 1 (the same with PNG) or 2 (fax
// files). True when chosen: result holds the file, or with multiSelect every file followed by
// CR LF.
bool OSOpenPicture(const AnsiString& sizeKey, const AnsiString& folderKey, bool multiSelect,
                   AnsiString& result, int filterSet);
