#pragma once
// The action pack's list gallery: bulleted and numbered lists to choose from (or none), each
// shown as a small sample of three levels, and for numbered lists whether the numbering goes on
// or starts again at a number.
#include "platform/richtext/RVStyle.h"
#include "platform/ui/Forms.h"

#include <vector>

class TButton;
class TEdit;
class TPageControl;
class TPaintBox;
class TRadioButton;
class TTabSheet;

// The lists the gallery offers: bulleted (first the default bullets) and numbered (first the
// default numbering).
std::vector<TRVListInfo> GalleryBulletLists();
std::vector<TRVListInfo> GalleryNumberedLists();

// The range of the start number box.
constexpr int RVListMaxStart = 10000;

class TfrmRVListGallery : public TForm {
  RP_DECLARE_CLASS(TfrmRVListGallery)
public:
  TfrmRVListGallery(TComponent* owner, const AnsiString& dialogFontName);

  // Chooses the entry that equals the list (the "none" entry for nullptr), on its page.
  void ChooseList(const TRVListInfo* list);
  // The chosen list; false for "none".
  bool ChosenList(TRVListInfo& list) const;
  bool UseStart() const;
  int StartFrom() const;

  TPageControl* PageControl = nullptr;
  TTabSheet* tsBullets = nullptr;
  TTabSheet* tsNumbering = nullptr;
  // Entry 0 of each page is "none"; then the lists in gallery order.
  std::vector<TPaintBox*> BulletBoxes;
  std::vector<TPaintBox*> NumberBoxes;
  TRadioButton* rbContinue = nullptr;
  TRadioButton* rbRestart = nullptr;
  TEdit* seStart = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void BoxPaint(TObject* sender);
  void BoxClick(TObject* sender);
  void BoxDblClick(TObject* sender);
  void StartKey(TObject* sender, char& key);
  void StartExit(TObject* sender);
  void StartChange(TObject* sender);
  // Page 0 bullets, 1 numbering; entry 0 none.
  int page_ = 0;
  int entry_ = 0;
  std::vector<TRVListInfo> bullets_, numbered_;
};
