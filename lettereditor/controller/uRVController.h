#pragma once
// The editor controller: the hidden form that turns registered rich-text editors into letter
// editors. It binds every registered editor to the one set of editor actions, the context menu,
// live spelling, optional rulers and an optional formatting toolbar, and keeps track of the
// current editor. Inside a library (where no host loop updates the actions) it routes every
// action to the current editor and refreshes the actions every 100 ms.
//
// The registry outlives the controller (it lives as long as the program); an entry goes when
// its editor is destroyed, and every reference to that editor, its style, its toolbar and its
// rulers is cleared with it, so that a new editor at the same address never meets stale state.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/controller/ToolbarBinding.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/controller/utoolbarcontroller.h"
#include "platform/richtext/RVEdit.h"
#include "platform/ui/Forms.h"

#include <cstdint>
#include <memory>
#include <vector>

class TColorDialog;
class TRVAPopupMenu;
class TRVSpell3;
class TTimer;

struct TRulerPair {
  TControl* First = nullptr;
  TControl* Second = nullptr;
};

using TNotifyEventArray = std::vector<TNotifyEvent>;

constexpr std::uint16_t DefaultToolbarOptions = 14;

// One registered editor.
class TRVED : public TObject {
  RP_DECLARE_CLASS(TRVED)
public:
  TRVED(TRVStyle* style, TRVEdit* editor, std::uint16_t options, TNotifyEvent popupHook,
        TWinControl* toolbarHost, const TRulerPair& rulers, TFToolbar* toolbar,
        TTextBlockEvent textBlockEvent);
  TRVStyle* Style;
  TRVEdit* Editor;
  std::uint16_t Options;
  TNotifyEvent PopupHook;
  // The control the toolbar moves into on activation (nullptr: it stays where it is).
  TWinControl* ToolbarHost;
  TControl* FirstRuler;
  TControl* SecondRuler;
  TFToolbar* Toolbar;
  TTextBlockEvent TextBlockEvent;
};

class TFRVController : public TForm, public TToolbarBinding {
  RP_DECLARE_CLASS(TFRVController)
public:
  explicit TFRVController(TComponent* owner);
  ~TFRVController() override;

  TRVStyle* RVStyleSource = nullptr;
  TRVAControlPanel* RVAControlPanel = nullptr;
  TRVSpell3* RVSpell31 = nullptr;
  TColorDialog* ColorDialog1 = nullptr;
  TTimer* DLLTimer = nullptr;

  TNotifyEvent PopupHook;
  TRVStyle* CurrentStyle = nullptr;
  TControl* FirstRuler = nullptr;
  TControl* SecondRuler = nullptr;
  TRVFileChangeEvent OnDocumentFileChange;
  TRVAPopupMenu* RVAPopupMenu = nullptr;
  bool ControllerClosing = false;

  // Handlers (the editors' events, the timer, the menu and the screen notifications).
  void EditorSpellingCheck(TObject* sender, const AnsiString& word, int styleNo, bool& misspelled);
  // The words of a paragraph as the spell component reads it with its options.
  void EditorSpellingWords(TObject* sender, const WideString& paragraph,
                           std::vector<TRVEdit::TSpellingWord>& words);
  void EditorCurTextStyleChanged(TObject* sender);
  void EditorJump(TObject* sender, int id);
  void EditorReadHyperlink(TObject* sender, const AnsiString& target, const AnsiString& extras,
                           TRVLoadFormat docFormat, int& styleNo, AnsiString& itemTag,
                           AnsiString& itemName);
  void EditorWriteHyperlink(TObject* sender, int id, TCustomRVData* data, int itemNo,
                            TRVSaveFormat saveFormat, AnsiString& target, AnsiString& extras);
  void EditorKeyPress(TObject* sender, char& key);
  void DLLTimerTimer(TObject* sender);
  void ExecuteOnCurrentEditor(TObject* sender);
  void RVAPopupMenuPopup(TObject* sender);
  void ScreenActiveControlChange(TObject* sender);
  void ScreenActiveFormChange(TObject* sender);
  // The spell component's dialog events (SpellDialogHandlers.cpp).
  void RVSpell31CreateSpellDialog(TRVSpell3& sender, TComponent*& spellForm, bool create);
  void RVSpell31ShowConfigDialog(TRVSpell3& sender, TComponent* owner);
  void RVSpell31ShowCustomDictionariesDialog(TRVSpell3& sender, TComponent* owner);
  void RVSpell31ShowEditCustomDictionaryDialog(TRVSpell3& sender, TComponent* owner,
                                               const AnsiString& customDictionary);
  void RVSpell31ShowEndMessage(TRVSpell3& sender);
  void BindSpellDialogs();
  // Live spelling of an editor: on when wanted and the spell configuration's live-spelling option
  // is set, else off (no marks, no background check).
  void SetEditorLiveSpelling(TRVEdit* editor, bool wanted);
  // Follows a change of that option in every registered editor at once.
  void ApplyLiveSpellingOption();

  // What its toolbars ask of it.
  TComponent* BindingComponent() override { return this; }
  TRVEdit* ActiveEditor() const override;
  bool EditorUsesToolbar(const TRVEdit* editor, const TFToolbar* toolbar) const override;

protected:
  void FormCreate();
  void FormDestroy();

private:
  void DocumentFileChanged(TObject* sender, TRVEdit* editor, const AnsiString& fileName,
                           TrvFileSaveFilter fileFormat, bool isNew);
  TNotifyEvent savedActiveControlChange_;
  TNotifyEvent savedActiveFormChange_;
};

// The global that the host side sets to its dialog before the first registration.
extern TCustomForm* ProviderApplication;

void RulerPair(TControl* first, TControl* second, TRulerPair& pair);
TFRVController* RegisterEditors(const std::vector<TRVEdit*>& editors,
                                const std::vector<TWinControl*>& toolbarHosts,
                                const std::vector<std::uint16_t>& toolbarOptions,
                                TNotifyEventArray popupHooks, TRulerPair& rulers,
                                TWinControl* toolbarParent, TComponent* owner,
                                TTextBlockEvent textBlockEvent, const TFontInfo* defaultFont);
TFRVController* GetController();
// The controller when one exists (no creation).
TFRVController* ExistingController();
TComponent* GetControllerOwner();
TRVEdit* CurrentEditor();
bool IsInsideDll();
// Programs that host the letter editors the way the plug-in does (the developer tool, tests)
// run the controller in library mode although they are no library.
void SetLibraryMode(bool on);
void ActivateEditor(TWinControl* control);
bool IsEditorActive();
// The auto-correction of the word before the caret; true when a correction was made.
bool AutoCorrectBeforeCaret(TRVEdit* editor);
void OpenHyperlinkTarget(TRVEdit* editor, int id);
// The registered editors, in registration order (the registry keeps them while they live).
const std::vector<std::unique_ptr<TRVED>>& EditorRegistry();
// The toolbar of the editor activated last.
TFToolbar* ActiveToolbar();
