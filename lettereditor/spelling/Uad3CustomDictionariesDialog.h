#pragma once
// The custom dictionary list: the spell component's internal dictionary, the custom dictionaries
// and the word lists, each with a check box that switches it on or off; new, edit and delete.
#include "platform/spell/RVSpellDialogCtrl.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListViews.h"

class TButton;
class TGroupBox;

class TFCustomDictionariesDialog : public TForm {
  RP_DECLARE_CLASS(TFCustomDictionariesDialog)
public:
  explicit TFCustomDictionariesDialog(TComponent* owner);

  // What each row of the list stands for.
  struct TRow {
    bool Checked = false;
    bool IsInternal = false;
    bool IsWordList = false;
    bool MayRename = false;
    AnsiString FileName; // the word list's full path; the custom dictionary's file name
  };
  const std::vector<TRow>& Rows() const { return rows_; }

  TConfigurationDialogCtrl* DialogCtrl = nullptr;
  TGroupBox* CustomGroup = nullptr;
  TListView* CustomDictionaries = nullptr;
  TButton* NewButton = nullptr;
  TButton* EditButton = nullptr;
  TButton* DeleteButton = nullptr;
  TButton* CloseButton = nullptr;

private:
  void ConfigurationAvailable(TObject* sender);
  void FillList(const AnsiString& select = {});
  void ListChange(TObject* sender, TListItem* item, TItemChange change);
  void ListSelect(TObject* sender, TListItem* item, bool selected);
  void ListEditing(TObject* sender, TListItem* item, bool& allowEdit);
  void ListEdited(TObject* sender, TListItem* item, AnsiString& text);
  void NewClick(TObject* sender);
  void EditClick(TObject* sender);
  void DeleteClick(TObject* sender);
  void UpdateButtons();
  TRow* SelectedRow();
  std::vector<TRow> rows_;
  bool filling_ = false;
};
