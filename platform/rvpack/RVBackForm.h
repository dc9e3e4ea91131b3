#pragma once
// The action pack's background form: the document's colour, its background picture and how the
// picture is placed, and the margins between the window's edges and the text, with a preview.
// The margin boxes are bounded to the document format's range.
#include "platform/richtext/RVObjects.h"
#include "platform/ui/Forms.h"

#include <functional>
#include <memory>

class TButton;
class TCheckBox;
class TColorDialog;
class TComboBox;
class TEdit;
class TPaintBox;
class TPanel;

constexpr int RVBackMaxMargin = 10000;

class TfrmRVBack : public TForm {
  RP_DECLARE_CLASS(TfrmRVBack)
public:
  TfrmRVBack(TComponent* owner, const AnsiString& dialogFontName);
  ~TfrmRVBack() override;

  void SetValues(const TRVBackground& values);
  // The values shown; numbers held to their ranges.
  TRVBackground Values();

  // The colour choice opens this dialog (a dialog of the form's own when nil).
  TColorDialog* ColorDialog = nullptr;
  // Asks for a picture file; unassigned, the button is hidden.
  std::function<bool(AnsiString& fileName)> OpenPicture;

  TPanel* pnlColor = nullptr;
  TButton* btnColor = nullptr;
  TCheckBox* cbNoColor = nullptr;
  TButton* btnOpen = nullptr;
  TButton* btnClear = nullptr;
  TComboBox* cmbStyle = nullptr;
  TEdit* seLeft = nullptr;
  TEdit* seTop = nullptr;
  TEdit* seRight = nullptr;
  TEdit* seBottom = nullptr;
  TPaintBox* pbPreview = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void ColorClick(TObject* sender);
  void OpenClick(TObject* sender);
  void ClearClick(TObject* sender);
  void PreviewPaint(TObject* sender);
  void ShowColor();

  TColor color_ = clNone;
  TRVPictureData picture_;
  std::unique_ptr<TColorDialog> ownColorDialog_;
};
