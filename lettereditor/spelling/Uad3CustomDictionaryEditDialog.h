/*
 * Declares the dictionary editor form. Its public fields hold the controls of the three pages:
 * each page has an explanation label, a list with add and delete buttons, and one edit, or two on
 * the auto-correct page for a word and its replacement. A single close button sits outside the
 * pages. The private handlers take a sender, so one handler can serve the matching control of
 * every page. The form keeps its own dictionary and two flags beside the handlers.
 */
#pragma once
// The dictionary editor: the added words, the auto-correct pairs and the excluded words of one
// custom dictionary (or of the spell component's internal one) on three pages.
#include "platform/spell/RVSpellDialogCtrl.h"
#include "platform/ui/Forms.h"

// Forward declarations are enough, since the form holds only pointers to these controls.
class TButton;
class TEdit;
class TLabel;
class TListBox;
class TListView;
class TPageControl;
class TTabSheet;

class TFCustomDictionaryEditDialog : public TForm {
  RP_DECLARE_CLASS(TFCustomDictionaryEditDialog)
public:
  explicit TFCustomDictionaryEditDialog(TComponent* owner);

  TConfigurationDialogCtrl* DialogCtrl = nullptr;
  TPageControl* Pages = nullptr;
  TTabSheet* AddedPage = nullptr;
  TTabSheet* AutoCorrectPage = nullptr;
  TTabSheet* ExcludedPage = nullptr;
  TLabel* AddedExplanation = nullptr;
  TLabel* AddedLabel = nullptr;
  TEdit* AddedEdit = nullptr;
  TListBox* AddedList = nullptr;
  TButton* AddedAddButton = nullptr;
  TButton* AddedDeleteButton = nullptr;
  TLabel* AutoCorrectExplanation = nullptr;
  TLabel* ReplaceLabel = nullptr;
  TLabel* WithLabel = nullptr;
  TEdit* ReplaceEdit = nullptr;
  TEdit* WithEdit = nullptr;
  TListView* AutoCorrectList = nullptr;
  TButton* AutoCorrectAddButton = nullptr;
  TButton* AutoCorrectDeleteButton = nullptr;
  TLabel* ExcludedExplanation = nullptr;
  TLabel* ExcludedLabel = nullptr;
  TEdit* ExcludedEdit = nullptr;
  TListBox* ExcludedList = nullptr;
  TButton* ExcludedAddButton = nullptr;
  TButton* ExcludedDeleteButton = nullptr;
  TButton* CloseButton = nullptr;

private:
  void DictionaryAvailable(TObject* sender);
  void FormShow(TObject* sender);
  void Fill();
  void EditChange(TObject* sender);
  void EditKeyPress(TObject* sender, char& key);
  void ListClick(TObject* sender);
  void AddClick(TObject* sender);
  void DeleteClick(TObject* sender);
  void Save();
  // Held by value, so this dictionary object lives exactly as long as the form.
  TSpellDictionary dictionary_;
  bool available_ = false;
  bool filling_ = false;
};
