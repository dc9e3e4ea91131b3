/*
 * Builds the script dialog entirely in code: a top bar with run, step, undo/redo and template
 * buttons, the script editor in the middle, a right panel with an HTML output pane above a help
 * list, and a bottom bar with search and the accept/cancel buttons. FormCreate makes the engine
 * and routes its output to ShowScriptOutput, which fills the input table and redraws the pane.
 * FormShow loads the request's "EXPRESSION" value into the editor, and accepting writes it back,
 * with line breaks coded as kBr both ways. A step run stops at each line in StepLineHandler and
 * waits in a message loop until a click clears FStepWait. FBusy, shared by runs and file dialogs,
 * refuses a second run and keeps FormDeactivate from pulling the form in front of those windows.
 */
#include "plugin/UExpressionsSetup.h"

#include "common/FileRoutines.h"
#include "common/HTMListBox.h"
#include "common/SB_htmlabel.h"
#include "common/SplitterX.h"
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "common/MonitorPlacement.h"
#include "common/RememberedFileDialogs.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"
#include "platform/ui/PlaceControl.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UExpressionBase.h"
#include "plugin/UScriptTables.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iproposals.h"
#include "script/fs_itools.h"

namespace {
// An editor text holding this mark is in link mode (see SetEditState): read-only, not runnable,
// output panel hidden.
const AnsiString kLinkMark = "{file://";
// Offered in the help list, and carried into a link text when the linked file contains it.
const AnsiString kStepPriceDirective = "{$DEFINE SETUPSTEPPRICEINDLL}";
const AnsiString kTemplateFilter = "Text|*.TXT";
const AnsiString kTemplateMask = "*.TXT";

// Written into an empty editor, each line converted from UTF-8 and ended with CR LF; twelve lines,
// all inside brace comments.
const char* const kDefaultHeader[] = {
    "{ Ostrel Script-Generator",
    " Syntax: Object-Pascal}",
    "{Hinweis:",
    "Standardmäßig werden Scripte in der Datenbank",
    "beim jeweiligen Artikel hinterlegt.",
    "Bei vielen gleichen Scripten kann der Script",
    "auch aus einer Datei geladen werden.",
    "So können Änderungen schnell erfolgen.",
    "So geht das:",
    "1. Speichern Sie den Script als Datei.",
    "2. Öffnen Sie den Script als Verknüpfung.",
    "{Es genügt jetzt bei allen anderen Artikeln diese Verknüpfung einzufügen}",
};

// HTML shown in the output pane until the first run or edit-state change clears it.
const char* const kInitialOutput =
    "<FONT color=\"#FF0000\"><B>Ausgabe-Fenster</B></FONT><br><br>Mit diesem Scriptgenerator "
    "können Sie eine komplette Auftragszeile ändern.";

// Every occurrence of what in text removed, without regard to letter case.
AnsiString RemoveAll(AnsiString text, const AnsiString& what) {
  // Positions found in the upper-cased copy are used in the original text. Example: text "Ab</a>",
  // what "</A>" finds "</A>" at 2 in "AB</A>", erases four characters and leaves "Ab".
  const AnsiString upperWhat = AnsiUpperCase(what);
  for (;;) {
    // A fresh upper-cased copy is searched after each erase, so every occurrence goes, also one
    // formed by joining the remains.
    const std::size_t at = AnsiUpperCase(text).find(upperWhat);
    if (at == AnsiString::npos) return text;
    text.erase(at, what.size());
  }
}

bool EndsWithTxt(const AnsiString& name) {
  // The length check keeps substr from starting before the first character; "Preis.txt" is true,
  // "txt" is false.
  return name.size() >= 4 && AnsiUpperCase(name.substr(name.size() - 4)) == ".TXT";
}

// The picture buttons' glyphs: simple shapes on a background whose bottom-left pixel is the
// transparent colour.
enum class Glyph { Undo, Redo, Open, Save, Up, Down };

void DrawGlyph(TBitmap& bitmap, Glyph kind) {
  // Every shape below keeps to x 1 or more and y 14 or less, so the bottom-left pixel always keeps
  // the background colour.
  bitmap.SetSize(16, 16);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clOlive);
  canvas->FillRect(Rect(0, 0, 16, 16));
  // Pen and brush for the arrow glyphs; the Open and Save cases set their own colours.
  canvas->Pen()->SetColor(static_cast<TColor>(0x804000));
  canvas->Brush()->SetColor(static_cast<TColor>(0x804000));
  switch (kind) {
  case Glyph::Undo:
  case Glyph::Redo: {
    const bool undo = kind == Glyph::Undo;
    // Undo and redo are mirror images: the head starts at x 2 and widens to the right for undo, at
    // x 13 and widens to the left for redo. Example for undo, i = 3: a vertical stroke at x 5 from
    // y 3 toward y 10.
    const int tip = undo ? 2 : 13;
    const int side = undo ? 1 : -1;
    // The arrow's head and its bent tail.
    for (int i = 0; i < 4; ++i) {
      canvas->MoveTo(tip + side * i, 6 - i);
      canvas->LineTo(tip + side * i, 7 + i);
    }
    canvas->MoveTo(tip + side * 4, 6);
    canvas->LineTo(undo ? 11 : 4, 6);
    canvas->LineTo(undo ? 13 : 2, 8);
    canvas->LineTo(undo ? 13 : 2, 11);
    canvas->LineTo(undo ? 11 : 4, 13);
    break;
  }
  case Glyph::Open:
    canvas->Brush()->SetColor(static_cast<TColor>(0x00C0FF));
    canvas->Pen()->SetColor(static_cast<TColor>(0x004080));
    canvas->Rectangle(1, 4, 15, 14);
    canvas->Rectangle(1, 2, 7, 5);
    break;
  case Glyph::Save:
    canvas->Brush()->SetColor(static_cast<TColor>(0x804000));
    canvas->Pen()->SetColor(static_cast<TColor>(0x402000));
    canvas->Rectangle(1, 1, 15, 15);
    canvas->Brush()->SetColor(clWhite);
    canvas->Rectangle(4, 1, 12, 7);
    canvas->Brush()->SetColor(clSilver);
    canvas->Rectangle(4, 10, 12, 15);
    break;
  case Glyph::Up:
  case Glyph::Down: {
    const bool up = kind == Glyph::Up;
    // Six horizontal strokes widening by two pixels each. For Up the narrow stroke (x 7 to 9) is
    // at y 4 and the widest (x 2 to 14) at y 9; Down runs the other way, from y 11 up to y 6.
    for (int i = 0; i < 6; ++i) {
      const int y = up ? 4 + i : 11 - i;
      canvas->MoveTo(7 - i, y);
      canvas->LineTo(9 + i, y);
    }
    break;
  }
  }
}

TFlatButton* PictureButton(TWinControl* parent, TComponent* owner, const char* name, int left,
                           Glyph glyph) {
  // A 25 by 25 button, four pixels below the top of its bar, with a freshly drawn 16 by 16 glyph.
  auto* button = Place<TFlatButton>(parent, owner, name, left, 4, 25, 25);
  TBitmap picture;
  DrawGlyph(picture, glyph);
  button->SetGlyph(&picture);
  return button;
}

TFlatButton* TextButton(TWinControl* parent, TComponent* owner, const char* name, int left, int top,
                        int width, const char* caption) {
  auto* button = Place<TFlatButton>(parent, owner, name, left, top, width, 25);
  // The captions hold umlauts, so they are given as UTF-8 and converted to the ANSI code page.
  button->SetCaption(Utf8ToAnsi(caption));
  return button;
}

// The whole file, its lines joined again, so that a directive can be searched anywhere in it.
AnsiString FileText(const AnsiString& fileName) {
  TStringList lines;
  lines.LoadFromFile(fileName);
  return lines.Text();
}
} // namespace

// A function-level static shared by the anchor-click and double-click handlers: a click stores the
// text, a double click inserts it. It is empty until the first click and outlives any one dialog.
AnsiString& HelpItemText() {
  static AnsiString text;
  return text;
}

RP_IMPLEMENT_CLASS(TExpressionSetup, TForm) {}

// With runCreate false, FormCreate does not run here; the derived form calls DoCreate itself after
// adding its own parts.
TExpressionSetup::TExpressionSetup(TComponent* owner, bool runCreate) : TForm(owner) {
  SetName("ExpressionSetup");
  SetCaption("Ausdruck");
  SetBorderIcons(TBorderIcons{biSystemMenu, biMaximize});
  SetPosition(poScreenCenter);
  SetClientWidth(686);
  SetClientHeight(535);
  // The least size is the outer one of the designed client area: the form never shrinks below it.
  Constraints()->SetMinWidth(694);
  Constraints()->SetMinHeight(562);

  // The top and bottom bars and the right panel with its splitter are placed before the editor,
  // which, aligned to the client area, takes the space that remains.
  PTop = Place<TPanel>(this, this, "PTop", 0, 0, 686, 33);
  PTop->SetAlign(alTop);
  PTop->SetBevelOuter(bvNone);
  PTop->SetCaption("");
  RunBtn = TextButton(PTop, this, "RunBtn", 8, 4, 75, "&Test");
  RunStep = TextButton(PTop, this, "RunStep", 88, 4, 75, "&Schritt");
  FUndo = PictureButton(PTop, this, "FUndo", 176, Glyph::Undo);
  FRedo = PictureButton(PTop, this, "FRedo", 204, Glyph::Redo);
  LFile = Place<TLabel>(PTop, this, "LFile", 248, 10, 140, 15);
  LFile->SetCaption("Aus Datei laden/speichern:");
  Fload = PictureButton(PTop, this, "Fload", 392, Glyph::Open);
  FloadLink = TextButton(PTop, this, "FloadLink", 420, 4, 110, "Als Verknüpfung");
  FSave = PictureButton(PTop, this, "FSave", 534, Glyph::Save);

  PBottom = Place<TPanel>(this, this, "PBottom", 0, 495, 686, 40);
  PBottom->SetAlign(alBottom);
  PBottom->SetBevelOuter(bvNone);
  PBottom->SetCaption("");
  FSearchBack = Place<TFlatButton>(PBottom, this, "FSearchBack", 8, 8, 25, 25);
  FSearchNext = Place<TFlatButton>(PBottom, this, "FSearchNext", 36, 8, 25, 25);
  {
    TBitmap up, down;
    DrawGlyph(up, Glyph::Up);
    DrawGlyph(down, Glyph::Down);
    FSearchBack->SetGlyph(&up);
    FSearchNext->SetGlyph(&down);
  }
  gsSearchText = Place<TEdit>(PBottom, this, "gsSearchText", 66, 10, 200, 21);
  // Anchored to the top right, the two buttons keep their distance from the right edge when the
  // form grows.
  FlatButton2 = TextButton(PBottom, this, "FlatButton2", 470, 8, 100, "Abbrechen");
  FlatButton1 = TextButton(PBottom, this, "FlatButton1", 578, 8, 100, "Übernehmen");
  for (TFlatButton* button : {FlatButton1, FlatButton2})
    button->SetAnchors(TAnchors{akTop, akRight});

  PR = Place<TPanel>(this, this, "PR", 424, 33, 262, 462);
  PR->SetAlign(alRight);
  PR->SetBevelOuter(bvNone);
  PR->SetCaption("");
  // Left 418 is the right panel's left 424 minus the splitter's width of 6.
  SplitterX1 = Place<TSplitterX>(this, this, "SplitterX1", 418, 33, 6, 462);
  SplitterX1->SetAlign(alRight);
  SplitterX1->SetWidth(6);
  // Inside the right panel: the help list takes the bottom 180 pixels, the splitter the 6 above
  // it, and the output scroll box the remaining 276 (276 + 6 + 180 = 462).
  HTMListBox1 = Place<THTMListBox>(PR, this, "HTMListBox1", 0, 282, 262, 180);
  HTMListBox1->SetAlign(alBottom);
  SplitterX2 = Place<TSplitterX>(PR, this, "SplitterX2", 0, 276, 262, 6);
  // A splitter starts aligned to the left: it takes its side first, then its thickness.
  SplitterX2->SetAlign(alBottom);
  SplitterX2->SetBounds(0, 276, 262, 6);
  ResultBox = Place<TScrollBox>(PR, this, "ResultBox", 0, 0, 262, 276);
  ResultBox->SetAlign(alClient);
  ResultBox->SetColor(clWindow);
  HLRESULT = Place<TSBHTM>(ResultBox, this, "HLRESULT", 0, 0, 240, 40);
  HLRESULT->SetAlign(alTop);
  // Growing with its text, the label makes the scroll box scroll when the output runs long.
  HLRESULT->SetAutoSizing(true);
  HLRESULT->SetColor(clWindow);
  HLRESULT->HTMLText()->SetTextStr(Utf8ToAnsi(kInitialOutput));

  Memo = Place<TScriptMemo>(this, this, "Memo", 0, 33, 418, 462);
  Memo->SetAlign(alClient);
  Memo->OnProposals = TScriptProposalsEvent(this, &TExpressionSetup::MemoProposals);
  SetActiveControl(Memo);

  // Both run buttons share one handler; the sender decides between a full test and a step run. The
  // undo/redo, load/link and search pairs work the same way.
  RunBtn->OnClick = TNotifyEvent(this, &TExpressionSetup::RunBtnClick);
  RunStep->OnClick = TNotifyEvent(this, &TExpressionSetup::RunBtnClick);
  FUndo->OnClick = TNotifyEvent(this, &TExpressionSetup::FUndoClick);
  FRedo->OnClick = TNotifyEvent(this, &TExpressionSetup::FUndoClick);
  Fload->OnClick = TNotifyEvent(this, &TExpressionSetup::FloadClick);
  FloadLink->OnClick = TNotifyEvent(this, &TExpressionSetup::FloadClick);
  FSave->OnClick = TNotifyEvent(this, &TExpressionSetup::FSaveClick);
  FlatButton1->OnClick = TNotifyEvent(this, &TExpressionSetup::FlatButton1Click);
  FlatButton2->OnClick = TNotifyEvent(this, &TExpressionSetup::FlatButton2Click);
  // Before any of these acts, a waiting step is released and the line handler removed, so the run
  // goes on without further stops.
  for (TFlatButton* button : {FSave, Fload, FloadLink, FlatButton1, FlatButton2})
    button->OnBeforeClick = TBeforeClick(this, &TExpressionSetup::FloadDemosBeforeClick);
  FSearchBack->OnClick = TNotifyEvent(this, &TExpressionSetup::SearchClick);
  FSearchNext->OnClick = TNotifyEvent(this, &TExpressionSetup::SearchClick);
  gsSearchText->OnChange = TNotifyEvent(this, &TExpressionSetup::gsSearchTextChange);
  HTMListBox1->OnAnchorClick =
      THTMLAnchorClickEvent(this, &TExpressionSetup::HTMListBox1AnchorClick);
  HTMListBox1->OnDblClick = TNotifyEvent(this, &TExpressionSetup::HTMListBox1DblClick);

  // Set after every control exists; FormCreate needs HTMListBox1 for the help list.
  OnCreate = TNotifyEvent(this, &TExpressionSetup::FormCreate);
  OnShow = TNotifyEvent(this, &TExpressionSetup::FormShow);
  OnDeactivate = TNotifyEvent(this, &TExpressionSetup::FormDeactivate);
  OnCloseQuery = TCloseQueryEvent(this, &TExpressionSetup::FormCloseQuery);
  // The wheel goes to the focused control (mostly the editor); over the help list or the
  // output pane it scrolls what the mouse points at.
  wheelFilter_ = Application()->AddMessageFilter([this](TMsg& msg) {
    if (msg.message != WM_MOUSEWHEEL) return;
    for (TWinControl* pane :
         {static_cast<TWinControl*>(HTMListBox1), static_cast<TWinControl*>(ResultBox)}) {
      // A hidden pane (the right panel in link mode) or the pane the message already goes to is
      // left alone.
      if (!pane->Showing() || msg.hwnd == pane->Handle()) continue;
      const TPoint at = pane->ScreenToClient(msg.pt);
      // A client-area hit test: for a pane 262 wide, x 261 is inside and x 262 is not.
      if (at.X < 0 || at.Y < 0 || at.X >= pane->Width() || at.Y >= pane->Height()) continue;
      pane->Perform(WM_MOUSEWHEEL, msg.wParam, msg.lParam);
      // Turning the message into WM_NULL keeps the focused control from scrolling as well.
      msg.message = WM_NULL;
      return;
    }
  });
  // Runs FormCreate and so creates the engine; until then RequestList and every run need a
  // non-null FExpression.
  if (runCreate) DoCreate();
}

TExpressionSetup::~TExpressionSetup() {
  // At program end the application may already be gone; the filter is removed only while it
  // exists.
  if (TApplication* application = ExistingApplication())
    application->RemoveMessageFilter(wheelFilter_);
  // The engine's events point into this form: it goes first.
  delete FExpression;
  FExpression = nullptr;
}

TStrings* TExpressionSetup::RequestList() const {
  // Valid only after FormCreate: FExpression is null before it and after the destructor.
  return FExpression->RequestList;
}

void TExpressionSetup::SetRequestList(TStrings* list) {
  FExpression->RequestList = list;
}

TExpressionBase* TExpressionSetup::CreateScriptEngine() {
  // The engine has no owner; the form deletes it in its destructor. A derived form overrides this
  // to supply its own engine.
  return new TExpressionBase(nullptr);
}

void TExpressionSetup::FormCreate(TObject*) {
  DefaultFormSetup(this, true);
  PlaceFormOnMonitor(this, false);
  // The engine must exist before any handler that uses FExpression can fire; its output is routed
  // to this form.
  FExpression = CreateScriptEngine();
  FExpression->OnScriptOutput = TScriptOutputEvent(
      this, [this](const AnsiString& value, int index) { ShowScriptOutput(value, index); });
  FillHelpList();
}

void TExpressionSetup::FillHelpList() {
  TStrings* items = HTMListBox1->Items();
  items->Clear();
  // Wraps a name in the help link tags; HTMListBox1AnchorClick strips them again.
  const auto link = [](const AnsiString& text) { return kHelpLink + text + kHelpLinkEnd; };
  items->Add(
      Utf8ToAnsi("<I><FONT color=\"#808080\">Doppelklick fügt Wert in Editor ein.</I></FONT>"));
  items->Add(Utf8ToAnsi("<B>Folgende Variablen stehen global zur Verfügung:</B>"));
  // Rows with an empty variable name are skipped here and in every other loop over the input
  // table.
  for (const TSetupA& row : ScriptInputTable())
    if (!row.VarName.empty()) items->Add(link(row.VarName));
  for (const TSetupA& row : ScriptExtraInputTable())
    if (!row.VarName.empty()) items->Add(link(row.VarName) + " " + row.HelpText);
  items->Add("<B>Die Ausgabe steuern folgende Methoden:</B>");
  // One OutPut call per input row, naming the row's constant as the target column.
  for (const TSetupA& row : ScriptInputTable())
    if (!row.VarName.empty())
      items->Add(link("OutPut('Value or Variable' , " + row.ConstName + ");"));
  items->Add(Utf8ToAnsi(
      "<B>Diese Funktionen steuern den Schutz der Ausgabe gegen Veränderungen:<br></B>Diese "
      "Werte müssen in der Augabe-Spalte a_partuser hinterlegt werden!<br>Beispiel: OutPut( "
      "GetCellProtect(X) +GetCellProtect(X) +.., a_partuser);"));
  // Every cell-protect row is listed, without a check for an empty name.
  for (const TSetupA& row : CellProtectTable())
    items->Add(link("GetCellProtect(" + row.ConstName + ")"));
  items->Add(Utf8ToAnsi("<B>Wenn Sie Staffelpreise hier verwalten, fügen Sie diese Direktive "
                        "ein:</B>"));
  items->Add(link(kStepPriceDirective));
}

void TExpressionSetup::FormShow(TObject*) {
  // The stored script has its line breaks coded as kBr; they are turned back into real breaks for
  // the editor.
  SetMemoText(BrToLineBreaks(RequestList()->Values("EXPRESSION"), kBr));
  // Decides link mode from the loaded text before the header is added; an empty request shows the
  // header and stays editable.
  SetEditState(false);
  InsertDefaultScriptHeader();
  // Rows 0 to 5, so the input table must hold at least six rows. An empty input takes the row's
  // test default, so that a test run has values to work on.
  for (std::size_t row = 0; row <= 5; ++row) {
    TSetupA& input = ScriptInputTable()[row];
    if (input.InputValue.empty()) input.InputValue = input.TestDefault;
  }
}

void TExpressionSetup::FormDeactivate(TObject*) {
  // While a run or a file dialog is in progress, the form does not push itself in front of the
  // windows that belong to it.
  if (!FBusy) BringToFront();
}

void TExpressionSetup::FormCloseQuery(TObject* sender, bool&) {
  // Closing the window while a step waits lets the run end first, as the two bottom buttons do.
  bool clicked = true;
  // canClose is left as it is; the call only ends a waiting step, so the run can finish before the
  // form closes.
  FloadDemosBeforeClick(sender, clicked);
}

// ---- the editor ----------------------------------------------------------------------------------
AnsiString TExpressionSetup::MemoText() const {
  return Memo->Lines()->Text();
}

void TExpressionSetup::SetMemoText(const AnsiString& text) {
  Memo->Lines()->SetTextStr(text);
}

AnsiString TExpressionSetup::OutputText() const {
  // The label glues its lines together.
  AnsiString text;
  TStrings* lines = HLRESULT->HTMLText();
  for (int index = 0; index < lines->Count(); ++index)
    text += lines->Strings(index);
  return text;
}

void TExpressionSetup::InsertDefaultScriptHeader() {
  // Trim makes an editor holding only blanks count as empty; any other text is kept untouched.
  if (!Trim(MemoText()).empty()) return;
  AnsiString header;
  for (const char* line : kDefaultHeader)
    header += Utf8ToAnsi(line) + "\r\n";
  SetMemoText(header);
}

void TExpressionSetup::SetEditState(bool keepEditable) {
  // Every change of state clears the output of the run before.
  HLRESULT->HTMLText()->Clear();
  // Link mode needs both: keepEditable false and the link mark somewhere in the text. A directly
  // loaded template passes true, so it stays editable even if it holds a link.
  const bool linkMode = !keepEditable && MemoText().find(kLinkMark) != AnsiString::npos;
  // The load buttons and accept stay enabled in link mode, so the link can be replaced or taken
  // over.
  for (TFlatButton* button : {RunBtn, RunStep, FUndo, FRedo, FSave})
    button->SetEnabled(!linkMode);
  PR->SetVisible(!linkMode);
  SplitterX1->SetVisible(!linkMode);
  if (!linkMode) {
    // The splitter belongs to the left of the panel again.
    SplitterX1->SetLeft(PR->Left() - SplitterX1->Width());
  }
  Memo->SetReadOnly(linkMode);
}

void TExpressionSetup::SearchMemo(bool backwards) {
  // An emptied search field has nothing to look for (and nothing to beep about).
  if (gsSearchText->Text().empty()) return;
  // On a miss the selection collapses to its end: start 10, length 5 becomes the caret at 15, so
  // the next search starts after it.
  if (Memo->SearchText(gsSearchText->Text(), backwards)) return;
  MessageBeep(MB_ICONASTERISK);
  Memo->SetSelStart(Memo->SelStart() + Memo->SelLength());
  Memo->SetSelLength(0);
}

void TExpressionSetup::SearchClick(TObject* sender) {
  SearchMemo(sender == FSearchBack);
}

void TExpressionSetup::gsSearchTextChange(TObject*) {
  // Each change of the search text searches again from the start of the editor, so the match
  // follows the typing.
  Memo->SetSelStart(0);
  Memo->SetSelLength(0);
  SearchMemo(false);
}

void TExpressionSetup::FUndoClick(TObject* sender) {
  if (sender == FRedo)
    Memo->Redo();
  else
    Memo->Undo();
}

void TExpressionSetup::MemoProposals(TObject*, const AnsiString& expression, TStrings* proposals) {
  // The global unit is set as parent once, on first use, so its names are part of the proposals.
  TfsScript* script = FExpression->fsScript();
  if (static_cast<TfsScript*>(script->ParentScript) == nullptr)
    script->ParentScript = GlobalScriptUnit();
  ScriptProposals(script, expression, proposals);
  // For a typed prefix only the engine's proposals are given; the table names below are added only
  // for an empty expression.
  if (!expression.empty()) return;
  // The runs declare the order-line names into the engine; before the first run only the global
  // unit's names are known, so the names of the tables are offered as well.
  for (const TSetupA& row : ScriptInputTable())
    if (!row.VarName.empty()) {
      proposals->Add(row.VarName);
      proposals->Add(row.ConstName);
    }
  for (const TSetupA& row : ScriptExtraInputTable())
    proposals->Add(row.VarName);
  for (const TSetupA& row : CellProtectTable())
    proposals->Add(row.ConstName);
}

void TExpressionSetup::HTMListBox1AnchorClick(TObject*, int index, const AnsiString&) {
  // An index outside the list leaves the stored help text as it was.
  if (index < 0 || index >= HTMListBox1->Items()->Count()) return;
  // Stripping kHelpLink removes both "<A href="1">" tags, then "</A>" the closing one. Example:
  // "<A href="1">Foo<A href="1"></A>" becomes "Foo</A>" and then "Foo".
  HelpItemText() = RemoveAll(RemoveAll(HTMListBox1->Items()->Strings(index), kHelpLink), "</A>");
}

void TExpressionSetup::HTMListBox1DblClick(TObject*) {
  // Replaces the selection, or inserts at the caret; before any anchor click the text is empty.
  Memo->SetSelText(HelpItemText());
  Memo->SetFocus();
}

// ---- output and runs -----------------------------------------------------------------------------
void TExpressionSetup::ShowScriptOutput(const AnsiString& value, int index) {
  // index names a row of the input table; values for any other index are dropped.
  if (index < 0 || index >= ScriptInputRows) return;
  AnsiString coded = value;
  // Each CR LF becomes kBr so that the pane shows the lines. Example: "a\r\nb" becomes "a" + kBr +
  // "b".
  for (std::size_t at = coded.find("\r\n"); at != AnsiString::npos; at = coded.find("\r\n", at))
    coded.replace(at, 2, kBr);
  ScriptInputTable()[static_cast<std::size_t>(index)].OutputValue = coded;
  AnsiString html = "<b>Ausgabe:<br></b>";
  // The pane is rebuilt from the whole table on each call, so it shows the last value per row, in
  // table order.
  for (const TSetupA& row : ScriptInputTable())
    if (!row.VarName.empty()) html += "<BR><b>" + row.VarName + ":</b> " + row.OutputValue;
  HLRESULT->HTMLText()->SetTextStr(html);
}

void TExpressionSetup::RunBtnClick(TObject* sender) {
  for (TSetupA& row : ScriptInputTable())
    row.OutputValue.clear();
  HLRESULT->HTMLText()->Clear();
  // Lets the emptied pane repaint before the run starts.
  Application()->ProcessMessages();

  TfsScript& script = *FExpression->fsScript();
  // Any sender other than RunStep (the Test button, a derived caller) means a full run.
  const bool test = sender != RunStep;
  // A click while a step waits arrives through WaitForStep's message loop; clearing FStepWait ends
  // that wait and the outer run goes on.
  if (FBusy) {
    // A single step waits: "&Test" lets the run go on to its end without stopping.
    if (test) script.OnRunLine = TfsRunLineEvent();
    FStepWait = false;
    return;
  }
  if (test)
    script.OnRunLine = TfsRunLineEvent();
  else
    script.OnRunLine = TfsRunLineEvent(this, &TExpressionSetup::StepLineHandler);
  FBusy = true;
  // While a run waits for the user, the host may call the plug-in again: such a call is
  // refused, since the field tables belong to this run.
  const TPluginCallScope exclusive;
  TExpressionBaseResult result;
  // While the run works, the dialog repaints and shows that it is busy; what the user clicks or
  // types meanwhile is dropped (it would run after the run, on a dialog that has moved on), and
  // Escape stops the run with an error in the output.
  const TCursor savedCursor = Screen()->Cursor();
  Screen()->SetCursor(crHourGlass);
  script.RunPoll = [] {
    if (Application()->ProcessMessagesWhileBusy())
      throw EfsRunStopped(Utf8ToAnsi("Ausführung mit Escape abgebrochen"));
  };
  // Runs on every exit, including an exception from the run or from Escape. It appends the run's
  // error text to the output; after a run without error only the breaks are added.
  TScopeGuard runEnd([this, &result, savedCursor] {
    FExpression->fsScript()->RunPoll = nullptr;
    Screen()->SetCursor(savedCursor);
    FBusy = false;
    Memo->SetRunningLine(0);
    FStepWait = false;
    HLRESULT->HTMLText()->SetTextStr(OutputText() + "<BR><BR><B>" + result.ErrorText);
  });
  // Takes back the colour that a waiting step gives the button.
  RunStep->SetColor(clBtnFace);
  // The inputs are read before each run, so a run sees the current request values.
  FExpression->ReadScriptInputs();
  FExpression->RunScriptText(MemoText(), result);
  if (!result.Success) {
    Memo->SetFocus();
    // The compile error position is turned into row and column; SelectCharAt takes the row first.
    const TPoint at = PosTextToPoint(script.CompileErrorPos);
    Memo->SelectCharAt(at.Y, at.X);
    MessageBeep(MB_ICONEXCLAMATION);
  }
}

void TExpressionSetup::StepLineHandler(TfsScript*, const AnsiString&, const AnsiString& position) {
  // Enables the form's window so its buttons answer during the wait.
  if (HandleAllocated()) EnableWindow(Handle(), true);
  if (Memo->CanFocus()) Memo->SetFocus();
  const TPoint at = PosTextToPoint(position);
  Memo->SelectCharAt(at.Y, at.X);
  // Marks the line about to run; the end of the run resets the mark to 0.
  Memo->SetRunningLine(at.Y);
  FStepWait = true;
  RunStep->SetColor(static_cast<TColor>(0x00FFFF));
  // Returns after the next click; the script then runs on to its next line, which calls this
  // handler again.
  WaitForStep();
}

void TExpressionSetup::WaitForStep() {
  // A real wait for the next input, not a loop that keeps processing: the form answers its
  // buttons and the processor stays idle. Closing the form or ending the program ends the wait
  // and lets the run finish without further stops.
  const TCursor busy = Screen()->Cursor();
  // The normal cursor shows during the wait; the guard restores the busy cursor before the script
  // goes on.
  Screen()->SetCursor(crDefault);
  TScopeGuard waitCursor([busy] { Screen()->SetCursor(busy); });
  while (FStepWait) {
    // Accepting sets a modal result, and the program may be ending: either releases the wait and
    // removes the line handler, so no later line stops again.
    if (ModalResult() != mrNone || Application()->Terminated()) {
      FStepWait = false;
      FExpression->fsScript()->OnRunLine = TfsRunLineEvent();
      break;
    }
    // Blocks until a message arrives, then dispatches it; a click on a step or run button clears
    // FStepWait.
    Application()->HandleMessage();
  }
}

void TExpressionSetup::FloadDemosBeforeClick(TObject*, bool&) {
  // Releases a waiting step and clears the line handler, so the current run ends without further
  // stops.
  FStepWait = false;
  FExpression->fsScript()->OnRunLine = TfsRunLineEvent();
}

// ---- templates -----------------------------------------------------------------------------------
AnsiString TExpressionSetup::DemoFolder() {
  // The library's folder plus "DEMOS\"; the folder is made when missing.
  const AnsiString folder = LibraryFolder() + "DEMOS\\";
  if (!DirectoryExists(folder)) ForceDirectories(folder);
  return folder;
}

void TExpressionSetup::FloadClick(TObject* sender) {
  // FBusy for the dialog's time: the form does not push itself before it.
  const auto busy = SetForScope(FBusy, true);

  const AnsiString folder = FExpression->TemplateFolder();
  // An empty template folder name skips the seeding, and the dialog opens without an initial
  // folder.
  if (!folder.empty()) {
    TSearchRec found;
    // The search handle is closed only when the search found a file.
    const bool hasTemplates = FindFirst(folder + kTemplateMask, faArchive, found) == 0;
    if (hasTemplates) FindClose(found);
    // Only a template folder without any .TXT file is seeded: each demonstration .TXT is copied
    // into it under the same name.
    if (!hasTemplates) {
      const AnsiString demos = DemoFolder();
      TSearchRec demo;
      if (FindFirst(demos + kTemplateMask, faArchive, demo) == 0) {
        do {
          CopyFileBusy(demos + demo.Name, folder + demo.Name);
        } while (FindNext(demo) == 0);
        FindClose(demo);
      }
    }
  }

  TExOpenDialog dialog(this);
  dialog.SetInitialDir(folder);
  dialog.SetFilter(kTemplateFilter);
  dialog.SetFileName(kTemplateMask);
  // A cancelled dialog changes nothing.
  if (!dialog.Execute()) return;
  const AnsiString chosen = dialog.FileName();

  // A link text holds two note lines and the directive with the file's name alone, without its
  // folder.
  if (sender == FloadLink) {
    AnsiString text = Utf8ToAnsi("{Es wird die im Link angegebene Datei ausgeführt.}") + "\r\n" +
                      Utf8ToAnsi("{Um diese Datei zu ändern, muss diese direkt geladen werden.}") +
                      "\r\n" + kLinkMark + ExtractFileName(chosen) + "}";
    // The linked file is read whole so that its step-price directive is carried into the link
    // text.
    if (FileText(chosen).find(kStepPriceDirective) != AnsiString::npos)
      text += "\r\n" + kStepPriceDirective;
    SetMemoText(text);
    // The new text contains the link mark, so the editor becomes read-only and the run buttons are
    // disabled.
    SetEditState(false);
    return;
  }
  TStrings* request = RequestList();
  // Loading replaces the whole request list; the provider of the current request is put back
  // afterwards. Example: the request names provider X and the template names Y, so X remains.
  const AnsiString provider = request->Values("Provider");
  request->LoadFromFile(chosen);
  request->SetValues("Provider", provider);
  SetMemoText(BrToLineBreaks(request->Values("EXPRESSION"), kBr));
  InsertDefaultScriptHeader();
  // true: a template loaded directly stays editable even if it holds a link mark.
  SetEditState(true);
}

void TExpressionSetup::FSaveClick(TObject*) {
  // FBusy for the dialog's time: the form does not push itself before it.
  const auto busy = SetForScope(FBusy, true);
  const AnsiString folder = FExpression->TemplateFolder();
  if (folder.empty()) {
    // Without a data folder a template would land in the working folder of the moment, where
    // no price call looks for it.
    MessageBox(Handle(),
               Utf8ToAnsi("Die Vorlage kann nicht gespeichert werden: die Anfrage nennt kein "
                          "Datenverzeichnis (ConnectPath)."),
               Caption(), MB_OK | MB_ICONWARNING);
    return;
  }
  TExSaveDialog dialog(this);
  dialog.SetInitialDir(folder);
  dialog.SetFilter(kTemplateFilter);
  dialog.SetFileName(kTemplateMask);
  if (!dialog.Execute()) return;
  // Example: "Preis" is not a .TXT name, so the dialog is taken not to have asked, ".TXT" is
  // appended, and an existing "Preis.TXT" brings the question below.
  AnsiString name = dialog.FileName();
  // The dialog asks about a file of exactly the name chosen. The write finds the file in any
  // letter case, so "PREIS.txt" would replace "Preis.TXT" unasked: whatever file the write
  // will replace and the dialog did not ask about is asked about here.
  const bool dialogAsked =
      EndsWithTxt(name) && FileExists(name) &&
      ExtractFileName(FromNativePath(ToNativePath(name))) == ExtractFileName(name);
  if (!EndsWithTxt(name)) name += ".TXT";
  if (!dialogAsked && FileExists(name) &&
      MessageBox(Handle(),
                 ExtractFileName(name) +
                     Utf8ToAnsi(" ist bereits vorhanden.\nMöchten Sie sie ersetzen?"),
                 Caption(), MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // Saves a copy, so the request itself keeps its script until the user accepts; the script is
  // stored with kBr in place of line breaks.
  TStringList copy;
  copy.Assign(RequestList());
  copy.SetValues("EXPRESSION", LineBreaksToBr(MemoText(), kBr));
  copy.SaveToFile(name);
}

void TExpressionSetup::FlatButton1Click(TObject*) {
  // Accepting stores the script with line breaks coded as kBr; the modal result then closes the
  // form.
  RequestList()->SetValues("EXPRESSION", LineBreaksToBr(MemoText(), kBr));
  SetModalResult(mrOk);
}

void TExpressionSetup::FlatButton2Click(TObject*) {
  // Cancelling leaves the request's "EXPRESSION" as it was.
  Close();
}
