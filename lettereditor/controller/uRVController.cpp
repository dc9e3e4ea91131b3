/*
 * Keeps one controller form and a registry tying each registered editor to its style, options,
 * popup hook, toolbar host, rulers and shared toolbar. RegisterEditors adds entries. The screen's
 * focus and form changes call ActivateEditor, which makes an entry current: it sets the control
 * panel's default control, the controller's style and rulers, and moves and configures the entry's
 * toolbar. A watcher component gets every watched component's free notification and removes
 * entries or references that would dangle. Editor events reach the controller through handlers
 * that look it up at each call. In library mode every action runs on the current editor, and a
 * timer refreshes the actions' enabled state.
 */
#include "lettereditor/controller/uRVController.h"

#include "common/DCChoice.h"
#include "common/MonitorPlacement.h"
#include "common/sb.h"
#include "common/LinkRoots.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVHyperlink.h"
#include "lettereditor/spelling/USpellConfig.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "lettereditor/actions/URVPackForms.h"
#include "platform/richtext/RVHtmlImport.h"
#include "platform/richtext/RVPrint.h"
#include "platform/richtext/RVRuler.h"
#include "platform/spell/RVSpell3.h"
#include "platform/spell/SpellWords.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ExtCtrls.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

// The owner of the controller and actions module when running inside a shared library. It must be
// set before the first GetController, or the owner is null.
TCustomForm* ProviderApplication = nullptr;

namespace {

// Set by the controller's constructor and cleared by its FormDestroy. GetController creates the
// controller when this is null.
TFRVController* g_controller = nullptr;
// The toolbar of the entry ActivateEditor last made current.
TFToolbar* g_activeToolbar = nullptr;
// SetLibraryMode sets this to 0 or 1. While it is -1, IsInsideDll checks the module paths on every
// call.
int g_libraryMode = -1; // -1: decide by the module

// Watches everything the registry and the controller refer to: an editor, style, toolbar, host
// or ruler that is destroyed leaves no reference behind.
class RegistryWatcher : public TComponent {
public:
  // Has no owner, so it lives as long as the static registry that holds it.
  RegistryWatcher() : TComponent(nullptr) {}
  void Notification(TComponent* component, TOperation operation) override;
};

// Entries own their TRVED objects.
struct Registry {
  std::vector<std::unique_ptr<TRVED>> Entries;
  RegistryWatcher Watcher;
};

// A function-local static is built on first use, so Watch and the editors' handlers work before
// any controller exists.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

// After this, the watcher's Notification is called with opRemove when the component is freed.
void Watch(TComponent* component) {
  if (component != nullptr) component->FreeNotification(&TheRegistry().Watcher);
}

void ClearControllerReferences(TComponent* gone) {
  if (g_controller == nullptr) return;
  if (g_controller->CurrentStyle == gone) g_controller->CurrentStyle = nullptr;
  if (g_controller->FirstRuler == gone) g_controller->FirstRuler = nullptr;
  if (g_controller->SecondRuler == gone) g_controller->SecondRuler = nullptr;
}

// When a component is freed, every entry of that editor is erased, and the controller's style and
// rulers are cleared if they were that entry's. Other entries only drop their field that pointed
// to it. The active toolbar is cleared when it belonged to an erased entry and either that editor
// was current or no other entry shares the toolbar. Example: editors A (current) and B share
// toolbar T; freeing B leaves T active for A.
void RegistryWatcher::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != opRemove) return;
  auto& entries = TheRegistry().Entries;
  // Read before any entry is erased, while the control panel's default control still points to the
  // freed editor.
  const bool wasCurrent = CurrentEditor() == component;
  for (auto it = entries.begin(); it != entries.end();) {
    TRVED& entry = **it;
    if (entry.Editor == component) {
      if (g_controller != nullptr) {
        if (g_controller->CurrentStyle == entry.Style) g_controller->CurrentStyle = nullptr;
        if (g_controller->FirstRuler != nullptr && g_controller->FirstRuler == entry.FirstRuler)
          g_controller->FirstRuler = nullptr;
        if (g_controller->SecondRuler != nullptr && g_controller->SecondRuler == entry.SecondRuler)
          g_controller->SecondRuler = nullptr;
      }
      const bool shared = std::any_of(entries.begin(), entries.end(), [&](const auto& other) {
        return other.get() != &entry && other->Toolbar == entry.Toolbar;
      });
      if (g_activeToolbar != nullptr && g_activeToolbar == entry.Toolbar && (wasCurrent || !shared))
        g_activeToolbar = nullptr;
      // erase returns the next element and destroys the entry; continue skips the increment so no
      // entry is missed.
      it = entries.erase(it);
      continue;
    }
    if (entry.Style == component) entry.Style = nullptr;
    if (entry.Toolbar == component) entry.Toolbar = nullptr;
    if (entry.ToolbarHost == component) entry.ToolbarHost = nullptr;
    if (entry.FirstRuler == component) entry.FirstRuler = nullptr;
    if (entry.SecondRuler == component) entry.SecondRuler = nullptr;
    ++it;
  }
  // The freed component may be the toolbar itself rather than an editor.
  if (g_activeToolbar == component) g_activeToolbar = nullptr;
  ClearControllerReferences(component);
  if (g_controller != nullptr && g_controller->ActionsModule == component)
    g_controller->ActionsModule = nullptr;
  // Resetting the default control makes CurrentEditor return null instead of the freed editor.
  if (wasCurrent && g_controller != nullptr && g_controller->RVAControlPanel != nullptr)
    g_controller->RVAControlPanel->SetDefaultControl(nullptr);
}

// The editors' handlers find the controller anew at every call: an editor may outlive it.
template <class Event, class Method> Event ControllerHandler(Method method) {
  // The event is bound to the registry object, which outlives the controller. When no controller
  // exists, the call does nothing.
  return Event(&TheRegistry(), [method](auto&&... args) {
    if (TFRVController* controller = ExistingController())
      (controller->*method)(std::forward<decltype(args)>(args)...);
  });
}

// Returns false when no application object exists.
bool Terminating() {
  TApplication* application = ExistingApplication();
  return application != nullptr && application->Terminated();
}

} // namespace

RP_IMPLEMENT_CLASS(TRVED, TObject) {}

// The toolbar shows its text-block button only when a text-block event is given. All six
// components are watched, and Watch skips null ones.
TRVED::TRVED(TRVStyle* style, TRVEdit* editor, std::uint16_t options, TNotifyEvent popupHook,
             TWinControl* toolbarHost, const TRulerPair& rulers, TFToolbar* toolbar,
             TTextBlockEvent textBlockEvent)
    : Style(style), Editor(editor), Options(options), PopupHook(popupHook),
      ToolbarHost(toolbarHost), FirstRuler(rulers.First), SecondRuler(rulers.Second),
      Toolbar(toolbar), TextBlockEvent(textBlockEvent) {
  editor->SetStyle(style);
  if (toolbar != nullptr) {
    toolbar->TextBlockEvent = textBlockEvent;
    toolbar->fsTextBlock->SetVisible(textBlockEvent.Assigned());
  }
  for (TComponent* watched : std::initializer_list<TComponent*>{
           style, editor, toolbarHost, rulers.First, rulers.Second, toolbar})
    Watch(watched);
}

const std::vector<std::unique_ptr<TRVED>>& EditorRegistry() {
  return TheRegistry().Entries;
}
TFToolbar* ActiveToolbar() {
  return g_activeToolbar;
}
TFRVController* ExistingController() {
  return g_controller;
}

void RulerPair(TControl* first, TControl* second, TRulerPair& pair) {
  pair = {first, second};
}

// --- module and owner

bool IsInsideDll() {
  // Without a set mode, dladdr on this function finds the file of the module holding this code.
  // Its canonical path is compared, lowercased, with the program's path read from /proc/self/exe;
  // a different path means a library. If dladdr fails, the result is false. A failed path lookup
  // leaves that path empty for the comparison.
  if (g_libraryMode >= 0) return g_libraryMode == 1;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&IsInsideDll), &info) == 0 || info.dli_fname == nullptr)
    return false;
  std::error_code error;
  const auto module = std::filesystem::weakly_canonical(info.dli_fname, error);
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  return LowerCase(module.string()) != LowerCase(program.string());
}

// Overrides the path check for every later IsInsideDll call.
void SetLibraryMode(bool on) {
  g_libraryMode = on ? 1 : 0;
}

// Returns null after showing an HTML message when that owner is missing. GetController then builds
// an unowned controller.
TComponent* GetControllerOwner() {
  TComponent* owner = IsInsideDll() ? static_cast<TComponent*>(ProviderApplication)
                                    : static_cast<TComponent*>(Application());
  if (owner == nullptr) ShowHtmlMessage("ProviderApplication <b>nicht</b> gesetzt!");
  return owner;
}

// The constructor stores itself in g_controller, so the result of new needs no variable. The form
// belongs to its owner component.
TFRVController* GetController() {
  if (g_controller == nullptr) new TFRVController(GetControllerOwner());
  return g_controller;
}

// The control panel's default control, set by RegisterEditors and ActivateEditor, as long as it is
// an editor.
TRVEdit* CurrentEditor() {
  if (g_controller == nullptr || g_controller->RVAControlPanel == nullptr) return nullptr;
  return dynamic_cast<TRVEdit*>(g_controller->RVAControlPanel->DefaultControl());
}

// --- the controller form

RP_IMPLEMENT_CLASS(TFRVController, TForm) {}

TRVEdit* TFRVController::ActiveEditor() const {
  return CurrentEditor();
}

// A linear search over all entries. It is true only for an entry with exactly this editor and
// toolbar.
bool TFRVController::EditorUsesToolbar(const TRVEdit* editor, const TFToolbar* toolbar) const {
  return std::any_of(EditorRegistry().begin(), EditorRegistry().end(), [&](const auto& entry) {
    return entry->Editor == editor && entry->Toolbar == toolbar;
  });
}

TFRVController::TFRVController(TComponent* owner) : TForm(owner) {
  // Set first, so that GetController finds the form once construction returns.
  g_controller = this;
  // Component names must be unique within an owner, so the name is set only when the owner has no
  // component of that name yet.
  if (owner == nullptr || owner->FindComponent("FRVController") == nullptr)
    SetName("FRVController");
  // Two text styles are set up: 0 "Normal" in Tahoma, and 1 "Highlight" in Arial, white on red.
  // There is one paragraph style, "Left".
  RVStyleSource = new TRVStyle(this);
  RVStyleSource->SetName("RVStyleSource");
  {
    TFontInfo normal;
    normal.FontName = "Tahoma";
    normal.StyleName = "Normal";
    TFontInfo highlight;
    highlight.FontName = "Arial";
    highlight.StyleName = "Highlight";
    highlight.Color = clWhite;
    highlight.BackColor = clRed;
    RVStyleSource->ResetTextStyles();
    RVStyleSource->TextStyles(0) = normal;
    RVStyleSource->AddTextStyle(highlight);
    RVStyleSource->ResetParaStyles();
    RVStyleSource->ParaStyles(0).StyleName = "Left";
    RVStyleSource->SetFullRedraw(true);
    RVStyleSource->SetHoverColor(clRed);
    RVStyleSource->SetCheckpointColor(clLime);
  }
  ColorDialog1 = new TColorDialog(this);
  ColorDialog1->SetName("ColorDialog1");
  {
    // Sixteen custom colour entries, in the dialog's Name=value form.
    const char* const custom[] = {
        "ColorA=FFFFFF", "ColorB=F0F0F0", "ColorC=E4E4E4", "ColorD=D6D6D6",
        "ColorE=C8C8C8", "ColorF=BBBBBB", "ColorG=AEAEAE", "ColorH=A0A0A0",
        "ColorI=939393", "ColorJ=868686", "ColorK=787878", "ColorL=6B6B6B",
        "ColorM=5D5D5D", "ColorN=505050", "ColorO=282828", "ColorP=000000"};
    for (const char* line : custom)
      ColorDialog1->CustomColors()->Add(line);
  }
  RVSpell31 = new TRVSpell3(this);
  RVSpell31->SetName("RVSpell31");
  SetSpellComponentDefaults(*RVSpell31);
  // The control panel connects the actions to the colour dialog, spell component, print component
  // and HTML importer created here.
  RVAControlPanel = new TRVAControlPanel(this);
  RVAControlPanel->SetName("RVAControlPanel");
  RVAControlPanel->SetDialogFontName("Tahoma");
  RVAControlPanel->SetColorDialog(ColorDialog1);
  RVAControlPanel->SetTableGridStyle(psSolid);
  RVAControlPanel->SetRVFFilter("RVF Files (*.rvf)|*.rvf");
  RVAControlPanel->SetDefaultExt("rvf");
  RVAControlPanel->SetRVFormatTitle("RVF Format");
  RVAControlPanel->SetDefaultFileName("Untitled.rvf");
  RVAControlPanel->SetDefaultFileFormat(ffeCustom);
  RVAControlPanel->SetRVSpell3(RVSpell31);
  RVAControlPanel->SetShowSoftPageBreaks(true);
  // The print component of the print actions.
  auto* RVPrint1 = new TRVPrint(this);
  RVPrint1->SetName("RVPrint1");
  RVPrint1->SetMargins(20, 20, 20, 20);
  RVAControlPanel->SetRVPrint(RVPrint1);
  RVAControlPanel->SetLanguage("German");
  // The HTML importer of paste and the file actions.
  auto* RvHtmlImporter1 = new TRvHtmlImporter(this);
  RvHtmlImporter1->SetName("RvHtmlImporter1");
  RvHtmlImporter1->DefaultFontName = "Tahoma";
  RvHtmlImporter1->DefaultCFontName = "Tahoma";
  RvHtmlImporter1->DefaultFontSize = 10;
  RVAControlPanel->SetRVHTMLImporter(RvHtmlImporter1);
  // Disabled here. FormCreate enables it only in library mode, so the actions are refreshed every
  // 100 ms there.
  DLLTimer = new TTimer(this);
  DLLTimer->SetName("DLLTimer");
  DLLTimer->SetEnabled(false);
  DLLTimer->SetInterval(100);
  DLLTimer->OnTimer = TNotifyEvent(this, &TFRVController::DLLTimerTimer);
  // Runs after every component above exists, since FormCreate uses the control panel, spell
  // component and timer.
  FormCreate();
  DoCreate();
}

TFRVController::~TFRVController() {
  FormDestroy();
}

// The actions module belongs to the controller's owner, not to the controller. Watching it clears
// ActionsModule when it is freed.
void TFRVController::FormCreate() {
  InstallPackForms();
  ActionsModule = new TrvActionsResource(GetControllerOwner());
  Watch(ActionsModule);
  // The module belongs to the provider's form, but its shortcuts serve every registered editor
  // on whatever form it stands (a table cell's editor is the editor's child).
  ActionsModule->ActionList1->ServesControl = [](TWinControl* focused) {
    // Walks up from the focused control. Example: the editor of a table cell has the registered
    // editor as an ancestor, so the shortcut is served.
    for (TControl* c = focused; c != nullptr; c = c->Parent())
      for (const auto& entry : TheRegistry().Entries)
        if (entry->Editor == c) return true;
    return false;
  };
  // OnPopup passes the menu to the popup hook of the entry ActivateEditor made current.
  RVAPopupMenu = new TRVAPopupMenu(this);
  RVAPopupMenu->SetName("RVAPopupMenu");
  RVAPopupMenu->OnPopup = TNotifyEvent(this, &TFRVController::RVAPopupMenuPopup);
  TScreen* screen = Screen();
  screen->OnActiveControlChange = TNotifyEvent(this, &TFRVController::ScreenActiveControlChange);
  screen->OnActiveFormChange = TNotifyEvent(this, &TFRVController::ScreenActiveFormChange);
  ActionsModule->rvActionSave1->OnDocumentFileChange =
      TRVFileChangeEvent(this, &TFRVController::DocumentFileChanged);
  BindSpellDialogs();
  ConfigureEditorSpeller(*RVSpell31);
  LocalizeActions(this);
  LocalizeActions(ActionsModule);
  // Runs after localization, so the suffix goes after the localized caption.
  for (const char* name : {"rvActionFonts1", "rvActionFontEx1"})
    if (auto* action = dynamic_cast<TCustomAction*>(ActionsModule->FindComponent(name)))
      action->SetCaption(action->Caption() + (std::string_view(name) == "rvActionFonts1"
                                                  ? " (Standard)"
                                                  : " (Advanced)"));
  ControllerClosing = false;
  if (IsInsideDll()) {
    // In library mode every rich-text action of the module runs through ExecuteOnCurrentEditor, on
    // the editor CurrentEditor returns.
    for (int i = 0; i < ActionsModule->ComponentCount(); ++i)
      if (auto* action = dynamic_cast<TrvAction*>(ActionsModule->Components(i)))
        action->OnExecute = TNotifyEvent(this, &TFRVController::ExecuteOnCurrentEditor);
    DLLTimer->SetEnabled(true);
  }
  DefaultFormSetup(this, true);
}

// ControllerClosing makes the timer, action and text-style handlers return early from here on.
void TFRVController::FormDestroy() {
  if (IsInsideDll()) {
    ControllerClosing = true;
    DLLTimer->SetEnabled(false);
  }
  // The screen outlives the controller: a later focus change must not call into it.
  if (TScreen* screen = ExistingScreen()) {
    // A handler is removed only while it is still this controller's, so one installed by another
    // component stays.
    if (screen->OnActiveControlChange ==
        TNotifyEvent(this, &TFRVController::ScreenActiveControlChange))
      screen->OnActiveControlChange = nullptr;
    if (screen->OnActiveFormChange == TNotifyEvent(this, &TFRVController::ScreenActiveFormChange))
      screen->OnActiveFormChange = nullptr;
  }
  // Cleared only when it still refers to this form, so a newer controller stays reachable.
  if (g_controller == this) g_controller = nullptr;
  if (RVAControlPanel != nullptr) RVAControlPanel->SetDefaultControl(nullptr);
  g_activeToolbar = nullptr;
}

// Passes the save action's file-change event on to whoever assigned OnDocumentFileChange.
void TFRVController::DocumentFileChanged(TObject* sender, TRVEdit* editor,
                                         const AnsiString& fileName, TrvFileSaveFilter fileFormat,
                                         bool isNew) {
  OnDocumentFileChange(sender, editor, fileName, fileFormat, isNew);
}

// --- registration and activation

TFRVController* RegisterEditors(const std::vector<TRVEdit*>& editors,
                                const std::vector<TWinControl*>& toolbarHosts,
                                const std::vector<std::uint16_t>& toolbarOptions,
                                TNotifyEventArray popupHooks, TRulerPair& rulers,
                                TWinControl* toolbarParent, TComponent* owner,
                                TTextBlockEvent textBlockEvent, const TFontInfo* defaultFont) {
  // The actions stay disabled while the editors change, also when this fails.
  RVAControlPanelValues().ActionsEnabled = false;
  // The guard re-enables the actions on every return, including the early return without a
  // controller.
  TScopeGuard restore([] { RVAControlPanelValues().ActionsEnabled = true; });
  TFRVController* controller = GetController();
  if (controller == nullptr) return nullptr;
  // Cleared here. The rulers become the controller's again only when ActivateEditor makes an entry
  // current.
  controller->FirstRuler = nullptr;
  controller->SecondRuler = nullptr;
  TFToolbar* toolbar = nullptr;
  // Index k picks the options, toolbar host and popup hook from the parallel vectors. When a
  // vector is shorter, or k exceeds 255, the defaults apply. Example: with three editors and one
  // options value, editors 1 and 2 get DefaultToolbarOptions.
  for (std::size_t k = 0; k < editors.size(); ++k) {
    TRVEdit* editor = editors[k];
    if (editor == nullptr) continue;
    TRVStyle* style = editor->Style();
    // An editor without a style gets a new one owned by owner.
    if (style == nullptr) style = new TRVStyle(owner);
    const bool indexed = k <= 255;
    const std::uint16_t options =
        indexed && k < toolbarOptions.size() ? toolbarOptions[k] : DefaultToolbarOptions;
    TWinControl* host = indexed && k < toolbarHosts.size() ? toolbarHosts[k] : nullptr;
    const TNotifyEvent hook = indexed && k < popupHooks.size() ? popupHooks[k] : TNotifyEvent();
    // Only index 0 makes a toolbar, and every entry of this call shares it. When editors[0] is
    // null the loop has already skipped it, so no toolbar is made.
    if (k == 0 && toolbarParent != nullptr) {
      toolbar = new TFToolbar(owner);
      BindToolbarActions(toolbar, controller, defaultFont);
      toolbar->SetParent(toolbarParent);
      toolbar->SetVisible(true);
      SetToolbarOptions(toolbar, options);
    }
    for (TControl* control : {rulers.First, rulers.Second})
      if (auto* ruler = dynamic_cast<TRVRuler*>(control)) ruler->LocalizeHints();
    // Every entry of this call gets the same ruler pair and text-block event.
    TheRegistry().Entries.push_back(std::make_unique<TRVED>(style, editor, options, hook, host,
                                                            rulers, toolbar, textBlockEvent));
    // Each editor becomes current in turn, so the last registered one is current when the call
    // returns.
    controller->RVAControlPanel->SetDefaultControl(editor);
    // Live spelling starts on here. ActivateEditor later sets it from the entry's spell button
    // option.
    controller->SetEditorLiveSpelling(editor, true);
    editor->OnCurTextStyleChanged =
        ControllerHandler<TNotifyEvent>(&TFRVController::EditorCurTextStyleChanged);
    editor->OnJump = ControllerHandler<TJumpEvent>(&TFRVController::EditorJump);
    editor->OnReadHyperlink =
        ControllerHandler<TRVReadHyperlinkEvent>(&TFRVController::EditorReadHyperlink);
    editor->OnWriteHyperlink =
        ControllerHandler<TRVWriteHyperlinkEvent>(&TFRVController::EditorWriteHyperlink);
    editor->OnKeyPress = ControllerHandler<TKeyPressEvent>(&TFRVController::EditorKeyPress);
  }
  return controller;
}

void ActivateEditor(TWinControl* control) {
  if (Terminating()) return;
  // The actions stay disabled while the editors change, also when this fails.
  RVAControlPanelValues().ActionsEnabled = false;
  TScopeGuard restore([] { RVAControlPanelValues().ActionsEnabled = true; });
  TFRVController* controller = g_controller;
  if (controller == nullptr) return;
  TRVED* match = nullptr;
  // The control matches an entry whose editor is the control itself or its parent, such as a table
  // cell's editor; the first match wins. Registered editors are never null, so a match implies a
  // non-null control.
  for (const auto& entry : TheRegistry().Entries)
    if (entry->Editor == control || (control != nullptr && entry->Editor == control->Parent())) {
      match = entry.get();
      break;
    }
  if (match != nullptr) {
    controller->RVAControlPanel->SetDefaultControl(match->Editor);
    controller->RVAPopupMenu->SetActionList(
        controller->ActionsModule != nullptr ? controller->ActionsModule->ActionList1 : nullptr);
    // The menu is set on the focused control, which may be the cell's editor rather than the
    // registered one.
    control->SetPopupMenu(controller->RVAPopupMenu);
    controller->CurrentStyle = match->Style;
    controller->FirstRuler = match->FirstRuler;
    controller->SecondRuler = match->SecondRuler;
    controller->PopupHook = match->PopupHook;
    // A ruler is rebound only when it serves another editor. It is disabled while it switches and
    // is redrawn for the new editor.
    for (TControl* control : {match->FirstRuler, match->SecondRuler})
      if (auto* ruler = dynamic_cast<TRVRuler*>(control);
          ruler != nullptr && ruler->Editor() != match->Editor) {
        ruler->SetEnabled(false);
        ruler->SetEditor(match->Editor);
        ruler->UpdateRuler();
        ruler->SetEnabled(true);
      }
    // The shared toolbar moves to this entry's host, with its options, and is placed over the
    // editor at the editor's width.
    g_activeToolbar = match->Toolbar;
    if (TFToolbar* toolbar = g_activeToolbar) {
      toolbar->SetEnabled(true);
      SetToolbarOptions(toolbar, match->Options);
      // Live spelling follows the entry's spell button option.
      controller->SetEditorLiveSpelling(match->Editor, (match->Options & tboSpellButton) != 0);
      if (match->ToolbarHost != nullptr) toolbar->SetParent(match->ToolbarHost);
      toolbar->SetAlign(alTop);
      toolbar->SetTop(match->Editor->Top() - toolbar->Height());
      toolbar->SetWidth(match->Editor->Width());
      toolbar->SetLeft(match->Editor->Left());
      toolbar->SetEnabled(true);
      toolbar->Realign();
    }
  }
  // Runs even without a match: every toolbar except the active one is disabled.
  for (const auto& entry : TheRegistry().Entries)
    if (entry->Toolbar != nullptr && entry->Toolbar != g_activeToolbar)
      entry->Toolbar->SetEnabled(false);
}

// True only when the active form's focused control is a rich-text editor and the controller is
// neither missing nor closing.
bool IsEditorActive() {
  if (Terminating() || g_controller == nullptr || g_controller->ControllerClosing) return false;
  TCustomForm* form = Screen()->ActiveCustomForm();
  return form != nullptr && dynamic_cast<TRVEdit*>(form->ActiveControl()) != nullptr;
}

// Every focus move onto an editor makes its entry current. Focus moving elsewhere changes nothing.
void TFRVController::ScreenActiveControlChange(TObject*) {
  if (Terminating()) return;
  TCustomForm* form = Screen()->ActiveCustomForm();
  if (form == nullptr) return;
  if (auto* editor = dynamic_cast<TRVEdit*>(form->ActiveControl())) ActivateEditor(editor);
}

namespace {
// Searches depth-first through the components each component owns. Components owned by an editor
// are not searched, and an editor that cannot take focus is passed over.
TRVEdit* FirstFocusableEditor(TComponent* owner) {
  for (int i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* editor = dynamic_cast<TRVEdit*>(component)) {
      if (editor->CanFocus()) return editor;
    } else if (TRVEdit* found = FirstFocusableEditor(component)) {
      return found;
    }
  }
  return nullptr;
}
} // namespace

// When a form is activated without a focused editor, the first focusable editor it owns becomes
// current. It is not given focus.
void TFRVController::ScreenActiveFormChange(TObject*) {
  if (Terminating()) return;
  TCustomForm* form = Screen()->ActiveCustomForm();
  if (form == nullptr || dynamic_cast<TRVEdit*>(form->ActiveControl()) != nullptr) return;
  if (TRVEdit* editor = FirstFocusableEditor(form)) ActivateEditor(editor);
}

// --- the editors' events

void TFRVController::EditorSpellingCheck(TObject*, const AnsiString& word, int, bool& misspelled) {
  // The word counts as misspelt when the spell component rejects it.
  misspelled = !RVSpell31->IsWordValid(word);
}

// Adds nothing without a spell component. Each word keeps its offset, length, text and repeated
// flag.
void TFRVController::EditorSpellingWords(TObject*, const WideString& paragraph,
                                         std::vector<TRVEdit::TSpellingWord>& words) {
  if (RVSpell31 == nullptr) return;
  for (TSpellWord& word :
       SpellingWords(paragraph, RVSpell31->Configuration().Options, RVSpell31->QuoteChars))
    words.push_back({word.Offset, word.Length, std::move(word.Text), word.Repeated});
}

// Live spelling runs only when it is wanted, a spell component exists and its options contain
// soLiveSpelling. The previous state is read before the handler is replaced.
void TFRVController::SetEditorLiveSpelling(TRVEdit* editor, bool wanted) {
  // The spelling check reads the words as live spelling does, whether that is on or not.
  if (RVSpell31 != nullptr)
    editor->OnSpellingWords =
        ControllerHandler<decltype(editor->OnSpellingWords)>(&TFRVController::EditorSpellingWords);
  const bool on =
      wanted && RVSpell31 != nullptr && RVSpell31->Configuration().Options.Contains(soLiveSpelling);
  const bool was = static_cast<bool>(editor->OnSpellingCheck);
  if (on)
    editor->OnSpellingCheck =
        ControllerHandler<decltype(editor->OnSpellingCheck)>(&TFRVController::EditorSpellingCheck);
  else
    editor->OnSpellingCheck = nullptr;
  if (on == was) return;
  // Marks made before the switch may be stale: they go now and come back from a fresh check.
  if (on)
    editor->ClearLiveSpellingResults();
  else
    editor->Invalidate();
}

// UpdatingToolbar stays true while the font boxes are written, so their handlers apply nothing.
// The guard resets it on every return.
void TFRVController::EditorCurTextStyleChanged(TObject*) {
  if (ControllerClosing || Terminating() || !IsEditorActive()) return;
  TRVEdit* editor = CurrentEditor();
  if (editor == nullptr || CurrentStyle == nullptr) return;
  UpdatingToolbar = true;
  TScopeGuard reset([this] { UpdatingToolbar = false; });
  const int styleNo = editor->CurTextStyleNo();
  // A style number outside the current style's range, or no active toolbar, leaves the boxes
  // unchanged.
  if (styleNo < 0 || styleNo >= CurrentStyle->TextStyleCount() || g_activeToolbar == nullptr)
    return;
  const TFontInfo& style = CurrentStyle->TextStyles(styleNo);
  g_activeToolbar->FontName->SetText(style.FontName);
  g_activeToolbar->FontSize->SetText(IntToStr(style.Size));
}

// The jump id is turned into the link target the editor holds, which is opened as a root link. An
// unknown id opens nothing.
void OpenHyperlinkTarget(TRVEdit* editor, int id) {
  if (editor == nullptr) return;
  AnsiString target;
  if (editor->GetJumpTarget(id, target)) OpenRootLink(target, "");
}

void TFRVController::EditorJump(TObject*, int id) {
  if (TRVEdit* editor = CurrentEditor()) OpenHyperlinkTarget(editor, id);
}

// For a link read as a URL, the style number comes from the hyperlink action. Every read link's
// target is stored encoded as the item's tag.
void TFRVController::EditorReadHyperlink(TObject*, const AnsiString& target, const AnsiString&,
                                         TRVLoadFormat docFormat, int& styleNo, AnsiString& itemTag,
                                         AnsiString&) {
  TRVEdit* editor = CurrentEditor();
  if (editor == nullptr || ActionsModule == nullptr) return;
  auto* link = ActionsModule->rvActionInsertHyperlink1;
  if (docFormat == rvlfURL) styleNo = link->GetHyperlinkStyleNo(editor, -1);
  itemTag = link->EncodeTarget(target);
}

void TFRVController::EditorWriteHyperlink(TObject*, int, TCustomRVData* data, int itemNo,
                                          TRVSaveFormat, AnsiString& target, AnsiString&) {
  // Writes the item tag unchanged as the target. An item number outside the data leaves the target
  // as it is.
  if (data != nullptr && itemNo >= 0 && itemNo < data->ItemCount())
    target = data->GetItemTag(itemNo);
}

// Corrects the word that ends at the character just before the caret. Items whose text style has
// charset 2 are left alone. The correction replaces that word by selecting it and inserting the
// correction over the selection.
bool AutoCorrectBeforeCaret(TRVEdit* editor) {
  TFRVController* controller = g_controller;
  auto* spell = dynamic_cast<TRVSpell3*>(RVASpell3());
  if (controller == nullptr || spell == nullptr || editor == nullptr) return false;
  TRVEdit* inner = InnermostEditor(editor);
  TCustomRVData& data = inner->RVData().CaretData();
  int itemNo = 0, offset = 0;
  if (!data.PositionToItemOffset(inner->RVData().CaretPosition(), itemNo, offset)) return false;
  const int styleNo = data.GetItemStyle(itemNo);
  TRVStyle* style = inner->Style();
  if (styleNo < 0 || style == nullptr || styleNo >= style->TextStyleCount() ||
      style->TextStyles(styleNo).Charset == 2)
    return false;
  const AnsiString text = data.GetItemText(itemNo);
  const AnsiString delimiters = inner->Delimiters;
  // Example: item text "teh" with offset 4. start moves back from 3 over "h", "e" and "t" to 0, so
  // the word is text.substr(0, 3), which is "teh". A delimiter before the caret gives an empty
  // word and no correction.
  int start = offset - 1; // characters before the caret
  while (start > 0 &&
         delimiters.find(text[static_cast<std::size_t>(start - 1)]) == AnsiString::npos)
    --start;
  const AnsiString word =
      text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(offset - 1 - start));
  AnsiString correction;
  if (word.empty() || !spell->FindAutoCorrection(word, correction)) return false;
  const int position = data.ItemOffsetToPosition(itemNo, offset);
  inner->RVData().SetSelectionPositions(position - static_cast<int>(word.size()), position);
  inner->InsertText(correction);
  return true;
}

// Runs before the typed key is inserted, so the word before the caret is complete without it.
void TFRVController::EditorKeyPress(TObject*, char& key) {
  TRVEdit* editor = CurrentEditor();
  if (editor == nullptr) return;
  // A word is corrected as it ends: with a blank, Enter, Tab or a punctuation mark.
  const bool wordEnds =
      key == '\'' || key == 9 || key == 13 || editor->Delimiters.find(key) != AnsiString::npos;
  if (wordEnds && RVSpell31 != nullptr &&
      RVSpell31->Configuration().Options.Contains(soLiveCorrect))
    AutoCorrectBeforeCaret(editor);
  // After tab, Enter, blank, comma or semicolon, a URL typed before the caret becomes a link and
  // the current link is ended.
  if ((key == 9 || key == 13 || key == ' ' || key == ',' || key == ';') &&
      ActionsModule != nullptr) {
    auto* link = ActionsModule->rvActionInsertHyperlink1;
    link->DetectURL(editor);
    link->TerminateHyperlink(editor);
  }
}

// --- library mode

void TFRVController::ExecuteOnCurrentEditor(TObject* sender) {
  // Runs the action on the editor CurrentEditor returns; does nothing while closing or without an
  // editor.
  if (ControllerClosing) return;
  TRVEdit* editor = CurrentEditor();
  if (editor == nullptr) return;
  if (auto* action = dynamic_cast<TrvAction*>(sender)) action->PerformOnTarget(editor);
}

// Every 100 ms in library mode, refreshes each action's enabled state for the current editor and
// raises its hint again when it has one.
void TFRVController::DLLTimerTimer(TObject*) {
  if (ControllerClosing || ActionsModule == nullptr) return;
  TRVEdit* editor = CurrentEditor();
  if (editor == nullptr) return;
  for (int i = 0; i < ActionsModule->ComponentCount(); ++i)
    if (auto* action = dynamic_cast<TrvAction*>(ActionsModule->Components(i))) {
      action->RefreshEnabled(editor);
      if (!action->Hint().empty()) {
        AnsiString hint = action->Hint();
        action->DoHint(hint);
      }
    }
}

// The hook of the entry ActivateEditor made current gets the menu.
void TFRVController::RVAPopupMenuPopup(TObject*) {
  if (PopupHook.Assigned()) PopupHook(RVAPopupMenu);
}
