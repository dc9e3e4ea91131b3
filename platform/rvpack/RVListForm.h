#pragma once
// The action pack's list form: a caption, a label and a list of entries, each with a code; the
// caller reads the code of the entry chosen with OK (paste special's "Einfügen als").
#include "platform/ui/Forms.h"

#include <vector>

class TButton;
class TLabel;
class TListBox;

class TfrmRVList : public TForm {
  RP_DECLARE_CLASS(TfrmRVList)
public:
  TfrmRVList(TComponent* owner, const AnsiString& dialogFontName);

  // The form's caption and the label above the list.
  void SetTexts(const AnsiString& caption, const AnsiString& label);
  // Appends an entry; the first entry is chosen until the user chooses another.
  void AddItem(const AnsiString& text, int code);
  int ItemCount() const { return static_cast<int>(codes_.size()); }
  // The code of the chosen entry; -1 when the list is empty or nothing is chosen.
  int ChosenCode();

  TLabel* lbl = nullptr;
  TListBox* lst = nullptr;
  TButton* btnOk = nullptr;
  TButton* btnCancel = nullptr;

private:
  void ListDblClick(TObject* sender);
  std::vector<int> codes_;
};
