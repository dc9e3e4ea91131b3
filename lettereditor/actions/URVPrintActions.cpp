/*
 * Print, quick-print, page set-up and preview actions for an editor. Each print action does its
 * work inside WithPrint, which finds a print component, chains a header and footer painter onto
 * its page prepaint handler, and restores the handler afterwards. PreparePages formats the
 * editor's content into pages before any print or preview. The preview action can hand off to a
 * partner print action and a page set-up action, and clears its references to them when those
 * components are removed.
 */
#include "lettereditor/actions/URVPrintActions.h"

#include "platform/rvpack/RVPageSetupForm.h"
#include "platform/rvpack/RVPreviewForm.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/Printers.h"

namespace {

// The control panel's print object, or null when it is missing or not a TRVPrint.
TRVPrint* PanelPrint() {
  return dynamic_cast<TRVPrint*>(RVAPrint());
}

// An explicitly set partner wins; otherwise the first component of class T owned by owner is used,
// which may also be null.
template <class T> T* Partner(T* property, TComponent* owner) {
  if (property != nullptr) return property;
  return static_cast<T*>(FindOwnedComponentOfClass(owner, T::StaticClass()));
}

} // namespace

// ---- the shared part of the print actions ---------------------------------------------------

RP_IMPLEMENT_CLASS(TrvCustomPrintAction, TrvAction) {}

TrvCustomPrintAction::TrvCustomPrintAction(TComponent* owner) : TrvAction(owner) {}

void TrvCustomPrintAction::RefreshEnabled(TObject* target) {
  TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
  // Enabled only when the base conditions allow, the target resolves to an editor holding at least
  // one item, and a printer is installed.
  SetEnabled(editor != nullptr && editor->RVData().ItemCount() > 0 && Printer().HasPrinters());
}

void TrvCustomPrintAction::WithPrint(TCustomRVEdit* editor,
                                     const std::function<void(TRVPrint&)>& work) {
  // Lookup order: the panel's print object, then one owned by the editor's owner, then a temporary
  // one created here.
  TRVPrint* print = PanelPrint();
  std::unique_ptr<TRVPrint> temporary;
  if (print == nullptr && editor->Owner() != nullptr)
    print =
        static_cast<TRVPrint*>(FindOwnedComponentOfClass(editor->Owner(), TRVPrint::StaticClass()));
  if (print == nullptr) {
    // The temporary has no owner and is freed by the unique_ptr when this function returns.
    temporary = std::make_unique<TRVPrint>(nullptr);
    print = temporary.get();
  }
  // The header and footer are drawn after the handler that was installed before, which gets
  // its place back afterwards.
  const TRVPagePrepaintEvent previous = print->OnPagePrepaint;
  print->OnPagePrepaint = TRVPagePrepaintEvent(
      this, [previous, print](TObject* sender, int pageNo, TCanvas* canvas, bool preview,
                              const TRect& pageRect, const TRect& printArea) {
        if (previous.Assigned()) previous(sender, pageNo, canvas, preview, pageRect, printArea);
        DrawHeaderFooter(canvas, pageNo, print->PagesCount(), printArea);
      });
  // Declared after temporary, so it is destroyed first: the old handler is put back before any
  // temporary print object is freed.
  TScopeGuard restore([print, previous] { print->OnPagePrepaint = previous; });
  work(*print);
}

int TrvCustomPrintAction::PreparePages(TRVPrint& print, TCustomRVEdit* editor) {
  print.AssignSource(editor);
  // The page count is taken before soft page breaks are made, and a zero count only beeps here;
  // callers decide what zero means.
  const int pages = print.FormatPages();
  if (RVAControlPanelValues().ShowSoftPageBreaks) print.MakeSoftPageBreaks();
  if (pages == 0) MessageBeep(0);
  return pages;
}

int TrvCustomPrintAction::PrintEditor(TCustomRVEdit* editor, const AnsiString& title, int copies,
                                      bool collate, const std::string& pdfPath, AnsiString& error) {
  // Result: pages printed, 0 when there was nothing to print and no print was attempted, or -1 on
  // failure with error set from LastError.
  int result = 0;
  WithPrint(editor, [&](TRVPrint& print) {
    const std::string previous = print.OutputFileName;
    print.OutputFileName = pdfPath;
    int pages = 0;
    {
      // Scoped so the busy cursor ends once formatting is done, before printing starts.
      TBusyCursor busy;
      pages = PreparePages(print, editor);
    }
    if (pages > 0) {
      result = print.Print(title, copies, collate) ? pages : -1;
      if (result < 0) error = print.LastError;
    }
    // The print object's output file name is put back, so the path passed in only applies to this
    // call.
    print.OutputFileName = previous;
  });
  return result;
}

// ---- print, quick print ----------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TrvActionPrint, TrvCustomPrintAction) {}

TrvActionPrint::TrvActionPrint(TComponent* owner) : TrvCustomPrintAction(owner) {
  SetMessageID(30);
}

void TrvActionPrint::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  WithPrint(editor, [&](TRVPrint& print) {
    int pages = 0;
    {
      TBusyCursor busy;
      pages = PreparePages(print, editor);
    }
    // With no pages the print dialog is never shown.
    if (pages == 0) return;
    TPrintDialog dialog(nullptr);
    TPrintDialogOptions options = dialog.Options();
    options.Include(poPageNums);
    dialog.SetOptions(options);
    dialog.SetMinPage(1);
    // The dialog's page range runs from 1 to the formatted page count, with all pages selected at
    // first.
    dialog.SetMaxPage(pages);
    dialog.SetFromPage(1);
    dialog.SetToPage(pages);
    if (!dialog.Execute()) return;
    // After the dialog is accepted the pages are formatted a second time; if that yields zero
    // pages, nothing is printed.
    pages = PreparePages(print, editor);
    if (pages == 0) return;
    // A copy count below 1 is raised to 1.
    const int copies = std::max(1, dialog.Copies());
    bool ok = true;
    switch (dialog.PrintRange()) {
    case prAllPages:
      ok = print.Print(Title, copies, dialog.Collate());
      break;
    case prPageNums:
      ok = print.PrintPages(dialog.FromPage(), dialog.ToPage(), Title, copies, dialog.Collate());
      break;
    case prSelection:
      break;
    }
    if (!ok) RVAMessageBox(print.LastError, RVAMessage(222), MB_OK | MB_ICONERROR);
  });
}

RP_IMPLEMENT_CLASS(TrvActionQuickPrint, TrvCustomPrintAction) {}

TrvActionQuickPrint::TrvActionQuickPrint(TComponent* owner) : TrvCustomPrintAction(owner) {
  SetMessageID(32);
}

void TrvActionQuickPrint::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  AnsiString error;
  // One uncollated copy; only a failed print (negative result) shows a message, while an empty
  // document only beeps.
  if (PrintEditor(editor, Title, 1, false, {}, error) < 0)
    RVAMessageBox(error, RVAMessage(222), MB_OK | MB_ICONERROR);
}

// ---- page set-up -----------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TrvActionPageSetup, TrvCustomAction) {}

TrvActionPageSetup::TrvActionPageSetup(TComponent* owner) : TrvCustomAction(owner) {
  SetMessageID(34);
}

bool TrvActionPageSetup::Update() {
  // Unlike the print actions, set-up needs the panel's own print object, not one found through the
  // owner.
  SetEnabled(RVAControlPanelValues().ActionsEnabled && !Disabled() && PanelPrint() != nullptr &&
             Printer().HasPrinters());
  return true;
}

bool TrvActionPageSetup::RunDialog() {
  TfrmRVPageSetup form(nullptr, RVAControlPanelValues().DialogFontName);
  if (OnExProp.Assigned()) OnExProp(&form);
  form.SetUseInches(MarginsUnits == rvpmuInches);
  // Nothing is applied and no change events fire when set-up fails or the dialog is cancelled.
  if (!form.SetUp(PanelPrint()) || form.ShowModal() != mrOk) return false;
  form.Apply();
  if (OnChange.Assigned()) OnChange(this);
  if (OnExChange.Assigned()) OnExChange(&form);
  return true;
}

bool TrvActionPageSetup::Execute() {
  if (Disabled()) return false;
  // The dialog's result is ignored; only a disabled action returns false.
  RunDialog();
  return true;
}

// ---- preview ---------------------------------------------------------------------------------

RP_IMPLEMENT_CLASS(TrvActionPrintPreview, TrvCustomPrintAction) {}

TrvActionPrintPreview::TrvActionPrintPreview(TComponent* owner) : TrvCustomPrintAction(owner) {
  SetMessageID(28);
}

void TrvActionPrintPreview::SetActionPrint(TrvActionPrint* value) {
  SetPartner(this, actionPrint_, value);
}

void TrvActionPrintPreview::SetActionPageSetup(TrvActionPageSetup* value) {
  SetPartner(this, actionPageSetup_, value);
}

void TrvActionPrintPreview::Notification(TComponent* component, TOperation operation) {
  TrvCustomPrintAction::Notification(component, operation);
  // Only removals matter: the partner pointer is cleared so it never refers to a freed component.
  if (operation != opRemove) return;
  if (component == actionPrint_) actionPrint_ = nullptr;
  if (component == actionPageSetup_) actionPageSetup_ = nullptr;
}

void TrvActionPrintPreview::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  TrvActionPrint* printPartner = Partner(actionPrint_, Owner());
  bool printNow = false;
  WithPrint(editor, [&](TRVPrint& print) {
    TfrmRVPreview form(nullptr, RVAControlPanelValues().DialogFontName);
    if (Maximized) form.SetWindowState(wsMaximized);
    // The form's print button is enabled only when a print partner was found.
    form.SetPrintEnabled(printPartner != nullptr);
    // If no pages result, the form is never shown and printNow stays false.
    if (PreparePages(print, editor) == 0) return;
    form.SetPrint(&print);
    if (actionPageSetup_ != nullptr) {
      TrvActionPageSetup* setup = actionPageSetup_;
      // Captures the set-up action itself, so the form's set-up button runs the same dialog as
      // that action.
      form.SetPageSetup([setup] { return setup->RunDialog(); });
    }
    printNow = form.ShowModal() == mrOk;
  });
  // Runs after WithPrint has returned, so this preview's prepaint handler is already restored and
  // the print action installs its own.
  if (printNow && printPartner != nullptr) printPartner->PerformOnTarget(target);
}
