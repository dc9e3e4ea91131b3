#pragma once
// The action pack's fill-colour form: what the colour applies to (text, paragraph, cell, table),
// the colour grid, and the paragraph's padding per side. A side left empty is undetermined (the
// selected paragraphs differ there) and keeps each paragraph's own value.
#include "platform/ui/Forms.h"

#include <utility>
#include <vector>

class TButton;
class TColorDialog;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRVColorGrid;

// The padding boxes' range (the document format's range of a paragraph background's offsets).
constexpr int RVFillMaxPadding = 10000;

class TfrmRVFillColor : public TForm {
  RP_DECLARE_CLASS(TfrmRVFillColor)
public:
  TfrmRVFillColor(TComponent* owner, const AnsiString& dialogFontName);

  // Entries of "Anwenden auf" with their codes (1 table, 2 cell, 3 paragraph, 4 text).
  void AddTarget(const AnsiString& text, int code);
  void SetTargetIndex(int index);
  int TargetIndex() const;
  int TargetCode() const;
  // The chosen colour (none until the user or the caller chooses one).
  void SetChosenColor(TColor color);
  bool ColorChosen() const { return colorChosen_; }
  TColor ChosenColor() const { return color_; }
  // Padding per side (left, top, right, bottom); a side whose flag is false shows empty.
  void SetPadding(const int padding[4], const bool determined[4]);
  void GetPadding(int padding[4], bool determined[4]) const;
  // "Mehr Farben..." opens this dialog (a dialog of the form's own when nil).
  TColorDialog* ColorDialog = nullptr;

  TLabel* lblApplyTo = nullptr;
  TComboBox* cmbApplyTo = nullptr;
  TLabel* lblColor = nullptr;
  TRVColorGrid* cgColor = nullptr;
  TGroupBox* gbPadding = nullptr;
  TEdit* seLeft = nullptr;
  TEdit* seTop = nullptr;
  TEdit* seRight = nullptr;
  TEdit* seBottom = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void TargetChange(TObject* sender);
  void ColorChoose(TObject* sender, int index);
  void NumberKey(TObject* sender, char& key);
  void UpdatePaddingState();
  TEdit* Side(int side) const;
  std::vector<int> codes_;
  bool colorChosen_ = false;
  TColor color_ = clNone;
};
