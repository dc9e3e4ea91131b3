// The editor controller's handlers of the spell component's dialog events: each dialog is shown
// once at a time, under the busy cursor, with a dialog control that carries the component.
#include "common/FileRoutines.h"
#include "common/sb.h"
#include "lettereditor/spelling/USpellForm.h"
#include "lettereditor/spelling/Uad3ConfigurationDialog.h"
#include "lettereditor/spelling/Uad3CustomDictionariesDialog.h"
#include "lettereditor/spelling/Uad3CustomDictionaryEditDialog.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/spell/RVSpell3.h"
#include "platform/ui/Forms.h"

#include <memory>

namespace {

// One open dialog of each kind.
TForm* g_configDialog = nullptr;
TForm* g_dictionariesDialog = nullptr;
TForm* g_editDialog = nullptr;

// Shows a dialog modally unless one of its kind is open; prepare() hands it what it works on.
// The form is freed, the reference cleared and the cursor reset also on failure.
template <class Form, class Prepare>
void ShowSpellDialog(TForm*& open, TComponent* owner, bool pumpMessages, Prepare prepare) {
  if (open != nullptr) return;
  BeginBusyCursor();
  std::unique_ptr<Form> form;
  const TScopeGuard done([&] {
    form.reset();
    open = nullptr;
    EndBusyCursor();
  });
  if (pumpMessages) Application()->ProcessMessages();
  form = std::make_unique<Form>(owner);
  if (pumpMessages) Application()->ProcessMessages();
  open = form.get();
  prepare(*form);
  form->ShowModal();
}

} // namespace

void TFRVController::BindSpellDialogs() {
  RVSpell31->OnCreateSpellDialog = [this](TRVSpell3& sender, TComponent*& form, bool create) {
    RVSpell31CreateSpellDialog(sender, form, create);
  };
  RVSpell31->OnShowConfigDialog = [this](TRVSpell3& sender, TComponent* owner) {
    RVSpell31ShowConfigDialog(sender, owner);
  };
  RVSpell31->OnShowCustomDictionariesDialog = [this](TRVSpell3& sender, TComponent* owner) {
    RVSpell31ShowCustomDictionariesDialog(sender, owner);
  };
  RVSpell31->OnShowEditCustomDictionaryDialog = [this](TRVSpell3& sender, TComponent* owner,
                                                       const AnsiString& dictionary) {
    RVSpell31ShowEditCustomDictionaryDialog(sender, owner, dictionary);
  };
  RVSpell31->OnShowEndMessage = [this](TRVSpell3& sender) { RVSpell31ShowEndMessage(sender); };
  RVSpell31->OnConfigurationChanged = [this](TRVSpell3&) { ApplyLiveSpellingOption(); };
}

void TFRVController::ApplyLiveSpellingOption() {
  // An editor whose toolbar hides the spelling button stays without live spelling.
  for (const auto& entry : EditorRegistry())
    if (entry->Editor != nullptr)
      SetEditorLiveSpelling(entry->Editor,
                            entry->Toolbar == nullptr || (entry->Options & tboSpellButton) != 0);
}

void TFRVController::RVSpell31CreateSpellDialog(TRVSpell3& sender, TComponent*& spellForm,
                                                bool create) {
  if (create) {
    auto* form = new TSpellingForm(this);
    form->DialogCtrl->SetSpell(&sender);
    spellForm = form;
    return;
  }
  delete spellForm;
  spellForm = nullptr;
}

void TFRVController::RVSpell31ShowConfigDialog(TRVSpell3& sender, TComponent* owner) {
  ShowSpellDialog<TFSpellCheckConfigDialog>(
      g_configDialog, owner, false,
      [&](TFSpellCheckConfigDialog& form) { form.DialogCtrl->SetSpell(&sender); });
  sender.ReloadDictionaries();
}

void TFRVController::RVSpell31ShowCustomDictionariesDialog(TRVSpell3& sender, TComponent* owner) {
  ShowSpellDialog<TFCustomDictionariesDialog>(
      g_dictionariesDialog, owner, true,
      [&](TFCustomDictionariesDialog& form) { form.DialogCtrl->SetSpell(&sender); });
  sender.ReloadDictionaries();
}

void TFRVController::RVSpell31ShowEditCustomDictionaryDialog(TRVSpell3& sender, TComponent* owner,
                                                             const AnsiString& customDictionary) {
  ShowSpellDialog<TFCustomDictionaryEditDialog>(
      g_editDialog, owner, false, [&](TFCustomDictionaryEditDialog& form) {
        form.DialogCtrl->SetSpell(&sender);
        form.DialogCtrl->SetCustomDictionary(customDictionary, customDictionary.empty());
      });
  sender.ReloadDictionaries();
}

void TFRVController::RVSpell31ShowEndMessage(TRVSpell3&) {
  ShowHtmlMessage(Utf8ToAnsi("Die Rechtschreibprüfung ist <B>beendet</B>."));
}
