#include "plugin/UExpressionsSetupXLS.h"

#include "common/FileRoutines.h"
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "common/MonitorPlacement.h"
#include "common/RememberedFileDialogs.h"
#include "common/HTMListBox.h"
#include "common/SB_htmlabel.h"
#include "common/sb.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/PlaceControl.h"
#include "plugin/UExpressionBaseXLS.h"

#include <sys/stat.h>

namespace {
const AnsiString kDirective = "{xlsfile://";
const AnsiString kHelpDocument = "Rasterpreise.rvf";

// The grid-price entries of the help list, after an empty item: headings in bold, the
// declarations as links that a double click inserts.
const char* const kGridPriceHelp[][2] = {
    {"<B>Diese Funktion gibt den Preis zurück, und oder zeigt die Excel-Tabelle an:</B>",
     "XLS (b, h: String; const ShowSheet: Boolean = False ) ;"},
    {"<B>Diese Funktion gibt die Breite zurück:</B>", "XLSResultWidth : string;"},
    {"<B>Diese Funktion gibt die Höhe zurück:</B>", "XLSResultHeigth : string;"},
    {"<B>Diese Funktion gibt die Menge zurück:</B>", "XLSResultStock : string;"},
    {"<B>Diese Funktion gibt den Preis zurück:</B>", "XLSResultPrice : string;"},
};

} // namespace

bool IsInGridFolder(const AnsiString& chosen, const AnsiString& target) {
  // Texts alone took the workbook, reached through a linked folder or "..", for another file:
  // the overwrite question came, and "Ja" copied the file onto itself. Two existing names are
  // the same file when they lead to the same device and inode.
  struct stat chosenFile {};
  struct stat targetFile {};
  if (stat(ToNativePath(chosen).c_str(), &chosenFile) == 0 &&
      stat(ToNativePath(target).c_str(), &targetFile) == 0)
    return chosenFile.st_dev == targetFile.st_dev && chosenFile.st_ino == targetFile.st_ino;
  return AnsiUpperCase(chosen) == AnsiUpperCase(target);
}

RP_IMPLEMENT_CLASS(TExpressionSetupXLS, TExpressionSetup) {}

TExpressionSetupXLS::TExpressionSetupXLS(TComponent* owner) : TExpressionSetup(owner, false) {
  SetName("ExpressionSetupXLS");
  // The editor shares its place with the help pane below it.
  PEditor = Place<TPanel>(this, this, "PEditor", 0, 33, 418, 462);
  PEditor->SetAlign(alClient);
  PEditor->SetBevelOuter(bvNone);
  PEditor->SetCaption("");
  Memo->SetParent(PEditor);
  Memo->SetAlign(alClient);
  // The workbook button takes the bottom bar from its left 216 on: the search field ends before.
  gsSearchText->SetWidth(144);
  OnCreate = TNotifyEvent(this, &TExpressionSetupXLS::FormCreate);
  DoCreate();
}

TExpressionSetupXLS::~TExpressionSetupXLS() {
  // The letter editor's owner form is this dialog only while it lives: a later registration
  // without a new owner is told so instead of meeting a freed form.
  if (ProviderApplication == this) ProviderApplication = nullptr;
}

AnsiString TExpressionSetupXLS::DllFolder() {
  return LibraryFolder();
}

TExpressionBase* TExpressionSetupXLS::CreateScriptEngine() {
  // The form frees its engine itself (the base's destructor).
  return new TExpressionBaseXLS(nullptr);
}

void TExpressionSetupXLS::FormCreate(TObject* sender) {
  TExpressionSetup::FormCreate(sender);
  RunBtn->OnBeforeClick = TBeforeClick(this, &TExpressionSetupXLS::StoreExpression);
  RunStep->OnBeforeClick = TBeforeClick(this, &TExpressionSetupXLS::StoreExpression);

  FRASTERFILE = Place<TFlatButton>(PBottom, this, "FRASTERFILE", 216, 8, 193, 25);
  FRASTERFILE->SetCaption(Utf8ToAnsi("XLS-Raster auswählen"));
  FRASTERFILE->SetTabOrder(4);
  FRASTERFILE->SetRound(0);
  FRASTERFILE->OnClick = TNotifyEvent(this, &TExpressionSetupXLS::ChooseGridFile);

  TStrings* items = HTMListBox1->Items();
  items->Add("");
  for (const auto& [heading, declaration] : kGridPriceHelp) {
    items->Add(Utf8ToAnsi(heading));
    items->Add(kHelpLink + declaration + kHelpLinkEnd);
  }

  HelpStyle = new TRVStyle(this);
  HelpPane = new TRVEdit(this);
  HelpPane->SetName("HelpPane");
  HelpPane->SetStyle(HelpStyle);
  ProviderApplication = this;
  HelpPane->SetParent(PEditor);
  HelpPane->SetBounds(0, PEditor->Height() - 205, PEditor->Width(), 205);
  HelpPane->SetAlign(alBottom);
  HelpPane->SetTabOrder(1);
  HelpPane->SetVisible(true);

  ApplyEditorOptions(HelpPane);
  TRulerPair rulers;
  RulerPair(nullptr, nullptr, rulers);
  RegisterEditors({HelpPane}, {nullptr}, {0}, {TNotifyEvent()}, rulers, nullptr, this,
                  TTextBlockEvent(), nullptr);

  const AnsiString helpFile = DllFolder() + kHelpDocument;
  // A document that cannot be read says so as a missing one does, instead of an empty pane.
  if (!FileExists(helpFile) || !HelpPane->LoadRVF(helpFile)) {
    HelpPane->Clear();
    HelpPane->AddNL("Hilfe nicht gefunden.", 0, 0);
  }
  HelpPane->Format();

  DefaultFormSetup(this, true);
}

void TExpressionSetupXLS::SetEditState(bool keepEditable) {
  TExpressionSetup::SetEditState(keepEditable);
  if (FRASTERFILE != nullptr) FRASTERFILE->SetEnabled(FSave->Enabled());
}

void TExpressionSetupXLS::StoreExpression(TObject*, bool&) {
  FExpression->WorkList()->SetValues("EXPRESSION", LineBreaksToBr(MemoText(), "<br>"));
}

void TExpressionSetupXLS::ChooseGridFile(TObject*) {
  // FBusy for the workbook choice's time: the form does not push itself before the file dialog
  // or the question.
  const auto busy = SetForScope(FBusy, true);
  const AnsiString folder = TExpressionBaseXLS::RasterFilesFolder(RequestList());
  AnsiString chosen;
  if (!OSOpenSaveFile("", "", "Excel-Dateien|*.XLS", chosen, "", nullptr, this, false, folder,
                      ".XLS"))
    return;
  const AnsiString name = ExtractFileName(chosen);
  // The directive is a comment: a "}" in the name would end it early, and the rest of the name
  // would make the script fail to compile. Such a workbook is neither copied nor named.
  if (name.find('}') != AnsiString::npos) {
    ShowHtmlMessage(Utf8ToAnsi("Der Dateiname darf kein \"}\" enthalten:<br><b>") +
                    HTMLEscape(name) + "</b>");
    return;
  }
  const AnsiString target = folder + name;
  if (!IsInGridFolder(chosen, target)) {
    if (FileExists(target) &&
        !AskHtmlQuestion(Utf8ToAnsi("Datei bereits vorhanden.<br><b>Überschreiben?")))
      return;
    CopyFileBusy(chosen, target);
  }
  TStrings* lines = Memo->Lines();
  for (int index = 0; index < lines->Count(); ++index)
    if (lines->Strings(index).find(kDirective) != AnsiString::npos) {
      lines->Delete(index);
      break;
    }
  lines->Insert(0, kDirective + name + "}");
}
