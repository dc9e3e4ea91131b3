/*
 * A modal dialog that shows a label over a list box and gives back the integer code paired with
 * the chosen row. The list box holds the texts and codes_ holds the codes in the same order, so
 * row n maps to codes_[n]. AddItem is the only place where both grow, which keeps them aligned.
 * OK, Cancel and a double-click close the form through modal results, and the caller then reads
 * ChosenCode.
 */
#include "platform/rvpack/RVListForm.h"

#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

RP_IMPLEMENT_CLASS(TfrmRVList, TForm) {}

TfrmRVList::TfrmRVList(TComponent* owner, const AnsiString& dialogFontName) : TForm(owner) {
  SetName("frmRVList");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(260);
  SetClientHeight(220);
  lbl = new TLabel(this);
  lbl->SetName("lbl");
  lbl->SetParent(this);
  lbl->SetBounds(8, 8, 244, 14);
  lst = new TListBox(this);
  lst->SetName("lst");
  lst->SetParent(this);
  lst->SetBounds(8, 26, 244, 150);
  lst->OnDblClick = TNotifyEvent(this, &TfrmRVList::ListDblClick);
  lbl->SetFocusControl(lst);
  btnOk = new TButton(this);
  btnOk->SetName("btnOk");
  btnOk->SetParent(this);
  btnOk->SetBounds(96, 186, 75, 25);
  btnOk->SetCaption("OK");
  btnOk->SetDefault(true);
  btnOk->SetModalResult(mrOk);
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(this);
  btnCancel->SetBounds(177, 186, 75, 25);
  btnCancel->SetCaption("Abbrechen");
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(mrCancel);
  SetActiveControl(lst);
  DoCreate();
}

void TfrmRVList::SetTexts(const AnsiString& caption, const AnsiString& label) {
  SetCaption(caption);
  lbl->SetCaption(label);
}

void TfrmRVList::AddItem(const AnsiString& text, int code) {
  lst->Items()->Add(text);
  codes_.push_back(code);
  // Row 0 is selected as soon as the first entry arrives, so OK yields a code even if the user
  // clicks nothing. Later adds leave the current selection alone.
  if (lst->ItemIndex() < 0) lst->SetItemIndex(0);
}

int TfrmRVList::ChosenCode() {
  const int index = lst->ItemIndex();
  // The bounds check against codes_ also catches the -1 that the list box reports when nothing is
  // selected.
  return index >= 0 && index < ItemCount() ? codes_[static_cast<std::size_t>(index)] : -1;
}

void TfrmRVList::ListDblClick(TObject*) {
  // The form closes with OK only when a row is chosen. With no row, as in an empty list, a
  // double-click leaves the form open.
  if (ChosenCode() >= 0) SetModalResult(mrOk);
}
