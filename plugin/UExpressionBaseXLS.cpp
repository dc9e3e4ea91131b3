/*
 * Adds the grid-price functions to the price-script runner. Just before each compile,
 * RegisterExtraFunctions declares XLS and four result getters. XLS goes through CallXLS to
 * ExecuteXLS, which fills the grid-price dialog from the work list. When the user confirms, it
 * stores the values the getters return.
 */
#include "plugin/UExpressionBaseXLS.h"

#include "common/DCChoice.h"
#include "common/FileRoutines.h"
#include "common/TextRoutines.h"
#include "platform/rtl/ScopeGuard.h"
#include "plugin/UFXLS.h"
#include "script/fs_iinterpreter.h"

#include <memory>

RP_IMPLEMENT_CLASS(TExpressionBaseXLS, TExpressionBase) {}

TExpressionBaseXLS::TExpressionBaseXLS(TComponent* owner) : TExpressionBase(owner) {}

void TExpressionBaseXLS::RegisterExtraFunctions() {
  TfsScript& script = *fsScript();
  script.DeclareScriptMethod(XLSDeclaration, [this](TObject*, TClass, const AnsiString&,
                                                    Variant& args) { return CallXLS(args); });
  // Each getter captures a member pointer, so it returns the field as it stands when the script
  // calls it: the last accepted XLS call of this object, even one from an earlier run.
  const std::pair<const char*, AnsiString TExpressionBaseXLS::*> results[] = {
      {XLSResultWidthDeclaration, &TExpressionBaseXLS::ResultWidth},
      {XLSResultHeigthDeclaration, &TExpressionBaseXLS::ResultHeight},
      {XLSResultStockDeclaration, &TExpressionBaseXLS::ResultStock},
      {XLSResultPriceDeclaration, &TExpressionBaseXLS::ResultPrice}};
  for (const auto& [declaration, field] : results)
    script.DeclareScriptMethod(declaration,
                               [this, field = field](TObject*, TClass, const AnsiString&,
                                                     Variant&) { return Variant(this->*field); });
}

Variant TExpressionBaseXLS::CallXLS(Variant& args) {
  // The optional third argument is read only when the argument array reaches index 2 and that
  // element holds a value.
  const bool showSheet = VarArrayHighBound(args, 1) >= 2 && !ScriptArgument(args, 2).IsEmpty() &&
                         ScriptArgument(args, 2).AsBoolean();
  return Variant(ExecuteXLS(ScriptArgument(args, 0).AsString(), ScriptArgument(args, 1).AsString(),
                            showSheet));
}

bool TExpressionBaseXLS::ExecuteXLS(const AnsiString& b, const AnsiString& h, bool) {
  // Owned by this object and freed by the call, whatever way it ends.
  std::unique_ptr<TFXLS> dialog(new TFXLS(this));
  dialog_ = dialog.get();
  // Declared after the unique_ptr, so the guard clears Dialog() before the dialog is freed, on
  // every exit.
  TScopeGuard clear([this] { dialog_ = nullptr; });

  TStringList* work = WorkList();
  server_ = IsOneText(work->Values("Server"));
  connectPath_ = AddTrailingBackslash(work->Values("ConnectPath"));
  dialog->FServer = server_;
  dialog->FPrice = work->Values("PRICE");
  dialog->FStock = work->Values("STOCK");
  dialog->DB->SetText(b);
  dialog->DH->SetText(h);
  // The directive comes from the work list's EXPRESSION, so with a linked template it is read from
  // the template's text.
  dialog->FWorkbookPath = RasterFilesFolder(work) + XlsFileDirective(work->Values("EXPRESSION"));
  if (dialog->ShowModal() != mrOk) return false;
  AnsiString width = dialog->DB->Text();
  AnsiString height = dialog->DH->Text();
  // The dimensions are read back from the dialog's edits, because the user may have changed them
  // there.
  SplitDimensions(width, height);
  ResultWidth = width;
  ResultHeight = height;
  ResultStock = dialog->FStock;
  ResultPrice = dialog->FPrice;
  return true;
}

AnsiString TExpressionBaseXLS::RasterFilesFolder(TStrings* list) {
  return AddTrailingBackslash(list->Values("ConnectPath")) + "RASTERFILES\\";
}

AnsiString TExpressionBaseXLS::XlsFileDirective(const AnsiString& text) {
  static const AnsiString kDirective = "{xlsfile://";
  const std::size_t at = text.find(kDirective);
  if (at == AnsiString::npos) return AnsiString();
  const std::size_t start = at + kDirective.size();
  const std::size_t close = text.find('}', start);
  return text.substr(start, close == AnsiString::npos ? AnsiString::npos : close - start);
}
