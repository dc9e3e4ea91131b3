#pragma once
// The grid-price setup dialog: the script setup dialog with what grid-price scripts need. Its
// engine knows the grid-price functions, so a test run can open the grid-price dialog; a button
// copies a chosen workbook into the request's workbook folder and names it in the script's
// "{xlsfile://...}" directive; the help list names the grid-price functions; and a rich-text pane
// below the editor shows the help document "Rasterpreise.rvf" from beside the plug-in.
//
// The setup export opens this form on the request list.
#include "plugin/UExpressionsSetup.h"

class TRVEdit;
class TRVStyle;

class TExpressionSetupXLS : public TExpressionSetup {
  RP_DECLARE_CLASS(TExpressionSetupXLS)
public:
  explicit TExpressionSetupXLS(TComponent* owner);
  ~TExpressionSetupXLS() override;

  // "XLS-Raster auswählen" on the bottom bar (made by FormCreate).
  TFlatButton* FRASTERFILE = nullptr;
  // The panel that holds the editor and, below it, the help pane.
  TPanel* PEditor = nullptr;
  // The help pane and its own style sheet (made by FormCreate).
  TRVEdit* HelpPane = nullptr;
  TRVStyle* HelpStyle = nullptr;

  void SetEditState(bool keepEditable) override;
  TExpressionBase* CreateScriptEngine() override;

  void FormCreate(TObject* sender);
  // Before a test or step run: the run's grid-price call reads the workbook directive from the
  // engine's work list, so it gets the text being edited.
  void StoreExpression(TObject* sender, bool& clicked);
  void ChooseGridFile(TObject* sender);

  // The folder of the plug-in library, with a trailing backslash.
  static AnsiString DllFolder();
};

// True when chosen is the file target: the same file on the disk when both exist (a linked
// folder or ".." leads to the same file by another path), else the same path text in ANSI upper
// case.
bool IsInGridFolder(const AnsiString& chosen, const AnsiString& target);
