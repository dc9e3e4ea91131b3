// The context menu's live-spelling items: suggestions for the misspelt word at the caret, "ignore
// all" and "add to dictionary".
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSpellActions.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/StringLists.h"
#include "platform/rvpack/RVAMessages.h"
#include "platform/spell/RVSpell3.h"

namespace {

TRVEdit* PopupEditorOf(TRVAPopupMenu* menu) {
  // nullptr when the menu was opened over anything other than a rich-text editor.
  return dynamic_cast<TRVEdit*>(menu->PopupComponent());
}

TRVSpell3* PanelSpell() {
  // nullptr when the panel's spell component is not a TRVSpell3.
  return dynamic_cast<TRVSpell3*>(RVASpell3());
}

// The menu's editor when the caret stands on a misspelt word (with the word and its style).
TRVEdit* MisspeltAtCaret(TRVAPopupMenu* menu, AnsiString& word, int& styleNo) {
  TRVEdit* editor = PopupEditorOf(menu);
  // The click handlers call this again rather than keep the word from menu building, so they act
  // on the caret's word at click time.
  if (editor == nullptr || !editor->GetCurrentMisspelling(false, word, styleNo)) return nullptr;
  return editor;
}

} // namespace

void TRVAPopupMenuHelper::AddClickItem(const AnsiString& caption, bool isDefault,
                                       const TNotifyEvent& onClick) {
  // Created with the menu as owner, so its lifetime follows the menu's.
  auto* item = new ToxMenuItem(menu_);
  item->SetCaption(caption);
  item->SetDefault(isDefault);
  item->OnClick = onClick;
  menu_->Items()->Add(item);
}

void TRVAPopupMenuHelper::AddSpellingItems(TRVEdit* editor) {
  AnsiString word;
  // Also stores the word's style in spellStyleNo_; with no misspelling at the caret the menu gets
  // no spelling items at all.
  if (!editor->GetCurrentMisspelling(false, word, spellStyleNo_)) return;
  TRVSpell3* spell = PanelSpell();
  TStringList suggestions;
  // A suggestions handler replaces the component's suggestions; they are never merged.
  if (menu_->OnLiveSpellGetSuggestions)
    menu_->OnLiveSpellGetSuggestions(menu_, editor, word, spellStyleNo_, &suggestions);
  else if (spell != nullptr)
    for (const AnsiString& suggestion : spell->Suggestions(word))
      suggestions.Add(suggestion);
  // Zero or less means no limit; with a limit of 3 and 5 suggestions, the last two are dropped and
  // the first three kept.
  if (MaxSuggestionsCount > 0)
    while (suggestions.Count() > MaxSuggestionsCount)
      suggestions.Delete(suggestions.Count() - 1);
  // Every suggestion shares ReplaceClick, which takes the correction from the clicked item's
  // caption.
  for (int i = 0; i < suggestions.Count(); ++i)
    AddClickItem(suggestions[i], true, TNotifyEvent(this, &TRVAPopupMenuHelper::ReplaceClick));
  if (suggestions.Count() > 0) AddSeparator();
  // Shown when either the handler or the panel component can carry the command out.
  if (menu_->OnLiveSpellIgnoreAll || spell != nullptr)
    AddClickItem(RVAMessage(630), false, TNotifyEvent(this, &TRVAPopupMenuHelper::IgnoreAllClick));
  if (menu_->OnLiveSpellAdd || spell != nullptr)
    AddClickItem(RVAMessage(631), false, TNotifyEvent(this, &TRVAPopupMenuHelper::AddClick));
  AddAction("TrvActionSpell3");
  AddSeparator();
}

void TRVAPopupMenuHelper::ReplaceClick(TObject* sender) {
  AnsiString word;
  int styleNo = 0;
  TRVEdit* editor = MisspeltAtCaret(menu_, word, styleNo);
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (editor == nullptr || item == nullptr) return;
  // Called again with true before the insertion; the word and style passed on are those read by
  // this call.
  editor->GetCurrentMisspelling(true, word, styleNo);
  // Strips every "&" from the caption so that menu accelerator marks do not end up in the text.
  const AnsiString correction = StringReplace(item->Caption(), "&", "", rfReplaceAll);
  menu_->OnLiveSpellWordReplace(menu_, editor, word, correction, styleNo);
  // Records the word-to-correction pair in the panel component as well as replacing the word in
  // the text.
  if (TRVSpell3* spell = PanelSpell()) spell->LearnCorrection(word, correction);
  editor->InsertText(correction);
}

void TRVAPopupMenuHelper::IgnoreAllClick(TObject*) {
  AnsiString word;
  int styleNo = 0;
  TRVEdit* editor = MisspeltAtCaret(menu_, word, styleNo);
  if (editor == nullptr) return;
  // The handler, when set, is used instead of the component; the two are never both called.
  if (menu_->OnLiveSpellIgnoreAll)
    menu_->OnLiveSpellIgnoreAll(menu_, editor, word, styleNo);
  else if (TRVSpell3* spell = PanelSpell())
    spell->IgnoreAll(word);
  // Runs whichever path handled the word, so this editor drops the word's mark at once.
  editor->LiveSpellingValidateWord(word);
}

void TRVAPopupMenuHelper::AddClick(TObject*) {
  AnsiString word;
  int styleNo = 0;
  TRVEdit* editor = MisspeltAtCaret(menu_, word, styleNo);
  if (editor == nullptr) return;
  if (menu_->OnLiveSpellAdd)
    menu_->OnLiveSpellAdd(menu_, editor, word, styleNo);
  else if (TRVSpell3* spell = PanelSpell())
    spell->AddWord(word);
  editor->LiveSpellingValidateWord(word);
}
