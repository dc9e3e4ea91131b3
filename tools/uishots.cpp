// uishots OUTDIR: renders the product's controls (and dialogs, as they come) in their main
// states offscreen to PNG files named CONTROL_STATE.png, for people to look at.
//
// What it shows is one table: a row per control and state, with the client size of the form it
// sits on and a function that builds the control on that form and puts it into that state.
// New controls and dialogs add their rows there.
#include "common/RememberedFileDialogs.h"
#include <filesystem>
#include <fstream>
#include "common/sb.h"
#include "common/DBStringGrid.h"
#include "common/DCChoice.h"
#include "common/DCPopupWindow.h"
#include "common/HTMListBox.h"
#include "common/IEditButton.h"
#include "common/SB_htmlabel.h"
#include "common/SMIForms.h"
#include "common/SizeGrip.h"
#include "common/SplitterX.h"
#include "common/TFlatButtonUnit.h"
#include "common/oxMenus.h"
#include "common/sCtrls.h"
#include "lettereditor/pictures/UPercenter.h"
#include "lettereditor/pictures/UPictureSchredder.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSearchActions.h"
#include "lettereditor/pictures/UResizeDlg.h"
#include "lettereditor/pictures/URotateDlg.h"
#include "lettereditor/controller/uRVController.h"
#include "lettereditor/spelling/USpellForm.h"
#include "lettereditor/spelling/Uad3ConfigurationDialog.h"
#include "lettereditor/spelling/Uad3CustomDictionariesDialog.h"
#include "lettereditor/spelling/Uad3CustomDictionaryEditDialog.h"
#include "lettereditor/spelling/Uad3NewCustomDictionaryDialog.h"
#include "platform/richtext/RVRuler.h"
#include "platform/spell/RVSpell3.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVHeaderFooter.h"
#include "platform/rvpack/RVPageSetupForm.h"
#include "platform/rvpack/RVPreviewForm.h"
#include "platform/richtext/RVPrint.h"
#include "platform/rvpack/RVListForm.h"
#include "platform/rvpack/RVListGalleryForm.h"
#include "platform/rvpack/RVParaForm.h"
#include "platform/rvpack/RVColorForm.h"
#include "platform/rvpack/RVFillColorForm.h"
#include "platform/rvpack/RVTableForms.h"
#include "platform/richtext/RVTable.h"
#include "platform/data/MemTable.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "common/DCChoice.h"
#include "lettereditor/actions/URVActionPropertyHyperLink.h"
#include "platform/ui/Tabs.h"
#include "platform/richtext/RVObjects.h"
#include "platform/rvpack/RVBackForm.h"
#include "platform/rvpack/RVItemPropForm.h"
#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QWidget>
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Buttons.h"
#include "platform/ui/CheckLst.h"
#include "platform/ui/ComCtrls.h"
#include "platform/datacontrols/DBCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/ScriptEdits.h"
#include "platform/ui/ScrollingControls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"
#include "common/TextRoutines.h"
#include "plugin/LibraryUnits.h"
#include "plugin/UExpressionsSetup.h"
#include "plugin/UExpressionsSetupXLS.h"
#include "plugin/Rasterpreise.h"
#include "plugin/UFXLS.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tools/support/GridWorkbook.h"
#include "tools/support/HelpDocument.h"
#include "tools/support/LetterEditWindow.h"
#include "platform/ui/MenuBar.h"
#include "tools/support/ToolUsage.h"
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <vector>

namespace {

// One row of the picture table. main joins Control and State with "_" and adds ".png" to make the
// file name, so each pair should be distinct or a later row overwrites an earlier file. Width and
// Height are the client size main gives the borderless form before it calls Build. When Grab is
// empty, main takes the form's own window and then lays the overlays on it. When Grab is set, it
// alone fills the picture. That is why rows whose picture is some other window give their form a
// size of 1, 8 or 10.
struct Shot {
  const char* Control;
  const char* State;
  int Width, Height;
  // main shows the form before calling Build, so the controls Build places can take the focus and
  // can be clicked or typed into. main runs pending messages once more before the grab.
  std::function<void(TForm& form)> Build;
  // Takes the picture when the form's own window is not what shows the state (an open menu).
  std::function<void(TForm& form, TBitmap& picture)> Grab = nullptr;
};

// Every control a row places by hand goes through here. The form is both its owner and its parent,
// and the bounds are in the form's client coordinates.
template <class T> T* Place(TForm& form, int left, int top, int width, int height) {
  auto* control = new T(&form);
  control->SetParent(&form);
  control->SetBounds(left, top, width, height);
  return control;
}

// An HTML label across the top of the form, sized to its markup (UTF-8 here).
TSBHTM* HtmlLabel(TForm& form, const AnsiString& markup) {
  // The label starts at the full client width and 20 pixels high. alTop pins it to the top edge,
  // and vertical auto-sizing then lets only the height follow the markup, so the width stays the
  // form's.
  auto* label = Place<TSBHTM>(form, 0, 0, form.ClientWidth(), 20);
  label->SetAlign(alTop);
  label->SetAutoSizeType(asVertical);
  label->SetAutoSizing(true);
  // Only the markup is set here. Callers convert their UTF-8 literals before passing them, as the
  // rows of the table do with Utf8ToAnsi.
  label->HTMLText()->SetTextStr(markup);
  return label;
}

// All check-box rows share one place and size, 150 x 17 at (8, 8). That is why their forms are 170
// x 33: 8 pixels of margin around the box plus a few for the wider caption. Captions come in as
// UTF-8 and are converted, since several contain umlauts.
TsCheckBox* CheckBox(TForm& form, const char* caption, bool checked) {
  auto* box = Place<TsCheckBox>(form, 8, 8, 150, 17);
  box->SetCaption(Utf8ToAnsi(caption));
  box->SetChecked(checked);
  return box;
}

// Flat buttons are 84 x 27 at top 8, at a left the caller chooses. The grouped-toggle row steps
// the left by 88, leaving a 4-pixel gap: 8, 96, 184.
TFlatButton* FlatButton(TForm& form, int left, const char* caption) {
  auto* button = Place<TFlatButton>(form, left, 8, 84, 27);
  button->SetCaption(Utf8ToAnsi(caption));
  return button;
}

// The grid-price dialog on the demo's 10 x 10 grid workbook, shown with a width and a height
// typed in; kept until the next dialog, so that its window can be grabbed.
TFXLS* GridPriceDialog(const char* width, const char* height) {
  // Function-local static, so the dialog outlives this call and the row's Grab can still take its
  // window after the return. It lives until the next call resets it.
  static std::unique_ptr<TFXLS> dialog;
  // Resetting first closes the previous row's dialog before the workbook file is written again.
  dialog.reset();
  // The workbook goes to one fixed name in the system temporary folder, so each call overwrites
  // the file from the call before.
  const std::filesystem::path book = std::filesystem::temp_directory_path() / "uishots-grid.xls";
  // A write failure becomes an Exception. main reports it under the row's control and state and
  // counts it as a failed picture.
  if (!gridbook::WriteFile(book.string(), gridbook::Workbook(gridbook::PriceGrid(10, 10), 8)))
    throw Exception("cannot write the grid workbook");
  // No owner: the static pointer alone decides how long the dialog lives.
  dialog = std::make_unique<TFXLS>(nullptr);
  dialog->FWorkbookPath = FromNativePath(book.string());
  // The dialog must be showing before its edits can take the focus that the key presses below go
  // to.
  dialog->Show();
  // The width goes into the DB edit and the height into the DH edit, one key press per character,
  // each after its edit takes the focus. "1200" arrives as the keys 1, 2, 0, 0 instead of as a
  // text set from outside.
  for (const auto& [edit, text] : {std::pair{dialog->DB, width}, std::pair{dialog->DH, height}}) {
    edit->SetFocus();
    for (const char* c = text; *c != '\0'; ++c)
      ui_input::Key(edit, *c);
  }
  // Lets the dialog handle the queued keys and repaint before the caller grabs its window.
  Application()->ProcessMessages();
  return dialog.get();
}

// The script setup dialog on a request with the script (UTF-8, lines joined by CR LF), after a
// click on "&Test" when run; kept until the next dialog, so that its window can be grabbed.
TExpressionSetup* ScriptSetupDialog(const char* script, bool run) {
  // Static for the same reason as in GridPriceDialog: the window has to survive the return until
  // the row grabs it.
  static std::unique_ptr<TExpressionSetup> dialog;
  // The request list is static too, because the dialog receives its address through SetRequestList
  // and it has to stay valid as long as the dialog does.
  static TStringList request;
  // The old dialog is destroyed before the request it points at is cleared and refilled.
  dialog.reset();
  LoadLibraryUnits();
  request.Clear();
  // The request is a name=value list: a price, a description, and the script under EXPRESSION. The
  // script's CR LF line breaks are first handed to LineBreaksToBr with "<br>".
  request.SetValues("PRICE", "49,90");
  request.SetValues("Bezeichnung1", "Rollo");
  request.SetValues("EXPRESSION", LineBreaksToBr(Utf8ToAnsi(script), "<br>"));
  dialog = std::make_unique<TExpressionSetup>(nullptr);
  dialog->SetRequestList(&request);
  dialog->Show();
  // Messages run once before the click, so the dialog is laid out and RunBtn stands where the
  // click expects it, 20 by 12 pixels inside the button.
  Application()->ProcessMessages();
  // Only the "output" and "compile-error" rows pass run as true; the "script" row shows the dialog
  // as it opens.
  if (run) ui_input::Click(dialog->RunBtn, 20, 12);
  // A second pass lets the dialog show what the run produced before the grab.
  Application()->ProcessMessages();
  return dialog.get();
}

// The script of the "script" and "output" rows, in the Pascal-like syntax the setup dialog edits,
// with CR LF line ends. Its price output comes from Breite * 0.05 with Breite set to 1200, that is
// 60, and its long text reads "Breite: 1200 mm".
const char* const kSetupScript = "{ Rollo nach Maß }\r\n"
                                 "var\r\n"
                                 "  Breite: Integer;\r\n"
                                 "begin\r\n"
                                 "  Breite := 1200;\r\n"
                                 "  OutPut(FloatToStr(Breite * 0.05), a_price);\r\n"
                                 "  OutPut('Breite: ' + IntToStr(Breite) + ' mm', a_longtext);\r\n"
                                 "  OutPut('Stück', a_partunit);\r\n"
                                 "end.\r\n";

// A 16 x 16 picture: a white sheet with blue lines on the menu colour, for a glyph or menu image.
void SheetPicture(TBitmap& picture) {
  // The background is filled with clMenu for two reasons. ToolImages adds the sheet masked on that
  // colour, so the corners drop out. The popup-menu row adds it unmasked, so there the background
  // already matches the menu. The sheet itself is a gray-edged white rectangle from (2, 1) to (14,
  // 15).
  picture.SetSize(16, 16);
  TCanvas* canvas = picture.Canvas();
  canvas->Brush()->SetColor(clMenu); // the list adds it without a mask
  canvas->FillRect(Rect(0, 0, 16, 16));
  canvas->Brush()->SetColor(clWhite);
  canvas->Pen()->SetColor(clGray);
  canvas->Rectangle(2, 1, 14, 15);
  canvas->Pen()->SetColor(clNavy);
  // Three navy lines at y = 4, 7 and 10 (the loop stops before 13), each drawn from x = 4 toward x
  // = 12.
  for (int y = 4; y < 13; y += 3) {
    canvas->MoveTo(4, y);
    canvas->LineTo(12, y);
  }
}

// Items are owned by the form, not by their parent item, and are appended in call order. The rows
// therefore list a menu's items top to bottom, and a submenu's items under the item returned for
// it.
ToxMenuItem* MenuItem(TForm& form, TMenuItem* parent, const char* caption) {
  auto* item = new ToxMenuItem(&form);
  item->SetCaption(Utf8ToAnsi(caption));
  parent->Add(item);
  return item;
}

// Opens the form's owner-drawn menu, moves the highlight down by `down` items with the keys and
// takes the menu window's picture.
void GrabMenu(TForm& form, TBitmap& picture, int down) {
  // The first ToxPopupMenu among the form's components is the one opened. A form with none fails
  // the row.
  ToxPopupMenu* menu = nullptr;
  for (int i = 0; i < form.ComponentCount() && menu == nullptr; ++i)
    menu = dynamic_cast<ToxPopupMenu*>(form.Components(i));
  if (menu == nullptr) throw Exception("no menu on the form");
  bool grabbed = false;
  // Popup does not return while the menu is open, so the work happens in the hook, which the
  // platform calls with the menu's window once it exists. The flag ignores any later call during
  // the same popup. EndMenu closes the menu so Popup returns to the checks below.
  ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
    if (grabbed) return;
    // The Down presses go to the form and move the menu's highlight before the window is taken.
    // The "open-selected" row asks for two, the banner row for none.
    for (int i = 0; i < down; ++i)
      ui_input::Key(&form, VK_DOWN);
    Application()->ProcessMessages();
    GrabWindow(window, picture);
    grabbed = true;
    EndMenu();
  };
  // The menu opens at the screen position of the form's client origin, so it covers the form from
  // its top-left corner.
  const TPoint at = form.ClientToScreen(Point(0, 0));
  menu->Popup(at.X, at.Y);
  // Cleared as soon as Popup returns, so no later menu runs this handler after the locals it
  // captured by reference are gone.
  ui_hooks::MenuOpened = nullptr;
  // If the hook never ran, the menu never opened and the picture is empty; the row fails instead
  // of writing an empty file.
  if (!grabbed) throw Exception("the menu did not open");
}

// Desktop windows (balloons, drop-down lists) stand apart from the form: a row that opens one
// names it here, with its outline when it has one, and its picture goes onto the form's where
// it stands on the screen.
struct Overlay {
  // The desktop window to lay over the form's picture. It is grabbed only if it is still visible
  // when ComposeOverlays runs.
  TWinControl* Window;
  // When set, ComposeOverlays moves this region and deletes it after drawing. A region pushed here
  // is therefore used once and handed over with the entry.
  HRGN Shape; // window coordinates; nullptr: the whole rectangle
};
// A function-local static list. The rows' Build functions add to it, and main's default path
// consumes it through ComposeOverlays, which empties it after each row.
std::vector<Overlay>& Overlays() {
  static std::vector<Overlay> overlays;
  return overlays;
}

// main calls this only for rows without Grab, after the form's window is in the picture. Each
// overlay window is grabbed alone and drawn at its offset from the form's client origin. For
// example, a balloon at screen x 500 over a form whose client origin is at 420 lands at x 80. The
// clip keeps drawing inside the window's outline, so outside a balloon's shape the form's pixels
// stay.
void ComposeOverlays(TForm& form, TBitmap& picture) {
  const TPoint origin = form.ClientToScreen({0, 0});
  for (const Overlay& overlay : Overlays()) {
    TWinControl* window = overlay.Window;
    if (!window->Visible()) continue;
    TBitmap shot;
    GrabWindow(window, shot);
    const int dx = window->Left() - origin.X, dy = window->Top() - origin.Y;
    // Without an outline, the whole grabbed rectangle is the clip. It is built in window
    // coordinates like a given shape, so both are moved the same way below.
    HRGN clip = overlay.Shape ? overlay.Shape : CreateRectRgn(0, 0, shot.Width(), shot.Height());
    // The region moves from window coordinates into the picture's coordinates by the same dx and
    // dy as the drawing.
    OffsetRgn(clip, dx, dy);
    SelectClipRgn(picture.Canvas()->Handle(), clip);
    picture.Canvas()->Draw(dx, dy, &shot);
    // The clip is removed before the next overlay, whose region differs, and before main saves the
    // picture.
    SelectClipRgn(picture.Canvas()->Handle(), nullptr);
    // Deletes the region whether it came from the overlay or was made above.
    DeleteObject(clip);
  }
  // Cleared so the next row starts with no overlays.
  Overlays().clear();
}

// Choice edits start without their button; the rows that want one turn it on. Left 8 and width 150
// fit the 166-wide forms with 8 pixels on each side.
TDCChoiceEdit* ChoiceEdit(TForm& form, int top, const char* text) {
  auto* edit = Place<TDCChoiceEdit>(form, 8, top, 150, 21);
  edit->SetButtonExist(false);
  edit->SetText(Utf8ToAnsi(text));
  return edit;
}

// Ten fixed entries. The rows pick by index, so index 1 is "Horizontal" and index 2 "Vertikal".
TDCComboBox* ComboBox(TForm& form, TComboBoxStyle style) {
  auto* combo = Place<TDCComboBox>(form, 8, 8, 150, 21);
  for (const char* item : {"Kein", "Horizontal", "Vertikal", "Beide Richtungen", "Diagonal",
                           "Nur Kopfzeile", "Nur Spalte", "Alles", "Nichts", "Zuletzt"})
    combo->Items()->Add(Utf8ToAnsi(item));
  // The style comes after the items; each row chooses a drop-down with free text or a drop-down
  // list.
  combo->SetStyle(style);
  return combo;
}

// A panel owning a row of edit buttons, one per frame style, all in one state.
class EditButtonPanel : public TPanel {
public:
  // The panel gives the edit-button collection a windowed owner. Buttons is built with the panel
  // itself as its owner by the member initializer, after the TPanel base is constructed.
  explicit EditButtonPanel(TComponent* owner) : TPanel(owner) {}
  TI_EditButtons Buttons{this};
};

// Fills the whole form with a borderless panel, then adds one 56 x 23 button per draw style 0 to 4
// at top 8. Their lefts are 8, 70, 132, 194 and 256, so the last ends at 312 inside the 320-wide
// forms. The state function runs on each button only after the panel has been laid out.
void EditButtonRow(TForm& form, const std::function<void(TI_EditButton&)>& state) {
  auto* panel = Place<EditButtonPanel>(form, 0, 0, form.ClientWidth(), form.ClientHeight());
  panel->SetBevelOuter(bvNone);
  int left = 8;
  // The captions, "Stil 0" to "Stil 4", come from the same value as the draw style.
  for (std::uint8_t style : {0, 1, 2, 3, 4}) {
    TI_EditButton* button = panel->Buttons.Add();
    button->SetBounds(left, 8, 56, 23);
    button->SetDrawStyle(style);
    button->SetCaption("Stil " + std::to_string(style));
    left += 62;
  }
  // Lets the panel finish its own painting first; the loop below then paints each button over it.
  Application()->ProcessMessages();
  // The collection paints with the owner's frame, which a panel's client painting covers:
  // the row paints itself once the panel stands.
  for (int i = 0; i < panel->Buttons.Count(); ++i) {
    // The row's state (hover, press, disabled, or nothing) goes in first, so the Paint right after
    // shows it.
    state(*panel->Buttons.Items(i));
    panel->Buttons.Items(i)->Paint();
  }
}

// A string grid with a fixed row and column and a current cell (grids).
void StringGridShot(TForm& form) {
  // Eight columns and twenty rows, so the 380 x 200 form shows only the top of the grid. Row 0
  // carries the letters A to G over columns 1 to 7, and column 0 the row numbers. Every other cell
  // holds r * 100 + c * 10: row 3, column 2 holds 320, the cell made current below.
  auto* grid = Place<TStringGrid>(form, 8, 8, form.ClientWidth() - 16, form.ClientHeight() - 16);
  grid->SetColCount(8);
  grid->SetRowCount(20);
  grid->SetDefaultColWidth(52);
  grid->SetDefaultRowHeight(18);
  for (int c = 1; c < 8; ++c)
    grid->SetCells(c, 0, AnsiString(1, static_cast<char>('A' + c - 1)));
  for (int r = 1; r < 20; ++r) {
    grid->SetCells(0, r, std::to_string(r));
    for (int c = 1; c < 8; ++c)
      grid->SetCells(c, r, std::to_string(r * 100 + c * 10));
  }
  grid->SetCol(2);
  grid->SetRow(3);
  // With the focus, the current cell is drawn as focused.
  grid->SetFocus();
}

// The same grid with a block selected and column B dragged by its title towards column E: the
// inverted line shows where it would land (grids).
void StringGridMovingShot(TForm& form) {
  StringGridShot(form);
  // StringGridShot places the grid as the form's only control, so the last control is the grid.
  auto* grid = dynamic_cast<TStringGrid*>(form.Controls(form.ControlCount() - 1));
  // Column and row moving are added to the grid's existing options, so its title cells accept the
  // drag below.
  grid->SetOptions(grid->Options() + TGridOptions{goColMoving, goRowMoving});
  grid->SetSelection({2, 3, 3, 6});
  // Column 2 is titled "B" and column 5 "E", because column 1 carries "A".
  const TRect from = grid->CellRect(2, 0), to = grid->CellRect(5, 0);
  // The mouse goes down 5 pixels inside B's title and moves into E's title with the button held.
  // No mouse-up follows, so the drag is still in progress when the picture is taken.
  ui_input::MouseDown(grid, from.Left + 5, from.Top + 5);
  ui_input::MouseMove(grid, to.Left + 5, to.Top + 5, true);
}

// A data grid with dgMultiSelect: two records chosen by click and Ctrl+click (grids).
void DBGridMultiSelectShot(TForm& form) {
  // A memory table of five articles, each with a name and a price, owned by the form.
  auto* table = new TMemTable(&form);
  table->FieldDefs()->Add("Artikel", ftString, 20);
  table->FieldDefs()->Add("Preis", ftFloat);
  table->Open();
  for (auto [name, price] : {std::pair{"Rollo", 120.0},
                             {"Jalousie", 95.5},
                             {"Markise", 780.0},
                             {"Plissee", 129.5},
                             {"Fliegengitter", 49.9}}) {
    table->Append();
    table->FieldByName("Artikel")->SetAsString(name);
    table->FieldByName("Preis")->SetAsFloat(price);
    table->Post();
  }
  // Back to the first record before the grid is attached, so the grid opens at the top.
  table->First();
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  auto* grid = Place<TDBGrid>(form, 8, 8, form.ClientWidth() - 16, form.ClientHeight() - 16);
  grid->SetDataSource(source);
  grid->SetOptions(grid->Options() + TDBGridOptions{dgMultiSelect});
  grid->SetFocus();
  // Clicks 5 pixels inside the cell of column 1 in the given grid row. The first click has no
  // modifier and picks one record; the Ctrl+click on row 4 adds a second without dropping the
  // first.
  auto click = [grid](int row, unsigned modifiers) {
    const TRect r = grid->CellRect(1, row);
    ui_input::Click(grid, r.Left + 5, r.Top + 5, modifiers);
  };
  click(2, ui_input::NoModifier);
  click(4, ui_input::Ctrl);
}

// The setup dialog's help pane: the help document in an editor, a word selected.
void HelpDocumentShot(TForm& form) {
  // The pane fills the form and gets a style sheet owned by the form before the help document is
  // built into its data. Format then lays the document out.
  auto* pane = Place<TRVEdit>(form, 0, 0, form.ClientWidth(), form.ClientHeight());
  pane->SetStyle(new TRVStyle(&form));
  BuildHelpDocument(pane->RVData());
  pane->Format();
  pane->SetFocus();
  // The word is found in the document's plain text and selected from its start to 13 characters
  // further, the length of "Rastertabelle". The second setPosition keeps the anchor at the start.
  const QString text = pane->TextDocument()->toPlainText();
  const int word = text.indexOf(QStringLiteral("Rastertabelle"));
  pane->TextCursor().setPosition(word);
  pane->TextCursor().setPosition(word + 13, QTextCursor::KeepAnchor);
  // Repaints so the new selection shows in the picture.
  pane->Invalidate();
}

// A letter in the editor: a paragraph, a page break before the next one (the dashed line in the
// style sheet's page-break colour), and a table with a merged header row, the caret in a cell.
void LetterWithPageBreakAndTableShot(TForm& form) {
  // The editor fills the form. Its style sheet gains a bold text style whose number, b, is used by
  // the heading, the merged header cell and the first table row.
  auto* editor = Place<TRVEdit>(form, 0, 0, form.ClientWidth(), form.ClientHeight());
  auto* sheet = new TRVStyle(&form);
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = sheet->AddTextStyle(bold);
  editor->SetStyle(sheet);
  // The three paragraphs added first are items 0, 1 and 2, so the page break set before item 2
  // further down falls before "Preisübersicht".
  editor->AddNL(Utf8ToAnsi("Sehr geehrte Damen und Herren,"), 0, 0);
  editor->AddNL(Utf8ToAnsi("anbei erhalten Sie unser Angebot für die gewünschten Maße."), 0, 0);
  editor->AddNL(Utf8ToAnsi("Preisübersicht"), b, 0);
  TRVTableItemInfo* table = editor->AddTable(3, 3);
  // The header row's three cells become one, holding the single heading. Rows 1 and 2 then take
  // the column titles in bold and the values in the plain style.
  table->MergeCells(0, 0, 1, 3);
  table->Cells(0, 0)->AddNL(Utf8ToAnsi("Rasterpreise (€)"), b, 0);
  const char* cells[2][3] = {{"Breite", "Höhe", "Preis"}, {"120", "80", "45,00"}};
  for (int r = 1; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      table->Cells(r, c)->AddNL(Utf8ToAnsi(cells[r - 1][c]), r == 1 ? b : 0, 0);
  editor->AddNL(Utf8ToAnsi("Mit freundlichen Grüßen"), 0, 0);
  // The page break is set on the data after all items exist and before Format lays them out.
  editor->RVData().SetPageBreaksBeforeItems(2, true);
  editor->Format();
  editor->SetFocus();
  // The caret goes right after "45,00": the word's index in the plain text plus its five
  // characters.
  const int at = editor->TextDocument()->toPlainText().indexOf(QStringLiteral("45,00"));
  editor->TextCursor().setPosition(at + 5);
  editor->Invalidate();
}

// The data-bound grid as the grid-price preview shows it: a price table, row numbers in the
// fixed column, blue borders on the bounds row and column, the current cell in red (grids).
void DBStringGridShot(TForm& form) {
  // Seven string columns named "1" to "7" and 25 records. The first record holds the column bounds
  // f * 250 (0, 250, up to 1500), and the first column holds the row bounds r * 200. The rest hold
  // 40 + r * 7 + f * 11: record 3, column 2 gives 40 + 21 + 22 = 83, stored as "83,0000".
  auto* table = new TMemTable(&form);
  for (int f = 1; f <= 7; ++f)
    table->FieldDefs()->Add(std::to_string(f), ftString, 100);
  table->Open();
  for (int r = 0; r < 25; ++r) {
    table->Append();
    for (int f = 0; f < 7; ++f) {
      const int value = r == 0 ? f * 250 : f == 0 ? r * 200 : 40 + r * 7 + f * 11;
      table->Fields()->Fields(f)->SetAsString(std::to_string(value) + ",0000");
    }
    table->Post();
  }
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  auto* grid = Place<TDBStringGrid>(form, 8, 8, form.ClientWidth() - 16, form.ClientHeight() - 16);
  grid->SetDataSource(source);
  // Cells render their content as HTML.
  grid->SetCellHTML(true);
  // One grid column per field, titled A to G and 64 pixels wide. Grid column 0 is the fixed column
  // that OnDrawCell fills.
  for (int f = 0; f < 7; ++f) {
    TColumn* column = grid->Columns()->Add();
    column->SetFieldName(std::to_string(f + 1));
    column->Title()->SetCaption(AnsiString(1, static_cast<char>('A' + f)));
    column->SetWidth(64);
  }
  // The fixed column is narrowed to 28 pixels, enough for two-digit row numbers.
  grid->SetColWidths(0, 28);
  // Borders are decided per cell as it is drawn. The current cell takes one colour on all sides.
  // Otherwise grid row 1 from column 1 on, and grid column 1 from row 1 on, take the other colour.
  // These are the cells of the first record and the first field, which hold the bounds.
  grid->OnGetCellBorder =
      TGetCellBorderEvent(nullptr, [grid](TObject*, int col, int row, TCellBorders& borders) {
        if (col == grid->Col() && row == grid->Row())
          borders.SetAll(static_cast<TColor>(0x0000FF));
        else if ((row == 1 && col >= 1) || (col == 1 && row >= 1))
          borders.SetAll(static_cast<TColor>(0xFF0000));
      });
  // Only the fixed column below the title row is drawn here: the grid row number goes 2 pixels in,
  // on a clear brush so the painted background stays. All other cells keep their normal drawing.
  grid->OnDrawCell =
      TDrawCellEvent(nullptr, [grid](TObject*, int col, int row, TRect rect, TGridDrawState) {
        if (col != 0 || row < 1) return;
        grid->Canvas()->Brush()->SetStyle(bsClear);
        grid->Canvas()->TextOut(rect.Left + 2, rect.Top + 2, std::to_string(row));
      });
  // The table goes back to its first record before the current cell is set to column 3, row 4.
  table->First();
  grid->SetCol(3);
  grid->SetRow(4);
}

// One cell of the "all controls" form: its size and how the control (or group) goes into it.
struct ControlCell {
  // Width and Height drive the flow in AllControls. Build receives the cell's rectangle already
  // placed.
  int Width, Height;
  std::function<void(TForm& form, TWinControl* parent, const TRect& cell)> Build;
};

// Like Place, but the parent can be another control (a tab sheet, group box or panel) while the
// form stays the owner. The rectangle is in the parent's client coordinates.
template <class T> T* PlaceIn(TForm& form, TWinControl* parent, const TRect& r) {
  auto* control = new T(&form);
  control->SetParent(parent);
  control->SetBoundsRect(r);
  return control;
}

// One 16 x 16 image at index 0, masked on clMenu so the sheet's background is transparent. Every
// tool button, tab and list item that uses this list shows index 0.
TImageList* ToolImages(TForm& form) {
  auto* images = new TImageList(&form);
  TBitmap sheet;
  SheetPicture(sheet);
  images->AddMasked(&sheet, clMenu);
  return images;
}

// A form holding every control of the layer, as a script builds its dialogs: the bars along
// the edges, a page control on the right, and the other controls in cells that flow left to
// right. A new control adds its cell to the list.
void AllControls(TForm& form) {
  // The menus, the popup and the timer have no window of their own; they are created so the form
  // holds every kind of component. The timer is disabled and so does not fire during the shot.
  TImageList* images = ToolImages(form);
  auto* main = new TMainMenu(&form);
  auto* popup = new TPopupMenu(&form);
  // Both menus get one "&Datei" item. The popup also serves as the drop-down menu of the last tool
  // button.
  for (TMenu* menu : {static_cast<TMenu*>(main), static_cast<TMenu*>(popup)}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption("&Datei");
    menu->Items()->Add(item);
  }
  auto* timer = new TTimer(&form);
  timer->SetEnabled(false);

  // Five tool buttons, all with image 0: two plain, a separator, a check button shown pressed, and
  // a drop-down button with the popup.
  auto* tools = Place<TToolBar>(form, 0, 0, form.ClientWidth(), 29);
  tools->SetImages(images);
  tools->SetFlat(true);
  for (TToolButtonStyle style : {tbsButton, tbsButton, tbsSeparator, tbsCheck, tbsDropDown}) {
    auto* button = new TToolButton(&form);
    button->SetParent(tools);
    button->SetStyle(style);
    button->SetImageIndex(0);
    if (style == tbsCheck) button->SetDown(true);
    if (style == tbsDropDown) button->SetDropdownMenu(popup);
  }
  // Three fixed 90-pixel panels on the status bar.
  auto* status = Place<TStatusBar>(form, 0, 0, form.ClientWidth(), 19);
  for (const char* text : {"Zeile 1", "Spalte 4", "Bereit"}) {
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetText(text);
    panel->SetWidth(90);
  }
  // 230 wide and aligned right. Everything else flows in the room to its left, which the flow
  // further down reads from the pages' Left.
  auto* pages = Place<TPageControl>(form, 0, 0, 230, 100);
  pages->SetAlign(alRight);
  for (const char* caption : {"&Allgemein", "Preise", "Extras"}) {
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(caption);
  }
  TTabSheet* first = pages->Pages(0);
  // The first page holds a group of three radio buttons 22 pixels apart (tops 18, 40 and 62), with
  // the first checked.
  auto* group = PlaceIn<TGroupBox>(form, first, Rect(8, 8, 210, 96));
  group->SetCaption("Rundung");
  const char* choices[] = {"&Kaufmännisch", "Immer auf&runden", "Immer a&brunden"};
  for (int i = 0; i < 3; ++i) {
    auto* radio = PlaceIn<TRadioButton>(form, group, Rect(10, 18 + i * 22, 190, 35 + i * 22));
    radio->SetCaption(Utf8ToAnsi(choices[i]));
    radio->SetChecked(i == 0);
  }
  // The scroll box is 96 high (104 to 200) while its edit sits at 150 to 171, below the visible
  // part, so the box has content to scroll to.
  auto* scroll = PlaceIn<TScrollBox>(form, first, Rect(8, 104, 210, 200));
  PlaceIn<TLabel>(form, scroll, Rect(8, 8, 150, 24))->SetCaption("Rollbereich");
  PlaceIn<TEdit>(form, scroll, Rect(8, 150, 150, 171))->SetText("weiter unten");
  // Inside a lowered panel: a left panel 80 wide, a 3-pixel splitter also aligned left, and a
  // right panel that takes the rest.
  auto* splitPanel = PlaceIn<TPanel>(form, first, Rect(8, 208, 210, 268));
  splitPanel->SetBevelOuter(bvLowered);
  auto* left = PlaceIn<TPanel>(form, splitPanel, Rect(0, 0, 80, 60));
  left->SetAlign(alLeft);
  left->SetCaption("Links");
  PlaceIn<TSplitter>(form, splitPanel, Rect(80, 0, 83, 60))->SetAlign(alLeft);
  auto* right = PlaceIn<TPanel>(form, splitPanel, Rect(83, 0, 200, 60));
  right->SetAlign(alClient);
  right->SetCaption("Rechts");

  // The glyph is captured by reference in two cells and also serialized into the article records.
  // It lives until AllControls returns, after all cells are built.
  TBitmap glyph;
  SheetPicture(glyph);
  // The data controls stand on the second record of a small article table; the lookups choose
  // the unit from a table of their own.
  auto* units = new TMemTable(&form);
  units->FieldDefs()->Add("KZ", ftString, 5);
  units->FieldDefs()->Add("TEXT", ftString, 20);
  units->Open();
  // Each entry is "code|text", split at the bar: "St|Stück" gives KZ "St" and TEXT "Stück".
  for (const char* unit : {"St|Stück", "m|Meter", "P|Paar", "qm|Quadratmeter"}) {
    const std::string both(unit);
    units->Append();
    units->FieldByName("KZ")->SetAsString(both.substr(0, both.find('|')));
    units->FieldByName("TEXT")->SetAsString(Utf8ToAnsi(both.substr(both.find('|') + 1)));
    units->Post();
  }
  // The unit table stays on its first record; only the lookups read it.
  units->First();
  auto* unitSource = new TDataSource(&form);
  unitSource->SetDataSet(units);
  auto* articles = new TMemTable(&form);
  articles->FieldDefs()->Add("NR", ftInteger);
  articles->FieldDefs()->Add("NAME", ftString, 30);
  articles->FieldDefs()->Add("KZ", ftString, 5);
  articles->FieldDefs()->Add("LAGER", ftBoolean);
  articles->FieldDefs()->Add("NOTIZ", ftMemo);
  articles->FieldDefs()->Add("BILD", ftGraphic);
  articles->Open();
  // The glyph, saved as bitmap bytes, fills the picture field of both records for the data image
  // control.
  TStringStream pictureBytes;
  glyph.SaveToStream(&pictureBytes);
  const char* articleRows[][3] = {{"Rollo Basis", "St", "Ohne Montage"},
                                  {"Plissee Duo", "m", "Lieferzeit 3 Wochen"}};
  // Two articles, numbered 1 and 2; only the second is marked as in stock.
  for (int i = 0; i < 2; ++i) {
    articles->Append();
    articles->FieldByName("NR")->SetAsInteger(i + 1);
    articles->FieldByName("NAME")->SetAsString(articleRows[i][0]);
    articles->FieldByName("KZ")->SetAsString(articleRows[i][1]);
    articles->FieldByName("LAGER")->SetAsBoolean(i == 1);
    articles->FieldByName("NOTIZ")->SetAsString(articleRows[i][2]);
    articles->FieldByName("BILD")->SetAsString(pictureBytes.DataString());
    articles->Post();
  }
  // Last moves to the second record, where all the bound controls stand.
  articles->Last();
  auto* source = new TDataSource(&form);
  source->SetDataSet(articles);
  // Connects any data control to the article source and a field and returns it, so calls can
  // chain. Being generic, it takes each control type below.
  const auto bound = [source](auto* control, const char* field) {
    control->SetDataSource(source);
    control->SetDataField(field);
    return control;
  };
  // Points a lookup control at the unit table, matching on KZ and listing TEXT. Chained after
  // bound, it keeps the article's KZ while showing unit names.
  const auto lookup = [unitSource](auto* control) {
    control->SetListSource(unitSource);
    control->SetKeyField("KZ");
    control->SetListField("TEXT");
    return control;
  };
  // Cells are placed in this order. The flow wraps them left to right, so inserting a cell moves
  // every cell after it.
  const std::vector<ControlCell> cells = {
      {120, 16,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TLabel>(f, p, r)->SetCaption(Utf8ToAnsi("Breite (Höhe)"));
       }},
      {120, 21,
       [](TForm& f, TWinControl* p, const TRect& r) { PlaceIn<TEdit>(f, p, r)->SetText("1000"); }},
      {120, 21,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* combo = PlaceIn<TComboBox>(f, p, r);
         combo->Items()->SetTextStr("Horizontal\r\nVertikal");
         combo->SetItemIndex(0);
       }},
      {75, 25,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TButton>(f, p, r)->SetCaption("&Knopf");
       }},
      {75, 25,
       [](TForm& f, TWinControl* p, const TRect& r) { PlaceIn<TBitBtn>(f, p, r)->SetKind(bkOK); }},
      {95, 25,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TBitBtn>(f, p, r)->SetKind(bkCancel);
       }},
      {72, 22,
       [&glyph](TForm& f, TWinControl* p, const TRect& r) {
         // Three speed buttons 24 pixels apart in group index 1, with the middle one down.
         for (int i = 0; i < 3; ++i) {
           auto* speed = PlaceIn<TSpeedButton>(f, p, Bounds(r.Left + i * 24, r.Top, 23, 22));
           speed->SetGlyph(&glyph);
           speed->SetGroupIndex(1);
           speed->SetDown(i == 1);
         }
       }},
      {120, 17,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* box = PlaceIn<TCheckBox>(f, p, r);
         box->SetCaption(Utf8ToAnsi("&Rückfrage"));
         box->SetChecked(true);
       }},
      {120, 17,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TRadioButton>(f, p, r)->SetCaption("Einzeln");
       }},
      {150, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TMemo>(f, p, r)->SetText("Erste Zeile\r\nZweite Zeile");
       }},
      {120, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* list = PlaceIn<TListBox>(f, p, r);
         list->Items()->SetTextStr("Eintrag 1\r\nEintrag 2\r\nEintrag 3\r\nEintrag 4");
         list->SetItemIndex(1);
       }},
      {120, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* tabs = PlaceIn<TTabControl>(f, p, r);
         tabs->Tabs()->SetTextStr("Eins\r\nZwei");
       }},
      {150, 16,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TProgressBar>(f, p, r)->SetPosition(60);
       }},
      {150, 30,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TTrackBar>(f, p, r)->SetPosition(4);
       }},
      {40, 40,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* shape = PlaceIn<TShape>(f, p, r);
         shape->SetShape(stEllipse);
         shape->Brush()->SetColor(clYellow);
       }},
      {40, 40, [](TForm& f, TWinControl* p, const TRect& r) { PlaceIn<TBevel>(f, p, r); }},
      {40, 40,
       [&glyph](TForm& f, TWinControl* p, const TRect& r) {
         auto* image = PlaceIn<TImage>(f, p, r);
         image->Picture()->Bitmap()->Assign(&glyph);
         image->SetStretch(true);
       }},
      {100, 40,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TPanel>(f, p, r)->SetCaption("Panel");
       }},
      {110, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* checks = PlaceIn<TCheckListBox>(f, p, r);
         checks->Items()->SetTextStr("Rollo\r\nMarkise\r\nPlissee");
         checks->SetChecked(0, true);
       }},
      {110, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* tree = PlaceIn<TTreeView>(f, p, r);
         TTreeNode* root = tree->Items()->Add(nullptr, "Profile");
         tree->Items()->AddChild(root, "Aluminium");
         tree->Items()->AddChild(root, "Kunststoff");
         root->Expand(false);
       }},
      {130, 40,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* list = PlaceIn<TListView>(f, p, r);
         list->SetViewStyle(vsReport);
         for (const char* caption : {"Artikel", "Preis"})
           list->Columns()->Add()->SetCaption(caption);
         TListItem* item = list->Items()->Add();
         item->SetCaption("Rollo");
         item->SubItems()->Add("120,00");
       }},
      {100, 21,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TDateTimePicker>(f, p, r)->SetDateTime(EncodeDate(2026, 12, 24));
       }},
      {120, 40,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* rich = PlaceIn<TRichEdit>(f, p, r);
         rich->Lines()->Add("Angebot");
         rich->SelectAll();
         rich->SelAttributes()->SetStyle(TFontStyles{fsBold});
       }},
      {40, 40,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* box = PlaceIn<TPaintBox>(f, p, r);
         box->OnPaint = TNotifyEvent(nullptr, [box](TObject*) {
           TCanvas* c = box->Canvas();
           c->Brush()->SetColor(clTeal);
           c->Ellipse(0, 0, box->Width(), box->Height());
         });
       }},
      {190, 64,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* grid = PlaceIn<TStringGrid>(f, p, r);
         grid->SetColCount(4);
         grid->SetRowCount(3);
         grid->SetDefaultColWidth(44);
         grid->SetDefaultRowHeight(18);
         for (int c = 1; c < 4; ++c)
           grid->SetCells(c, 0, AnsiString(1, static_cast<char>('A' + c - 1)));
         for (int row = 1; row < 3; ++row)
           for (int c = 0; c < 4; ++c)
             grid->SetCells(c, row, std::to_string(c == 0 ? row : row * 100 + c * 10));
       }},
      {140, 60,
       [](TForm& f, TWinControl* p, const TRect& r) {
         auto* grid = PlaceIn<TDrawGrid>(f, p, r);
         grid->SetColCount(5);
         grid->SetRowCount(4);
         grid->SetDefaultColWidth(26);
         grid->SetDefaultRowHeight(13);
         grid->OnDrawCell = TDrawCellEvent(
             nullptr, [grid](TObject*, int col, int row, TRect rect, TGridDrawState) {
               if (col == 0 || row == 0) return;
               grid->Canvas()->Brush()->SetColor((col + row) % 2 == 0 ? clAqua : clWhite);
               grid->Canvas()->FillRect(rect);
             });
       }},
      {200, 160,
       [](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TMonthCalendar>(f, p, r)->SetDate(EncodeDate(2026, 12, 24));
       }},
      {240, 25,
       [source](TForm& f, TWinControl* p, const TRect& r) {
         PlaceIn<TDBNavigator>(f, p, r)->SetDataSource(source);
       }},
      {300, 72,
       [source](TForm& f, TWinControl* p, const TRect& r) {
         auto* grid = PlaceIn<TDBGrid>(f, p, r);
         grid->SetDataSource(source);
         for (const char* field : {"NR", "NAME", "KZ"}) {
           TColumn* column = grid->Columns()->Add();
           column->SetFieldName(field);
           // NAME gets 120 pixels and the others 50. The test on the second letter tells "NAME"
           // from "NR", which share the first.
           column->SetWidth(field[0] == 'N' && field[1] == 'A' ? 120 : 50);
         }
       }},
      {60, 17,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         bound(PlaceIn<TDBText>(f, p, r), "NR");
       }},
      {120, 21,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         bound(PlaceIn<TDBEdit>(f, p, r), "NAME");
       }},
      {90, 17,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         bound(PlaceIn<TDBCheckBox>(f, p, r), "LAGER")->SetCaption("Lager");
       }},
      {90, 21,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         auto* combo = PlaceIn<TDBComboBox>(f, p, r);
         combo->SetStyle(csDropDownList);
         combo->Items()->SetTextStr("St\r\nm\r\nP");
         bound(combo, "KZ");
       }},
      {130, 21,
       [&bound, &lookup](TForm& f, TWinControl* p, const TRect& r) {
         lookup(bound(PlaceIn<TDBLookupComboBox>(f, p, r), "KZ"));
       }},
      {80, 60,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         auto* list = PlaceIn<TDBListBox>(f, p, r);
         list->Items()->SetTextStr("St\r\nm\r\nP\r\nqm");
         bound(list, "KZ");
       }},
      {120, 60,
       [&bound, &lookup](TForm& f, TWinControl* p, const TRect& r) {
         lookup(bound(PlaceIn<TDBLookupListBox>(f, p, r), "KZ"));
       }},
      {130, 60,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         auto* group = PlaceIn<TDBRadioGroup>(f, p, r);
         group->SetCaption("Einheit");
         group->SetColumns(2);
         group->Items()->SetTextStr(Utf8ToAnsi("Stück\r\nMeter\r\nPaar"));
         group->Values()->SetTextStr("St\r\nm\r\nP");
         bound(group, "KZ");
       }},
      {130, 60,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         bound(PlaceIn<TDBMemo>(f, p, r), "NOTIZ");
       }},
      {60, 60,
       [&bound](TForm& f, TWinControl* p, const TRect& r) {
         bound(PlaceIn<TDBImage>(f, p, r), "BILD");
       }},
  };
  // The flow: rows of cells from the top left of the room the bars and pages leave.
  Application()->ProcessMessages();
  // Messages run first so the aligned tool bar, status bar and page control have their final
  // places. The room is the rectangle they leave free: from the tool bar's bottom to the status
  // bar's top, and from the left edge to the pages' left side.
  const TRect room = Rect(0, tools->Top() + tools->Height(), pages->Left(), status->Top());
  // Cells start 8 pixels inside the room. rowHeight tracks the tallest cell of the current row.
  int x = room.Left + 8, y = room.Top + 8, rowHeight = 0;
  for (const ControlCell& cell : cells) {
    // A cell that would reach past 8 pixels short of the room's right edge starts a new row,
    // unless it is first in its row; a cell wider than the room stands alone. On the 900-wide form
    // the pages start at 670, so a 120-wide cell at x = 560 ends at 680 > 662 and wraps. The next
    // row begins rowHeight + 8 lower.
    if (x + cell.Width > room.Right - 8 && x > room.Left + 8) {
      x = room.Left + 8;
      y += rowHeight + 8;
      rowHeight = 0;
    }
    // Cells go straight onto the form; the rectangle is in the form's client coordinates, where
    // the room was measured.
    cell.Build(form, &form, Bounds(x, y, cell.Width, cell.Height));
    x += cell.Width + 8;
    rowHeight = std::max(rowHeight, cell.Height);
  }
}

// A tool bar too narrow for its buttons (wrapped, grown by AutoSize), page controls with tabs
// in rows and pictures, and a status bar with an owner-drawn panel.
void BarsAndTabRows(TForm& form) {
  // The bar is 150 wide for nine buttons (one a separator), too narrow for one line. With AutoSize
  // it grows to hold the wrapped rows.
  TImageList* images = ToolImages(form);
  auto* tools = Place<TToolBar>(form, 0, 0, 150, 29);
  // The alignment is cleared and the bounds set again, so whatever size an alignment gave the bar
  // is replaced by 150 x 29 before AutoSize acts.
  tools->SetAlign(alNone);
  tools->SetBounds(0, 0, 150, 29);
  tools->SetImages(images);
  tools->SetAutoSize(true);
  for (int i = 0; i < 9; ++i) {
    auto* button = new TToolButton(&form);
    button->SetParent(tools);
    button->SetStyle(i == 3 ? tbsSeparator : tbsButton);
    button->SetImageIndex(0);
  }
  auto* status = Place<TStatusBar>(form, 0, 0, form.ClientWidth(), 19);
  // The middle panel has no text and is drawn by the handler below; the two others carry text.
  for (const char* text : {"Zeile 1", "", "Bereit"}) {
    TStatusPanel* panel = status->Panels()->Add();
    panel->SetText(text);
    panel->SetWidth(90);
  }
  status->Panels()->Items(1)->SetStyle(psOwnerDraw);
  // Fills the left two thirds of the owner-drawn panel in navy: a 90-wide panel gets 60 pixels.
  // The handler draws only inside the rectangle it is given.
  status->OnDrawPanel =
      TDrawPanelEvent(nullptr, [](TStatusBar* bar, TStatusPanel*, const TRect& rect) {
        TRect bar_ = rect;
        bar_.Right = bar_.Left + rect.Width() * 2 / 3;
        bar->Canvas()->Brush()->SetColor(clNavy);
        bar->Canvas()->FillRect(bar_);
      });
  // Two page controls side by side at x 160 and 410, one with tabs on top and one at the bottom,
  // each with six pages in multiple tab rows. Only pages whose caption starts with P or S,
  // "Preise" and "Staffeln", get image 0; the others get -1.
  TTabPosition positions[] = {tpTop, tpBottom};
  for (int i = 0; i < 2; ++i) {
    auto* pages = Place<TPageControl>(form, 160 + i * 250, 8, 240, 150);
    pages->SetImages(images);
    pages->SetMultiLine(true);
    pages->SetTabPosition(positions[i]);
    for (const char* caption :
         {"Allgemein", "Preise", "Extras", "Rabatte", "Staffeln", "Notizen"}) {
      auto* sheet = new TTabSheet(&form);
      sheet->SetPageControl(pages);
      sheet->SetCaption(caption);
      sheet->SetImageIndex(caption[0] == 'P' || caption[0] == 'S' ? 0 : -1);
    }
    // The left control opens on "Preise", the right one on "Staffeln".
    pages->SetActivePageIndex(i == 0 ? 1 : 4);
  }
}

// The list view's icon views: large pictures with wrapped captions in rows, small pictures with
// captions beside them; one item chosen, one the drop target of a drag.
void IconViews(TForm& form) {
  // Two list views 260 pixels apart with the same six items: the first in large icons, the second
  // in small ones. The view style is set after the items are added.
  TImageList* images = ToolImages(form);
  const char* captions[] = {"Rollo",   "Jalousie aus Aluminium", "Markise",
                            "Plissee", "Fliegengitter",          "Vorhang"};
  for (int style = 0; style < 2; ++style) {
    auto* list = Place<TListView>(form, 8 + style * 260, 8, 250, 170);
    list->SetLargeImages(images);
    list->SetSmallImages(images);
    // With HideSelection off, the chosen item stays marked although the list has no focus.
    list->SetHideSelection(false);
    for (const char* caption : captions) {
      TListItem* item = list->Items()->Add();
      item->SetCaption(caption);
      item->SetImageIndex(0);
    }
    list->SetViewStyle(style == 0 ? vsIcon : vsSmallIcon);
    // Item 1, "Jalousie aus Aluminium", is the long caption that wraps in the large-icon view.
    // Item 4, "Fliegengitter", becomes the drop target.
    list->Items()->Item(1)->SetSelected(true);
    list->SetDropTarget(list->Items()->Item(4));
  }
}

// The check list, tree and list views, date picker, calendar and rich edit with content.
void ViewsAndPickers(TForm& form) {
  // The check list shows each item state: item 0 checked, item 2 grayed, item 4 disabled, and item
  // 1 current.
  auto* checks = Place<TCheckListBox>(form, 8, 8, 150, 110);
  for (const char* line : {"Rollo", "Jalousie", "Markise", "Plissee", "Fliegengitter"})
    checks->Items()->Add(line);
  checks->SetChecked(0, true);
  checks->SetState(2, cbGrayed);
  checks->SetItemEnabled(4, false);
  checks->SetItemIndex(1);

  auto* tree = Place<TTreeView>(form, 166, 8, 170, 170);
  TTreeNode* fabric = tree->Items()->Add(nullptr, "Stoffe");
  for (const char* name : {"Uni", "Gemustert"})
    tree->Items()->AddChild(fabric, name);
  TTreeNode* profiles = tree->Items()->Add(nullptr, "Profile");
  TTreeNode* alu = tree->Items()->AddChild(profiles, "Aluminium");
  for (const char* name : {"Silber", "Weiß", "Anthrazit"})
    tree->Items()->AddChild(alu, Utf8ToAnsi(name));
  tree->Items()->AddChild(profiles, "Kunststoff");
  // "Zubehör" has no child nodes but is marked as having some.
  tree->Items()->Add(nullptr, Utf8ToAnsi("Zubehör"))->SetHasChildren(true);
  tree->FullExpand();
  // Item 1 under "Aluminium" is "Weiß"; its children are "Silber", "Weiß" and "Anthrazit".
  tree->SetSelected(alu->Item(1));

  auto* list = Place<TListView>(form, 344, 8, 268, 120);
  list->SetViewStyle(vsReport);
  list->SetRowSelect(true);
  list->SetHideSelection(false);
  list->SetGridLines(true);
  list->SetCheckboxes(true);
  const char* columns[] = {"Artikel", "Breite", "Preis"};
  for (const char* caption : columns) {
    TListColumn* column = list->Columns()->Add();
    column->SetCaption(caption);
    // The comparison is of pointers into the columns array. Only the first caption, "Artikel",
    // gets 110 pixels and left alignment; the two number columns get 70 and right alignment.
    column->SetWidth(caption == columns[0] ? 110 : 70);
    column->SetAlignment(caption == columns[0] ? taLeftJustify : taRightJustify);
  }
  const char* rows[][3] = {
      {"Rollo", "1000", "120,00"}, {"Jalousie", "800", "95,50"}, {"Markise", "3000", "780,00"}};
  for (auto& r : rows) {
    TListItem* item = list->Items()->Add();
    item->SetCaption(r[0]);
    item->SubItems()->Add(r[1]);
    item->SubItems()->Add(r[2]);
  }
  list->Items()->Item(0)->SetChecked(true);
  list->Items()->Item(1)->SetSelected(true);

  auto* date = Place<TDateTimePicker>(form, 8, 126, 150, 23);
  date->SetDateTime(EncodeDate(2026, 12, 24));
  auto* time = Place<TDateTimePicker>(form, 8, 155, 150, 23);
  time->SetKind(dtkTime);
  time->SetShowCheckbox(true);
  time->SetDateTime(EncodeDate(2026, 12, 24) + EncodeTime(14, 30, 0, 0));

  auto* calendar = Place<TMonthCalendar>(form, 344, 136, 268, 190);
  calendar->SetDate(EncodeDate(2026, 12, 24));

  auto* rich = Place<TRichEdit>(form, 8, 186, 328, 140);
  rich->Lines()->Add("Angebot Nr. 4711");
  rich->Lines()->Add(Utf8ToAnsi("Sehr geehrte Damen und Herren, wir bieten Ihnen die Rollos in "
                                "der gewünschten Breite an."));
  rich->Lines()->Add("Lieferung in zwei Wochen");
  rich->Lines()->Add("Montage vor Ort");
  // "Angebot Nr. 4711" is 16 characters, so start 0 and length 16 select the whole first line,
  // which becomes bold, 12 point and centred.
  rich->SetSelStart(0);
  rich->SetSelLength(16);
  rich->SelAttributes()->SetStyle(TFontStyles{fsBold});
  rich->SelAttributes()->SetSize(12);
  rich->Paragraph()->SetAlignment(taCenter);
  rich->SetSelStart(rich->Lines()->Strings(0).size() + 1 + rich->Lines()->Strings(1).size() + 1);
  rich->SetSelLength(static_cast<int>(rich->Lines()->Strings(2).size()));
  rich->SelAttributes()->SetColor(clRed);
  rich->Paragraph()->SetNumbering(nsBullet);
  rich->SetSelStart(rich->SelStart() + rich->SelLength() + 1);
  rich->Paragraph()->SetNumbering(nsBullet);
  rich->SetSelLength(0);
  // The tree takes the focus, so the list view's and the check list's current items show
  // unfocused.
  tree->SetFocus();
}

// The import's windows stand on their own: their rows build one and take its picture.
void GrabStatusWindow(TBitmap& picture, bool finished) {
  // The import component supplies the window's title and options. The counts differ by state.
  // Running: 120 of a range of 300. Finished: 300 read, 296 added, 2 errors and 2 skipped, which
  // add up to 300, plus the result shown.
  TDataImportBaseComponent import(nullptr);
  import.TitleStatus = "Schritt 1, Einlesen der Daten ..";
  import.Options = TSMIOptions{soExtendedStatistic, soUseAnimatedControl};
  TSMIStatusForm window(nullptr, import);
  TSMIStatistic statistic;
  statistic.TotalImported = finished ? 300 : 120;
  statistic.TotalAdded = finished ? 296 : 118;
  statistic.TotalErrors = 2;
  statistic.TotalSkipped = finished ? 2 : 0;
  window.SetRange(300);
  window.Show();
  // The position passed is TotalImported, so the bar stands at 120 of 300 while running and at 300
  // of 300 when finished.
  window.ShowProgress(import.TitleStatus, statistic.TotalImported, statistic);
  if (finished) window.ShowResult(SImportSucceeded(), statistic);
  Application()->ProcessMessages();
  GrabWindow(&window, picture);
  // Hidden after the grab; the window is a local and ends with the function.
  window.Hide();
}

// Five parameters, one per editor kind (edit, check box, combo box, list box, memo), each with a
// caption and a value. The combo and the list also get their choices, among which "mittel" and
// "gelb" stand.
void GrabParameterDialog(TBitmap& picture) {
  TDataImportBaseComponent import(nullptr);
  auto add = [&](const char* caption, TSMIParameterEditor editor, const char* value) {
    TSMIParameter* parameter = import.Parameters()->Add();
    parameter->SetCaption(Utf8ToAnsi(caption));
    parameter->SetParameterEditor(editor);
    parameter->Value = Variant(Utf8ToAnsi(value));
    return parameter;
  };
  std::vector<TSMIParameter*> asked = {
      add("Kunde", ipeEdit, "Meier"), add("Eilig", ipeCheckBox, "Wahr (True)"),
      add("Größe", ipeCombobox, "mittel"), add("Farbe", ipeListBox, "gelb"),
      add("Notiz", ipeMemo, "Bitte bis Freitag\r\nliefern")};
  asked[2]->ParamPromptValues()->SetText(Utf8ToAnsi("klein\r\nmittel\r\ngroß"));
  asked[3]->ParamPromptValues()->SetText("rot\r\ngelb\r\nblau");
  // The dialog is built from the parameter list, so the five editors appear in the order they were
  // added.
  TSMIParameterDialog dialog(nullptr, asked);
  dialog.Show();
  Application()->ProcessMessages();
  GrabWindow(&dialog, picture);
  dialog.Hide();
}

// A form of the data controls on a small article table, standing on its second record.
void DataControlsForm(TForm& form) {
  // Seven fields and three records. A 40 x 30 picture of a navy triangle on sky blue is serialized
  // for the picture field.
  auto* table = new TMemTable(&form);
  table->FieldDefs()->Add("NR", ftInteger);
  table->FieldDefs()->Add("NAME", ftString, 30);
  table->FieldDefs()->Add("PREIS", ftFloat);
  table->FieldDefs()->Add("EINHEIT", ftString, 10);
  table->FieldDefs()->Add("LAGER", ftBoolean);
  table->FieldDefs()->Add("NOTIZ", ftMemo);
  table->FieldDefs()->Add("BILD", ftGraphic);
  table->Open();
  TBitmap picture;
  picture.SetSize(40, 30);
  picture.Canvas()->Brush()->SetColor(clSkyBlue);
  picture.Canvas()->FillRect(Rect(0, 0, 40, 30));
  picture.Canvas()->Brush()->SetColor(clNavy);
  picture.Canvas()->Pen()->SetColor(clNavy);
  picture.Canvas()->Polygon({Point(4, 26), Point(20, 6), Point(36, 26)});
  TStringStream bytes;
  picture.SaveToStream(&bytes);
  const char* rows[][4] = {
      {"Rollo Basis", "49,9", "Stück", "Ohne Montage"},
      {"Plissee Duo", "129,5", "Stück", "Maßanfertigung\r\nLieferzeit 3 Wochen"},
      {"Stoffbahn", "18,75", "Meter", ""}};
  // nr is incremented while NR is written, so the stock test sees it one ahead. Record 1 has nr 2
  // (in stock), record 2 has nr 3 (not in stock), record 3 has nr 4 (in stock).
  int nr = 1;
  for (const auto& row : rows) {
    table->Append();
    table->FieldByName("NR")->SetAsInteger(nr++);
    table->FieldByName("NAME")->SetAsString(Utf8ToAnsi(row[0]));
    table->FieldByName("PREIS")->SetAsString(row[1]);
    table->FieldByName("EINHEIT")->SetAsString(Utf8ToAnsi(row[2]));
    table->FieldByName("LAGER")->SetAsBoolean(nr != 3);
    table->FieldByName("NOTIZ")->SetAsString(Utf8ToAnsi(row[3]));
    table->FieldByName("BILD")->SetAsString(bytes.DataString());
    table->Post();
  }
  // First then Next leaves the table on the second record, "Plissee Duo" with its two-line note,
  // which the controls show.
  table->First();
  table->Next();
  auto* source = new TDataSource(&form);
  source->SetDataSet(table);
  auto* navigator = Place<TDBNavigator>(form, 8, 8, 240, 25);
  navigator->SetDataSource(source);
  // Labels stand at x 8, 3 pixels below their control's top, so their text lines up with the edits
  // beside them.
  const auto label = [&](int top, const char* caption) {
    Place<TLabel>(form, 8, top + 3, 60, 16)->SetCaption(Utf8ToAnsi(caption));
  };
  // Same as bound in AllControls: attaches a control to the source and a field and returns it for
  // chaining.
  const auto bind = [&](auto* control, const char* field) {
    control->SetDataSource(source);
    control->SetDataField(field);
    return control;
  };
  label(44, "Nummer");
  bind(Place<TDBText>(form, 76, 47, 60, 16), "NR");
  label(68, "Artikel");
  auto* name = bind(Place<TDBEdit>(form, 76, 68, 172, 21), "NAME");
  label(96, "Preis");
  bind(Place<TDBEdit>(form, 76, 96, 80, 21), "PREIS");
  label(124, "Einheit");
  // The unit combo is a drop-down list whose items match the units stored in the records, so the
  // record's value shows as its selection.
  auto* unit = Place<TDBComboBox>(form, 76, 124, 80, 21);
  unit->SetStyle(csDropDownList);
  for (const char* item : {"Stück", "Meter", "Paar"})
    unit->Items()->Add(Utf8ToAnsi(item));
  bind(unit, "EINHEIT");
  bind(Place<TDBCheckBox>(form, 170, 126, 80, 17), "LAGER")->SetCaption("Lager");
  label(152, "Notiz");
  bind(Place<TDBMemo>(form, 76, 152, 172, 50), "NOTIZ");
  auto* image = bind(Place<TDBImage>(form, 256, 44, 56, 56), "BILD");
  image->SetTabStop(false);
  // The article-name edit takes the focus.
  name->SetFocus();
}

// The message box as the library shows it (a form of its own, so its window is the picture).
Shot MessageBoxShot(const char* state, const AnsiString& text, const AnsiString& helpText,
                    bool question, bool unfold = false) {
  // The message box is a window of its own, so Build does nothing and the form stays 1 x 1. Grab
  // creates the box, fills in the text, the help text and a fixed caption, shows it, unfolds the
  // help when asked, grabs it and hides it. The unique_ptr destroys the box when Grab returns. The
  // lambda copies the strings because it runs after this function has returned.
  return {"TFSB_BOX",
          state,
          1,
          1,
          [](TForm&) {},
          [=](TForm&, TBitmap& picture) {
            std::unique_ptr<TFSB_BOX> box(CreateMessageBox());
            box->SetUp(text, helpText, "Rasterpreise", question);
            box->Show();
            // The help opens through the question box's or the statement box's help member,
            // whichever matches the box's kind.
            if (unfold) box->ShowHelp(question ? box->FBhelpQ : box->FBhelpS);
            Application()->ProcessMessages();
            GrabWindow(box.get(), picture);
            box->Hide();
          }};
}

// "Zeile 1" to "Zeile count", joined by CR LF with no break after the last: count 3 gives "Zeile
// 1\r\nZeile 2\r\nZeile 3". Count 0 gives an empty string.
AnsiString NumberedLines(int count) {
  AnsiString text;
  for (int i = 1; i <= count; ++i)
    text += "Zeile " + std::to_string(i) + (i < count ? "\r\n" : "");
  return text;
}

// Runs a common dialog and takes its picture once its folder has been read, then cancels it.
void GrabCommonDialog(const std::function<void()>& execute, TBitmap& picture) {
  // The hook hands over the dialog as a shared pointer, but only a weak one is kept. This function
  // does not extend the dialog's life, and it sees the dialog as gone once it closes.
  std::weak_ptr<TDialogDriving> shown;
  ui_hooks::CommonDialogShown = [&](std::shared_ptr<TDialogDriving> dialog) { shown = dialog; };
  int ticks = 0;
  // A 50 ms timer waits for the dialog to show. Because of the short-circuit, the counter moves
  // only while the dialog is up, so the grab comes on the sixth tick seen with the dialog showing,
  // about 300 ms after it appears. The dialog is then closed with mrCancel, which lets execute
  // return.
  TTimerId timer = PlatformServices().StartTimer(50, [&] {
    auto dialog = shown.lock();
    if (dialog == nullptr || !dialog->Showing() || ++ticks < 6) return;
    dialog->Grab(picture);
    dialog->Close(mrCancel);
  });
  // The guard stops the timer and clears the hook on every way out, an exception from execute
  // included.
  TScopeGuard reset([timer] {
    PlatformServices().StopTimer(timer);
    ui_hooks::CommonDialogShown = nullptr;
  });
  execute();
  // An empty picture means the timer never grabbed, so the row fails.
  if (picture.Width() == 0) throw Exception("the dialog did not show");
}

// A form of the layer that shows modally (message dialog, input query), taken once it has
// painted, then cancelled.
void GrabModalForm(const std::function<void()>& execute, TBitmap& picture) {
  // The hook keeps the last form shown. The 50 ms timer grabs it once; the width test stops any
  // later tick from grabbing again. Setting the modal result to mrCancel ends the modal run, so
  // execute returns.
  TCustomForm* shown = nullptr;
  ui_hooks::FormShown = [&](TCustomForm* form, bool) { shown = form; };
  TTimerId timer = PlatformServices().StartTimer(50, [&] {
    if (shown == nullptr || picture.Width() != 0) return;
    GrabWindow(shown, picture);
    shown->SetModalResult(mrCancel);
  });
  TScopeGuard reset([timer] {
    PlatformServices().StopTimer(timer);
    ui_hooks::FormShown = nullptr;
  });
  execute();
  if (picture.Width() == 0) throw Exception("the form did not show");
}

// A folder of price lists for the file dialog's picture.
AnsiString SampleFolder() {
  // A fixed folder under /tmp with an "Archiv" subfolder and three one-character files. The
  // open-dialog row calls this twice; the second call only rewrites the same files.
  const std::string folder = "/tmp/uishots-dialog";
  std::filesystem::create_directories(folder + "/Archiv");
  for (const char* name : {"Preise 2024.xls", "Raster Fenster.xls", "Raster Türen.xls"})
    std::ofstream(folder + "/" + name) << "x";
  return FromNativePath(folder);
}

// The letter editor: the editor with its toolbar per option word, its context menu over text
// and over a selection, the pack's font form (both pages) and list form.
std::vector<Shot> LetterEditorShots() {
  std::vector<Shot> shots;
  // Searches the row form's components from the last created, so the dialog the row's Build made
  // is the one taken.
  const auto grabForm = [](TForm& form, TBitmap& picture) {
    for (int i = form.ComponentCount() - 1; i >= 0; --i)
      if (auto* shown = dynamic_cast<TCustomForm*>(form.Components(i))) {
        GrabWindow(shown, picture);
        return;
      }
    throw Exception("no form to grab");
  };
  // The font form gets values for the fields named in Mask: "Liberation Serif" at 14 point, bold,
  // navy, with character spacing 2 and a vertical shift of -30, plus a preview text. For the
  // advanced row, that page is chosen before the form shows.
  const auto fontForm = [](TForm& form, bool advanced) {
    auto* dialog = new TfrmRVFont(&form, "Tahoma");
    TRVFontFormValues values;
    values.Mask = {rvffFontName, rvffSize,      rvffBold,        rvffItalic, rvffUnderline,
                   rvffColor,    rvffCharScale, rvffCharSpacing, rvffVShift};
    values.Font.FontName = "Liberation Serif";
    values.Font.Size = 14;
    values.Font.Style = {fsBold};
    values.Font.Color = clNavy;
    values.Font.CharSpacing = 2;
    values.Font.VShift = -30;
    dialog->SetValues(values);
    dialog->SetPreviewText(Utf8ToAnsi("Sehr geehrte Damen und Herren"));
    if (advanced) dialog->ShowAdvancedPage();
    dialog->Show();
  };
  // A letter editor as letteredit shows it: the toolbar of the option word over the editor.
  const auto letter = [](TForm& form, std::uint16_t options) {
    SetLibraryMode(true);
    auto* panel = Place<TPanel>(form, 0, 0, form.ClientWidth(), 77);
    panel->SetAlign(alTop);
    panel->SetBevelOuter(bvNone);
    panel->SetCaption("");
    auto* editor = Place<TRVEdit>(form, 0, 77, form.ClientWidth(), form.ClientHeight() - 77);
    editor->SetAlign(alClient);
    editor->SetColor(clWindow);
    ApplyEditorOptions(editor);
    ProviderApplication = &form;
    TRulerPair rulers;
    RegisterEditors({editor}, {nullptr}, {options}, {}, rulers, panel, &form, TTextBlockEvent(),
                    nullptr);
    TFontInfo bold;
    bold.Style.Include(fsBold);
    // The bold style is added to the editor's style sheet; its number is used for "Angebot".
    const int boldNo = editor->Style()->AddTextStyle(bold);
    editor->AddNL(Utf8ToAnsi("Sehr geehrte Damen und Herren,"), 0, 0);
    editor->AddNL(Utf8ToAnsi("anbei erhalten Sie unser "), 0, 0);
    // The last two pieces pass -1 as their paragraph number where the first two pass 0. Their
    // texts run on from "unser " without line breaks, with "Angebot" in bold.
    editor->AddNL("Angebot", boldNo, -1);
    editor->AddNL(Utf8ToAnsi(" für die Rollos nach Maß."), 0, -1);
    editor->Format();
    editor->SetFocus();
    ActivateEditor(editor);
    return editor;
  };
  // Option words and the names of their pictures. The names are the decimal values of the words:
  // 14 | 128 = 142, 1 | 2 | 8 = 11, 14 | 16 | 32 | 64 = 126.
  const std::pair<std::uint16_t, const char*> words[] = {{14, "toolbar-14"},
                                                         {6, "toolbar-6"},
                                                         {14 | 128, "toolbar-142"},
                                                         {1 | 2 | 8, "toolbar-11"},
                                                         {14 | 16 | 32 | 64, "toolbar-126"}};
  // The word is copied into options by value, because the Build function runs long after this loop
  // is over.
  for (const auto& [word, state] : words)
    shots.push_back({"TLetterEditor", state, 640, 240,
                     [=, options = word](TForm& form) { letter(form, options); }});
  // The editor gets word 14. For the selection state a range is selected first. Messages then run
  // before the controller's popup menu is pointed at the editor.
  const auto contextMenu = [=](TForm& form, bool selection) {
    TRVEdit* editor = letter(form, 14);
    if (selection) editor->SetSelectionBounds(2, 1, 2, 8);
    Application()->ProcessMessages();
    ExistingController()->RVAPopupMenu->SetPopupComponent(editor);
  };
  // Works like GrabMenu, but for the controller's popup menu, opened 60 by 120 pixels into the
  // form's client area over the text, and without key presses.
  const auto grabContextMenu = [](TForm& form, TBitmap& picture) {
    TRVAPopupMenu* menu = ExistingController()->RVAPopupMenu;
    bool grabbed = false;
    ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
      if (grabbed) return;
      Application()->ProcessMessages();
      GrabWindow(window, picture);
      grabbed = true;
      EndMenu();
    };
    const TPoint at = form.ClientToScreen(Point(60, 120));
    menu->Popup(at.X, at.Y);
    ui_hooks::MenuOpened = nullptr;
    if (!grabbed) throw Exception("the menu did not open");
  };
  shots.push_back({"TRVAPopupMenu", "over-text", 640, 240,
                   [=](TForm& form) { contextMenu(form, false); }, grabContextMenu});
  shots.push_back({"TRVAPopupMenu", "over-selection", 640, 240,
                   [=](TForm& form) { contextMenu(form, true); }, grabContextMenu});
  shots.push_back(
      {"TfrmRVFont", "font-page", 10, 10, [=](TForm& form) { fontForm(form, false); }, grabForm});
  shots.push_back({"TfrmRVFont", "advanced-page", 10, 10,
                   [=](TForm& form) { fontForm(form, true); }, grabForm});
  shots.push_back({"TfrmRVList", "paste-special", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVList(&form, "Tahoma");
                     dialog->SetTexts(Utf8ToAnsi("Einfügen als"), Utf8ToAnsi("&Einfügen als:"));
                     dialog->AddItem("RVF Format", 1);
                     dialog->AddItem("Rich Text Format", 2);
                     dialog->AddItem("Text", 3);
                     dialog->AddItem("Unicode-Text", 4);
                     dialog->Show();
                   },
                   grabForm});
  // Objects and background: a document background picture with a line and a picture, the
  // item-property form's two pages, the background form and the link dialog's two pages.
  const auto samplePicture = [](int w, int h, bool pattern) {
    // Returns PNG-encoded bytes. With pattern, 8-pixel squares alternate between the cream fill
    // and a pale blue. Without it, a blue block covers x strictly between w/4 and 3w/4 and y below
    // h/3: for 60 x 40 that is x 16 to 44 and y 14 to 39.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(255, 250, 235));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (pattern ? ((x / 8 + y / 8) % 2 == 0) : (x > w / 4 && x < w * 3 / 4 && y > h / 3))
          image.setPixelColor(x, y, pattern ? QColor(235, 242, 255) : QColor(40, 110, 190));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return TRVPictureData{"TPngImage", bytes, 0, 0};
  };
  // The document background is read, given the tiled 32 x 32 pattern and a left margin of 20, and
  // written back. Then come a 2-pixel navy line, the picture with 6 pixels of spacing, and text
  // that continues the picture's paragraph.
  shots.push_back({"TLetterEditor", "background-picture", 640, 300, [=](TForm& form) {
                     TRVEdit* editor = letter(form, 14);
                     TRVBackground back = GetBackground(editor->RVData());
                     back.Picture = samplePicture(32, 32, true);
                     back.Style = bsTiled;
                     back.LeftMargin = 20;
                     SetBackground(*editor, back);
                     editor->RVData().AddBreakEx({2, rvbsLine, clNavy});
                     editor->RVData().AddPictureEx("", samplePicture(60, 40, false), 0,
                                                   rvvaBaseline);
                     // Right after AddPictureEx, item ItemCount() - 1 is the picture itself.
                     editor->RVData().SetItemSpacing(editor->ItemCount() - 1, 6);
                     editor->RVData().AddNL(Utf8ToAnsi(" Bild mit Abstand"), 0, -1);
                     editor->Format();
                   }});
  // Static so the sample document lives on after the Build function returns, while the
  // item-property form it was handed stays up until the grab. It is cleared at each call.
  static TRVDocument objectSample;
  const auto itemForm = [=](TForm& form, bool line) {
    objectSample.Clear();
    objectSample.AddPictureEx("", samplePicture(60, 40, false), 0, rvvaMiddle);
    objectSample.SetItemSpacing(0, 4);
    objectSample.AddBreakEx({3, rvbsLine, clMaroon});
    auto* dialog = new TfrmRVItemProp(&form, "Tahoma");
    // The picture opener always declines, so no file dialog opens from the form.
    dialog->OpenPicture = [](AnsiString&) { return false; };
    // Item 0 is the picture and the last item is the line; the line row passes the last index.
    dialog->SetItem(objectSample, line ? objectSample.ItemCount() - 1 : 0);
    dialog->Show();
  };
  shots.push_back({"TfrmRVItemProp", "picture-page", 10, 10,
                   [=](TForm& form) { itemForm(form, false); }, grabForm});
  shots.push_back({"TfrmRVItemProp", "line-page", 10, 10,
                   [=](TForm& form) { itemForm(form, true); }, grabForm});
  shots.push_back({"TfrmRVBack", "background", 10, 10,
                   [=](TForm& form) {
                     auto* dialog = new TfrmRVBack(&form, "Tahoma");
                     dialog->OpenPicture = [](AnsiString&) { return false; };
                     TRVBackground back;
                     back.Color = static_cast<TColor>(0xF0FAFF);
                     back.Picture = samplePicture(32, 32, true);
                     back.Style = bsTiled;
                     back.LeftMargin = 40;
                     back.TopMargin = 20;
                     dialog->SetValues(back);
                     dialog->Show();
                   },
                   grabForm});
  const auto linkForm = [](TForm& form, bool attributes) {
    // The hyperlink form is registered before one is created.
    RegisterHyperlinkPropertyForm();
    auto* dialog = new TTRVActionPropertyHyperLink(&form);
    dialog->TextColor = clBlue;
    dialog->HoverTextColor = clRed;
    dialog->TextBackColor = clNone;
    dialog->HoverTextBackColor = clNone;
    dialog->txtText->SetText("Unsere Preisliste");
    dialog->txtTarget->SetText("https://www.beispiel.de/preise");
    dialog->Show();
    // The attributes page is chosen after Show, on the form as it stands.
    if (attributes) dialog->PageControl1->SetActivePage(dialog->TabSheet2);
  };
  shots.push_back({"TTRVActionPropertyHyperLink", "link-page", 10, 10,
                   [=](TForm& form) { linkForm(form, false); }, grabForm});
  shots.push_back({"TTRVActionPropertyHyperLink", "attributes-page", 10, 10,
                   [=](TForm& form) { linkForm(form, true); }, grabForm});
  return shots;
}

// Search and colours: the find dialog over a letter with its last match selected, the colour
// picker as it drops down, the fill-colour form and the colour picker button.
// The letteredit window (menu bar, toolbar, ruler, editor) with one of its menus open: the
// window's picture with the menu's drawn over it where it stands.
std::vector<Shot> LetterEditWindowShots() {
  std::vector<Shot> shots;
  // Builds the letteredit window as a component of the row form, 700 x 330, with the toolbar for
  // word 14, two paragraphs of text, and the editor focused and activated. The row form itself
  // stays 10 x 10, because every picture of this group comes from Grab.
  const auto build = [](TForm& form) {
    SetLibraryMode(true);
    auto* window = new TLetterEditForm(&form);
    window->SetClientSize(700, 330);
    // Passing true creates the toolbar. The window is shown only after its text is formatted.
    window->Register(14, true);
    TRVEdit* editor = window->Editor;
    editor->AddNL(Utf8ToAnsi("Sehr geehrte Damen und Herren,"), 0, 0);
    editor->AddNL(Utf8ToAnsi("anbei erhalten Sie unser Angebot für die Rollos nach Maß."), 0, 0);
    editor->Format();
    window->Show();
    editor->SetFocus();
    ActivateEditor(editor);
  };
  // Makes a Grab function for one menu index; -1 takes the window alone.
  const auto grab = [](int menu) {
    return [menu](TForm& form, TBitmap& picture) {
      TLetterEditForm* window = nullptr;
      for (int i = 0; i < form.ComponentCount() && window == nullptr; ++i)
        window = dynamic_cast<TLetterEditForm*>(form.Components(i));
      if (window == nullptr) throw Exception("no letteredit window");
      Application()->ProcessMessages();
      // GrabWindow returns nothing, so returning its call ends the lambda once the window is in
      // the picture.
      if (menu < 0) return GrabWindow(window, picture);
      bool grabbed = false;
      ui_hooks::MenuOpened = [&](HMENU, TWinControl* opened) {
        if (grabbed) return;
        // One Down press highlights an item before the pictures are taken. The window and the
        // opened menu are grabbed separately and composed, since the menu is a window of its own.
        ui_input::Key(opened, VK_DOWN);
        Application()->ProcessMessages();
        TBitmap whole, shot;
        GrabWindow(window, whole);
        GrabWindow(opened, shot);
        const TPoint origin = window->ClientToScreen({0, 0});
        // The menu's offset from the window's client origin. The window's picture starts at that
        // origin too, so both pictures share coordinates.
        const int dx = opened->Left() - origin.X, dy = opened->Top() - origin.Y;
        // A long menu reaches below the window: the picture grows to hold it.
        picture.SetSize(std::max(whole.Width(), dx + shot.Width()),
                        std::max(whole.Height(), dy + shot.Height()));
        // Any part of the enlarged picture that neither window covers is filled with
        // clAppWorkSpace.
        picture.Canvas()->Brush()->SetColor(clAppWorkSpace);
        picture.Canvas()->FillRect(Rect(0, 0, picture.Width(), picture.Height()));
        picture.Canvas()->Draw(0, 0, &whole);
        picture.Canvas()->Draw(dx, dy, &shot);
        grabbed = true;
        EndMenu();
      };
      // OpenMenu does not return while the menu is open; the hook above does the work, and its
      // EndMenu lets OpenMenu return.
      window->MenuBar->OpenMenu(menu);
      ui_hooks::MenuOpened = nullptr;
      if (!grabbed) throw Exception("the menu did not open");
    };
  };
  // Menu indexes 4 and 7 have no rows here. Each listed index gives one picture, and -1 gives the
  // window alone.
  const std::pair<int, const char*> states[] = {
      {-1, "window"},     {0, "menu-datei"},     {1, "menu-bearbeiten"}, {2, "menu-text"},
      {3, "menu-absatz"}, {5, "menu-einfuegen"}, {6, "menu-tabelle"},    {8, "menu-extras"}};
  for (const auto& [menu, state] : states)
    shots.push_back({"TLetterEditForm", state, 10, 10, build, grab(menu)});
  return shots;
}

std::vector<Shot> SearchColorShots() {
  std::vector<Shot> shots;
  // Static, so the find dialog reported by the hook during Execute can still be reached from the
  // Grab function, which runs later. Weak, so this does not keep the dialog alive.
  static std::weak_ptr<TDialogDriving> findDialog;
  shots.push_back(
      {"TrvaFindDialog", "over-document", 620, 330,
       [](TForm& form) {
         auto* editor = new TRVEdit(&form);
         editor->SetParent(&form);
         editor->SetAlign(alClient);
         editor->SetColor(clWindow);
         for (const char* line :
              {"Sehr geehrte Damen und Herren,", "",
               "anbei erhalten Sie unser Angebot für die Rollos nach Maß. Der Rasterpreis",
               "ergibt sich aus Breite und Höhe; den Rasterpreis je Stück finden Sie in der",
               "Tabelle der Anlage.", "", "Mit freundlichen Grüßen"})
           editor->AddNL(Utf8ToAnsi(line), 0, 0);
         editor->Format();
         editor->SetFocus();
         // The actions module is created for its find action. The action's control is the editor,
         // so Execute searches there.
         auto* module = new TrvActionsResource(&form);
         module->rvActionFind1->SetControl(editor);
         // The hook is set only around Execute, to catch the dialog that call shows.
         ui_hooks::CommonDialogShown = [](std::shared_ptr<TDialogDriving> d) { findDialog = d; };
         module->rvActionFind1->Execute();
         ui_hooks::CommonDialogShown = nullptr;
         module->rvActionFind1->Dialog()->SetFindText("Rasterpreis");
         // The search starts at the very beginning and runs down twice. "Rasterpreis" occurs twice
         // in the text, so the second search selects the last match.
         editor->SelectPositions(0, 0);
         editor->SearchText(u"Rasterpreis", TRVSearchOptions{rvsoDown});
         editor->SearchText(u"Rasterpreis", TRVSearchOptions{rvsoDown});
         editor->SetFocus();
         // The dialog goes 30 and 170 pixels from the form's corner. The Grab draws its picture at
         // the same offset, which lines up because the row's form has no border.
         module->rvActionFind1->Dialog()->SetLeft(form.Left() + 30);
         module->rvActionFind1->Dialog()->SetTop(form.Top() + 170);
         Application()->ProcessMessages();
       },
       [](TForm& form, TBitmap& picture) {
         GrabWindow(&form, picture);
         auto dialog = findDialog.lock();
         if (dialog == nullptr) throw Exception("the find dialog did not show");
         TBitmap window;
         dialog->Grab(window);
         // The dialog's picture goes over the form's picture at the offset the Build gave the
         // dialog.
         picture.Canvas()->Draw(30, 170, &window);
         dialog->Close(2);
       }});
  shots.push_back({"TfrmColor", "drop-down", 10, 10,
                   [](TForm& form) {
                     auto* picker = new TfrmColor(&form);
                     // The picker drops down at screen position 200, 200; hot index 22 marks one
                     // swatch as under the mouse.
                     picker->Init(clWindowText, nullptr, clNone, static_cast<TColor>(0x0000FF));
                     picker->Popup(Bounds(200, 200, 0, 0));
                     picker->Grid->SetHotIndex(22);
                   },
                   [](TForm& form, TBitmap& picture) {
                     for (int i = form.ComponentCount() - 1; i >= 0; --i)
                       if (auto* picker = dynamic_cast<TfrmColor*>(form.Components(i))) {
                         Application()->ProcessMessages();
                         GrabWindow(picker, picture);
                         return;
                       }
                     throw Exception("no picker");
                   }});
  shots.push_back({"TfrmRVFillColor", "paragraph", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVFillColor(&form, "Tahoma");
                     // Two targets, "Text" and "Absatz"; index 1 chooses "Absatz". Padding gets
                     // four values, with the fourth side switched off.
                     dialog->AddTarget("Text", 4);
                     dialog->AddTarget("Absatz", 3);
                     dialog->SetTargetIndex(1);
                     dialog->SetChosenColor(static_cast<TColor>(0xCCFFCC));
                     const int padding[4] = {6, 2, 6, 2};
                     const bool sides[4] = {true, true, true, false};
                     dialog->SetPadding(padding, sides);
                     dialog->Show();
                   },
                   [](TForm& form, TBitmap& picture) {
                     for (int i = form.ComponentCount() - 1; i >= 0; --i)
                       if (auto* dialog = dynamic_cast<TfrmRVFillColor*>(form.Components(i))) {
                         Application()->ProcessMessages();
                         GrabWindow(dialog, picture);
                         return;
                       }
                     throw Exception("no form");
                   }});
  shots.push_back({"TRVColorPickerButton", "chosen", 120, 40, [](TForm& form) {
                     // A picker button with a chosen colour and, beside it, a narrower one with
                     // none set.
                     auto* button = Place<TRVColorPickerButton>(form, 10, 9, 60, 22);
                     button->SetChosenColor(static_cast<TColor>(0x0066FF));
                     Place<TRVColorPickerButton>(form, 80, 9, 30, 22);
                   }});
  return shots;
}

// Printing: a page of the print preview with header and footer, and the page set-up form.
std::vector<Shot> PrintingShots() {
  std::vector<Shot> shots;
  // Same search as in LetterEditorShots: the last-created form the row form owns.
  const auto grabForm = [](TForm& form, TBitmap& picture) {
    for (int i = form.ComponentCount() - 1; i >= 0; --i)
      if (auto* shown = dynamic_cast<TCustomForm*>(form.Components(i))) {
        GrabWindow(shown, picture);
        return;
      }
    throw Exception("no form to grab");
  };
  // The whole sheet, and at 100 % where the sheet is larger than the window and scrolls.
  for (const auto& [state, zoom] : {std::pair<const char*, int>{"page-with-header-and-footer", 0},
                                    std::pair<const char*, int>{"zoomed-scrolling", 100}})
    shots.push_back({"TfrmRVPreview", state, 10, 10,
                     [zoom](TForm& form) {
                       // A document of a bold 14-point heading, an empty line, a greeting, 40 long
                       // numbered paragraphs and a closing, enough for several pages so that page
                       // 2 exists.
                       auto* style = new TRVStyle(&form);
                       TFontInfo heading;
                       heading.Size = 14;
                       heading.Style.Include(fsBold);
                       const int bold = style->AddTextStyle(heading);
                       auto* editor = new TRVEdit(&form);
                       editor->SetStyle(style);
                       editor->AddNL("Angebot Nr. 4711", bold, 0);
                       editor->AddNL("", 0, 0);
                       editor->AddNL("Sehr geehrte Damen und Herren,", 0, 0);
                       for (int i = 0; i < 40; ++i)
                         editor->AddNL(Utf8ToAnsi("wir bieten Ihnen die Rollos in den gewünschten "
                                                  "Maßen an; Lieferung und Montage sind im Preis "
                                                  "enthalten. Position ") +
                                           std::to_string(i + 1) + ".",
                                       0, 0);
                       editor->AddNL(Utf8ToAnsi("Mit freundlichen Grüßen"), 0, 0);
                       editor->Format();
                       // Header and footer texts are global settings that DrawHeaderFooter reads;
                       // the page-setup row sets the same values.
                       HeaderInfo()->Text = "- &p -";
                       FooterInfo()->Text = "Seite &p von &P";
                       FooterInfo()->Alignment = 1;
                       auto* print = new TRVPrint(&form);
                       print->AssignSource(editor);
                       // Each page is prepainted with the header and footer for its number, with
                       // the total page count taken from the same print object.
                       print->OnPagePrepaint = TRVPagePrepaintEvent(
                           print, [print](TObject*, int pageNo, TCanvas* canvas, bool, const TRect&,
                                          const TRect& area) {
                             DrawHeaderFooter(canvas, pageNo, print->PagesCount(), area);
                           });
                       // Pages are formatted before the preview gets the print object and is told
                       // to show page 2.
                       print->FormatPages();
                       auto* preview = new TfrmRVPreview(&form, "Tahoma");
                       preview->SetPrint(print);
                       // The page-setup callback declines.
                       preview->SetPageSetup([] { return false; });
                       preview->SetPageNo(2);
                       // Zoom 0 for the whole sheet, 100 for the scrolling view.
                       preview->SetZoom(zoom);
                       preview->Show();
                     },
                     grabForm});
  shots.push_back({"TfrmRVPageSetup", "margins-and-header", 10, 10,
                   [](TForm& form) {
                     auto* print = new TRVPrint(&form);
                     // Four margins on the print object; the page-setup form then reads them
                     // through SetUp.
                     print->SetMargins(25, 20, 15, 20);
                     HeaderInfo()->Text = "- &p -";
                     FooterInfo()->Text = "Seite &p von &P";
                     auto* setup = new TfrmRVPageSetup(&form, "Tahoma");
                     setup->SetUp(print);
                     setup->Show();
                   },
                   grabForm});
  return shots;
}

// The picture dialogs with a generated picture (a sky, a hill and a sun) and the progress window.
TBitmap32& SamplePicture(TBitmap32& bitmap, int width, int height) {
  // Each pixel is sun, hill or sky, tested in that order. The hill's top line is 2h/3 minus x(w -
  // x)/(4w), highest in the middle: for 600 x 400 at x = 300 that is 266 - 90000/2400 = 266 - 37 =
  // 229, and 266 at the edges. The sun is the disc of radius h/8 around (3w/4, h/4), here radius
  // 50 around (450, 100). Green and blue grow with y.
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool hill = y > height * 2 / 3 - (x * (width - x)) / (width * 4);
      const int dx = x - width * 3 / 4, dy = y - height / 4;
      const bool sun = dx * dx + dy * dy < (height / 8) * (height / 8);
      bitmap.SetPixel(x, y,
                      sun    ? Color32(250, 210, 40)
                      : hill ? Color32(40, 120 + (y * 80) / height, 50)
                             : Color32(90, 150, 200 + (y * 50) / height));
    }
  return bitmap;
}

std::vector<Shot> PictureDialogShots() {
  std::vector<Shot> shots;
  const auto grabForm = [](TForm& form, TBitmap& picture) {
    for (int i = form.ComponentCount() - 1; i >= 0; --i)
      if (auto* shown = dynamic_cast<TCustomForm*>(form.Components(i))) {
        GrabWindow(shown, picture);
        return;
      }
    throw Exception("no form to grab");
  };
  shots.push_back({"TResizeDlg", "scale-50", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TResizeDlg(&form);
                     // The resize dialog's own image gets a 600 x 400 picture before it shows;
                     // then the scale bar is set to 50.
                     SamplePicture(*dialog->Image->Bitmap(), 600, 400);
                     dialog->Show();
                     dialog->sbScale->SetPosition(50);
                   },
                   grabForm});
  shots.push_back({"TRotateDlg", "turned-90", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TRotateDlg(&form);
                     SamplePicture(*dialog->Source(), 240, 160);
                     dialog->Show();
                     // The click handler is called directly with its own control as the sender.
                     dialog->AngelClick(dialog->Angel);
                   },
                   grabForm});
  shots.push_back({"TPictureSchredderDlg", "many-strips", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TPictureSchredderDlg(&form);
                     TBitmap32 tall;
                     // A 300 x 2600 picture, tall enough to split into many strips. It goes
                     // through a TBitmap because LoadSplitPicture takes one.
                     SamplePicture(tall, 300, 2600);
                     TBitmap bitmap;
                     bitmap.Assign(&tall);
                     dialog->LoadSplitPicture(&bitmap);
                     dialog->Show();
                     // The button is put down and its click handler called.
                     dialog->Fthree->SetDown(true);
                     dialog->FthreeClick(dialog->Fthree);
                   },
                   grabForm});
  shots.push_back({"TFPercenter", "second-strip", 10, 10,
                   [](TForm&) { ShowProgress("<b>Bilder aufteilen..", 1, 4, 2); },
                   [](TForm&, TBitmap& picture) {
                     GrabWindow(ProgressWindow(), picture);
                     CloseProgress();
                   }});
  // Tables: merged and coloured cells, a borderless table with its grid, the table forms.
  const auto tableEditor = [](TForm& form, bool borderless) {
    auto* editor = Place<TRVEdit>(form, 0, 0, form.ClientWidth(), form.ClientHeight());
    editor->SetAlign(alClient);
    editor->AddNL(Utf8ToAnsi(borderless ? "Tabelle ohne Rahmen:" : "Angebot:"), 0, 0);
    TRVTableItemInfo* t = editor->AddTable(3, 4, 0);
    const char* texts[3][4] = {{"Artikel", "", "Preis", ""},
                               {"Rollo", "120 x 80", "45,00", "EUR"},
                               {"Jalousie", "100 x 60", "59,50", "EUR"}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) {
        t->Cells(r, c)->AddNL(Utf8ToAnsi(texts[r][c]), 0, 0);
        t->Cells(r, c)->SetBestWidth(110);
      }
    editor->AddNL(Utf8ToAnsi("Mit freundlichen Grüßen"), 0, 0);
    editor->Format();
    // Borderless: no table or cell borders, and the table grid drawn dotted, which is a global
    // setting.
    if (borderless) {
      t->SetBorderWidth(0);
      t->SetCellBorderWidth(0);
      SetTableGridStyle(psDot);
    } else {
      t->SetBorderWidth(1);
      // The header cells are merged in pairs: "Artikel" with the empty cell beside it, and "Preis"
      // with its empty neighbour. Then the two header cells and one price cell are coloured, and
      // one size cell is centred vertically.
      t->SelectCells(0, 0, 1, 2);
      t->MergeSelectedCells(true);
      t->SelectCells(0, 2, 1, 2);
      t->MergeSelectedCells(true);
      t->Cells(0, 0)->SetColor(static_cast<TColor>(0xCCFFCC));
      t->Cells(0, 2)->SetColor(static_cast<TColor>(0xCCFFCC));
      t->Cells(2, 2)->SetColor(static_cast<TColor>(0x99FFFF));
      t->Cells(1, 1)->SetVAlign(rvcMiddle);
    }
    // The caret goes back to the start before the final layout.
    editor->TextCursor().setPosition(0);
    editor->Format();
  };
  shots.push_back({"TRVTableItemInfo", "merged-coloured", 560, 200,
                   [=](TForm& form) { tableEditor(form, false); }});
  shots.push_back({"TRVTableItemInfo", "borderless-grid", 560, 200,
                   [=](TForm& form) { tableEditor(form, true); }});
  shots.push_back({"TfrmInsTable", "default", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmInsTable(&form, "Tahoma");
                     dialog->SetValues(3, 4, -100);
                     dialog->Show();
                   },
                   grabForm});
  shots.push_back({"TfrmRVSplit", "merged-cell", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVSplit(&form, "Tahoma");
                     dialog->SetChoices(true, false, false);
                     dialog->Show();
                   },
                   grabForm});
  shots.push_back({"TfrmInteger", "rows", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmInteger(&form, "Tahoma");
                     dialog->SetTexts(Utf8ToAnsi("Zeilen hinzufügen"), "Anza&hl der Zeilen:");
                     dialog->SetRange(1, 100);
                     dialog->SetValue(1);
                     dialog->Show();
                   },
                   grabForm});
  shots.push_back({"TfrmRVTableSize", "three-by-four", 10, 10,
                   [](TForm& form) {
                     // The size popup opens at 0, 0. The mouse moves 4 pixels inside the cell
                     // three cells right of and two below the grid's origin, measured in the
                     // popup's cell size.
                     auto* popup = new TfrmRVTableSize(&form, "Tahoma", "Abbrechen");
                     popup->Popup(0, 0);
                     const int cell = TfrmRVTableSize::CellSize;
                     ui_input::MouseMove(popup, popup->pb->Left() + cell * 3 + 4,
                                         popup->pb->Top() + cell * 2 + 4);
                   },
                   grabForm});
  shots.push_back({"TfrmRVTableProp", "table-page", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVTableProp(&form, "Tahoma");
                     TRVDocument doc;
                     TRVTableItemInfo* t = doc.AddTable(2, 2, 0);
                     t->SetColor(static_cast<TColor>(0xCCFFCC));
                     dialog->Table->Load(*t);
                     dialog->Show();
                   },
                   grabForm});
  // The table's pages on the item-property form, and a table drawn with rules.
  static TRVDocument tableSample;
  // The document is static for the same reason as objectSample. The table-item page is registered
  // before the form is built, and the rules row switches to the page found by its component name.
  const auto tableItemForm = [](TForm& form, bool rules) {
    RegisterTableItemPropPage();
    tableSample.Clear();
    TRVTableItemInfo* t = tableSample.AddTable(2, 3, 0);
    t->SetColor(static_cast<TColor>(0xCCFFCC));
    t->SetVRuleWidth(1);
    t->SetHRuleWidth(2);
    t->SetHRuleColor(clNavy);
    t->SetHOutermostRule(true);
    auto* dialog = new TfrmRVItemProp(&form, "Tahoma");
    dialog->SetItem(tableSample, 0);
    if (rules)
      dialog->PageControl->SetActivePage(
          dynamic_cast<TTabSheet*>(dialog->FindComponent("tsRules")));
    dialog->Show();
  };
  shots.push_back({"TfrmRVItemProp", "table-page", 10, 10,
                   [=](TForm& form) { tableItemForm(form, false); }, grabForm});
  shots.push_back({"TfrmRVItemProp", "rules-page", 10, 10,
                   [=](TForm& form) { tableItemForm(form, true); }, grabForm});
  shots.push_back({"TRVTableItemInfo", "rules", 560, 200, [=](TForm& form) {
                     tableEditor(form, false);
                     // The editor is the form's first control, and item 1 of its data is the
                     // table, after the "Angebot:" paragraph.
                     auto* editor = dynamic_cast<TRVEdit*>(form.Controls(0));
                     TRVTableItemInfo* t = editor->RVData().GetTable(1);
                     t->SetCellHSpacing(6);
                     t->SetVRuleWidth(1);
                     t->SetVRuleColor(clGray);
                     t->SetHRuleWidth(2);
                     t->SetHRuleColor(clNavy);
                     t->SetHOutermostRule(true);
                     editor->Format();
                   }});
  return shots;
}

// Built once; main copies it and appends the other groups after it.
const std::vector<Shot>& Shots() {
  static const std::vector<Shot> shots = {
      {"TForm", "all-controls", 900, 760, AllControls},
      {"TLabel", "normal", 160, 30,
       [](TForm& form) {
         Place<TLabel>(form, 8, 8, 140, 16)->SetCaption(Utf8ToAnsi("Breite (Höhe)"));
       }},
      {"TEdit", "focused", 160, 37,
       [](TForm& form) {
         auto* edit = Place<TEdit>(form, 8, 8, 140, 21);
         edit->SetText("1000");
         edit->SetFocus();
       }},
      {"TEdit", "disabled", 160, 37,
       [](TForm& form) {
         auto* edit = Place<TEdit>(form, 8, 8, 140, 21);
         edit->SetText("1000");
         edit->SetEnabled(false);
       }},
      {"TButton", "default", 100, 41,
       [](TForm& form) {
         auto* button = Place<TButton>(form, 8, 8, 75, 25);
         button->SetCaption("OK");
         button->SetDefault(true);
       }},
      {"TPanel", "raised", 120, 60,
       [](TForm& form) { Place<TPanel>(form, 8, 8, 104, 44)->SetCaption("Panel"); }},
      {"TCheckBox", "checked", 160, 33,
       [](TForm& form) {
         auto* box = Place<TCheckBox>(form, 8, 8, 140, 17);
         box->SetCaption(Utf8ToAnsi("&Rückfrage"));
         box->SetChecked(true);
       }},
      {"TCheckBox", "unchecked", 160, 33,
       [](TForm& form) { Place<TCheckBox>(form, 8, 8, 140, 17)->SetCaption("Nicht markiert"); }},
      {"TListBox", "selected-scrolling", 160, 120,
       [](TForm& form) {
         auto* list = Place<TListBox>(form, 8, 8, 144, 104);
         for (int i = 1; i <= 12; ++i)
           list->Items()->Add("Eintrag " + std::to_string(i));
         list->SetItemIndex(2);
         list->SetFocus();
       }},
      {"TScriptMemo", "pascal-running-line", 420, 200,
       [](TForm& form) {
         auto* memo = Place<TScriptMemo>(form, 8, 8, 404, 184);
         memo->SetText(Utf8ToAnsi("{ Preis aus der Staffel }\r\n"
                                  "var Menge: Integer;\r\n"
                                  "begin\r\n"
                                  "  Menge := StrToInt(a_quantity); // Stück\r\n"
                                  "  if Menge > 100 then\r\n"
                                  "    OutPut('12,50', a_price)\r\n"
                                  "  else\r\n"
                                  "    OutPut(FloatToStr(14.9), a_price);\r\n"
                                  "end.\r\n"));
         // Marks a running line in the script and places the caret inside it, so the picture shows
         // both.
         memo->SetRunningLine(5);
         memo->SelectCharAt(5, 3);
         memo->SetFocus();
       }},
      {"TScriptMemo", "basic", 420, 110,
       [](TForm& form) {
         auto* memo = Place<TScriptMemo>(form, 8, 8, 404, 94);
         memo->SetSyntax(TScriptSyntax::Basic);
         memo->SetText("' Preis verdoppeln\r\nDim p\r\np = CDbl(a_price) * 2\r\n"
                       "If p > 10 Then OutPut(\"teuer\", a_info)\r\n");
       }},
      {"THTMListBox", "help-list", 262, 180,
       [](TForm& form) {
         auto* list = Place<THTMListBox>(form, 0, 0, 262, 180);
         for (const char* item :
              {"<I><FONT color=\"#808080\">Doppelklick fügt Wert in Editor ein.</I></FONT>",
               "<B>Folgende Variablen stehen global zur Verfügung:</B>",
               "<A href=\"1\">a_price<A href=\"1\"></A>",
               "<A href=\"1\">a_quantity<A href=\"1\"></A>",
               "<B>Die Ausgabe steuern folgende Methoden:</B>",
               "<A href=\"1\">OutPut('Value or Variable' , a_price);<A href=\"1\"></A>",
               "<B>Diese Funktionen steuern den Schutz der Ausgabe gegen "
               "Veränderungen:<br></B>Diese Werte müssen in der Augabe-Spalte a_partuser "
               "hinterlegt werden!",
               "<A href=\"1\">{$DEFINE SETUPSTEPPRICEINDLL}<A href=\"1\"></A>"})
           list->Items()->Add(Utf8ToAnsi(item));
         // Item 3 is the "a_quantity" link, counting from the italic hint at 0.
         list->SetItemIndex(3);
       }},
      {"TDBNavigator", "data-controls", 320, 210, [](TForm& form) { DataControlsForm(form); }},
      {"TSBHTM", "text-styles", 320, 80,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi(
                             "<B>fett</B> <I>kursiv</I> <U>unterstrichen</U> <S>durchgestrichen</S>"
                             "<BR><FONT FACE=\"Courier New\" SIZE=\"4\" COLOR=\"#C00000\">Schrift "
                             "und Farbe</FONT> <FONT COLOR=\"clnavy\" BGCOLOR=\"clyellow\">"
                             "Hintergrund</FONT> <BLINK>unsichtbar</BLINK>"));
       }},
      {"TSBHTM", "paragraphs", 320, 120,
       [](TForm& form) {
         HtmlLabel(form,
                   Utf8ToAnsi("<P ALIGN=\"CENTER\">zentriert</P><P ALIGN=\"RIGHT\">rechts</P>"
                              "<P ALIGN=\"LEFT\" INDENT=\"20\">eingerückt um 20 Punkte</P>"
                              "<P INDENT=\"0\" BGCOLOR=\"clinfobk\">Absatz mit Hintergrund</P>"
                              "<HR>vor<IND X=\"120\">ab 120"));
       }},
      {"TSBHTM", "lists", 320, 90,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi("<UL><LI>erste Ebene<BR><UL><LI>zweite Ebene<BR><LI>noch eine"
                                    "</UL><BR><LI>wieder erste</UL>"));
       }},
      {"TSBHTM", "effects", 320, 90,
       [](TForm& form) {
         HtmlLabel(form,
                   Utf8ToAnsi("<HI>markiert</HI> <SHAD>Schatten</SHAD> H<SUB>2</SUB>O "
                              "m<SUP>2</SUP> <E>Fehlerwelle</E><BR>&lt;B&gt; &amp; &euro; &copy; "
                              "&sect; 3 < 4<BR><BR><BR><R \"20\">gedreht</R>"));
       }},
      {"TSBHTM", "links-and-icons", 320, 70,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi("<IMG SRC=\"SSYS:3\"> Ordner, <IMG SRC=\"LSYS:brief.txt\" "
                                    "ALIGN=\"MIDDLE\"> Textdatei<BR>Mehr unter "
                                    "<A HREF=\"http://example.invalid/hilfe\">der Hilfe</A>."));
       }},
      {"TSBHTM", "message", 320, 60,
       [](TForm& form) {
         // Outside text goes into the markup escaped, as the message box puts it there.
         HtmlLabel(form, Utf8ToAnsi("<B>Möglicher Fehler:</B><BR>") +
                             HTMLEscape(Utf8ToAnsi("Die Datei <C:\\Preise & Co.xls> fehlt.")));
       }},
      {"TSBHTM", "bevels", 320, 60,
       [](TForm& form) {
         TSBHTM* label =
             HtmlLabel(form, Utf8ToAnsi("Rahmen: <B>außen erhaben</B>, innen vertieft"));
         label->SetBevelOuter(bvRaised);
         label->SetBevelInner(bvLowered);
         label->SetBorderWidth(2);
       }},
      {"TsCheckBox", "checked", 170, 33, [](TForm& form) { CheckBox(form, "&Rückfrage", true); }},
      {"TsCheckBox", "unchecked", 170, 33,
       [](TForm& form) { CheckBox(form, "Nicht markiert", false); }},
      {"TsCheckBox", "focused", 170, 33,
       [](TForm& form) {
         TsCheckBox* box = CheckBox(form, "Mit Fokus", true);
         box->SetFocusFrame(true);
         box->SetFocus();
       }},
      {"TsCheckBox", "disabled", 170, 33,
       [](TForm& form) { CheckBox(form, "Gesperrt", true)->SetEnabled(false); }},
      {"TsCheckBox", "sunken-colour", 170, 33,
       [](TForm& form) {
         TsCheckBox* box = CheckBox(form, "Vertieft, roter Haken", true);
         box->SetStyle(bwsSunken);
         box->SetCheckColor(clRed);
       }},
      {"TsCheckBox", "right-aligned", 170, 33,
       [](TForm& form) {
         TsCheckBox* box = CheckBox(form, "Kästchen rechts", true);
         box->SetAlignment(taRightJustify);
       }},
      {"TFlatButton", "normal", 100, 43, [](TForm& form) { FlatButton(form, 8, "Anlegen"); }},
      {"TFlatButton", "hover", 100, 43,
       [](TForm& form) {
         TFlatButton* button = FlatButton(form, 8, "Anlegen");
         ui_input::MouseMove(button, 10, 10);
       }},
      {"TFlatButton", "focused", 100, 43,
       [](TForm& form) { FlatButton(form, 8, "Anlegen")->SetFocus(); }},
      {"TFlatButton", "pressed", 100, 43,
       [](TForm& form) {
         TFlatButton* button = FlatButton(form, 8, "Anlegen");
         ui_input::MouseDown(button, 10, 10);
       }},
      {"TFlatButton", "default", 100, 43,
       [](TForm& form) { FlatButton(form, 8, "OK")->SetDefault(true); }},
      {"TFlatButton", "disabled", 100, 43,
       [](TForm& form) { FlatButton(form, 8, "Gesperrt")->SetEnabled(false); }},
      {"TFlatButton", "grouped-toggles", 280, 43,
       [](TForm& form) {
         const char* captions[] = {"Links", "Mitte", "Rechts"};
         for (int i = 0; i < 3; ++i) {
           TFlatButton* button = FlatButton(form, 8 + i * 88, captions[i]);
           button->SetGroupIndex(1);
           if (i == 1) button->SetDown(true);
         }
       }},
      {"TFlatButton", "glyph-and-lines", 200, 60,
       [](TForm& form) {
         TBitmap glyph;
         SheetPicture(glyph);
         TFlatButton* top = Place<TFlatButton>(form, 8, 8, 84, 44);
         top->SetCaption("Brief");
         top->SetGlyph(&glyph);
         TFlatButton* lines = Place<TFlatButton>(form, 100, 8, 92, 44);
         lines->SetCaption("Zwei<br>Zeilen");
       }},
      {"ToxPopupMenu", "open-selected", 200, 200,
       [](TForm& form) {
         auto* menu = new ToxPopupMenu(&form);
         auto* images = new TImageList(&form);
         TBitmap sheet;
         SheetPicture(sheet);
         images->Add(&sheet, nullptr);
         menu->SetImages(images);
         // With the banner option, the caption is drawn vertically in a 20-pixel strip.
         menu->SetOptions(menu->Options() + ToxmOptions{oxmBanner});
         menu->Banner()->SetVertical(true);
         menu->Banner()->SetWidth(20);
         menu->SetCaption("Text");
         MenuItem(form, menu->Items(), "&Neu")->SetImageIndex(0);
         MenuItem(form, menu->Items(), "Ö&ffnen...");
         MenuItem(form, menu->Items(), "-");
         MenuItem(form, menu->Items(), "&Fett")->SetChecked(true);
         ToxMenuItem* more = MenuItem(form, menu->Items(), "&Weitere");
         MenuItem(form, more, "Erste");
         MenuItem(form, more, "Zweite");
         MenuItem(form, menu->Items(), "Gesperrt")->SetEnabled(false);
       },
       [](TForm& form, TBitmap& picture) { GrabMenu(form, picture, 2); }},
      {"ToxPopupMenu", "short-long-banner", 200, 200,
       [](TForm& form) {
         auto* menu = new ToxPopupMenu(&form);
         menu->SetOptions(menu->Options() + ToxmOptions{oxmBanner});
         menu->Banner()->SetVertical(true);
         menu->Banner()->SetWidth(20);
         menu->SetCaption("Text bearbeiten und gestalten");
         MenuItem(form, menu->Items(), "&Kopieren");
         MenuItem(form, menu->Items(), "-");
         MenuItem(form, menu->Items(), "&Einfügen");
       },
       [](TForm& form, TBitmap& picture) { GrabMenu(form, picture, 0); }},
      {"TSizeGrip", "classic", 160, 80,
       [](TForm& form) {
         auto* grip = new TSizeGrip(&form);
         grip->SetTargetControl(&form);
       }},
      {"TSizeGripXP", "winxp", 160, 80,
       [](TForm& form) {
         auto* grip = new TSizeGripXP(&form);
         grip->SetTargetControl(&form);
       }},
      {"TSizeGrip", "right-to-left", 160, 80,
       [](TForm& form) {
         // The form's widget is switched to right-to-left layout before the grip is created.
         form.Widget()->setLayoutDirection(Qt::RightToLeft);
         auto* grip = new TSizeGrip(&form);
         grip->SetTargetControl(&form);
       }},
      {"TSplitterX", "between-panels", 240, 100,
       [](TForm& form) {
         auto* side = Place<TPanel>(form, 0, 0, 100, 100);
         side->SetAlign(alLeft);
         side->SetCaption("Links");
         // The splitter sits between a 100-wide left panel and the panel that takes the rest, with
         // a minimum size of 40.
         auto* splitter = Place<TSplitterX>(form, 100, 0, 6, 100);
         splitter->SetMinSize(40);
         auto* rest = Place<TPanel>(form, 106, 0, 134, 100);
         rest->SetAlign(alClient);
         rest->SetCaption("Rechts");
       }},
      // The system's own edit controls.
      {"TDCChoiceEdit", "focused", 166, 37,
       [](TForm& form) { ChoiceEdit(form, 8, "1000")->SetFocus(); }},
      {"TDCChoiceEdit", "disabled", 166, 37,
       [](TForm& form) { ChoiceEdit(form, 8, "1000")->SetEnabled(false); }},
      {"TDCChoiceEdit", "cue-text", 166, 69,
       [](TForm& form) {
         // Two empty edits: the first, unfocused, shows its cue; the second, at top 40, shows its
         // cue while it has the focus.
         ChoiceEdit(form, 8, "")->SetEmptyText(Utf8ToAnsi("Breite (Höhe)"));
         // The cue shows while the text is empty, with the focus as without it.
         TDCChoiceEdit* focused = ChoiceEdit(form, 40, "");
         focused->SetEmptyText(Utf8ToAnsi("Höhe (leer)"));
         focused->SetFocus();
       }},
      {"TDCChoiceEdit", "ellipsis-button", 166, 37,
       [](TForm& form) {
         TDCChoiceEdit* edit = ChoiceEdit(form, 8, "Preise.xls");
         edit->SetButtonExist(true);
         edit->SetButtonChoiceStyle(btsEllipsis);
       }},
      {"TDCChoiceEdit", "frame-styles", 166, 132,
       [](TForm& form) {
         int top = 8;
         // Four edits 31 pixels apart, at tops 8, 39, 70 and 101, each with a combo button and one
         // frame style. The last ends at 122, inside the 132-high form.
         for (TDCControlStyle style : {fcsNormal, fsFlat, fsNone, fsSingle}) {
           TDCChoiceEdit* edit = ChoiceEdit(form, top, "Rahmen");
           edit->SetButtonExist(true);
           edit->SetButtonChoiceStyle(btsCombo);
           edit->SetDrawStyle(style);
           top += 31;
         }
       }},
      {"TDCChoiceEdit", "masked", 166, 37,
       [](TForm& form) {
         TDCChoiceEdit* edit = ChoiceEdit(form, 8, "");
         edit->SetEditMask("00!.00");
         edit->SetText("12.");
         edit->SetFocus();
       }},
      {"TDCMessageWindow", "empty-field-error", 240, 90,
       [](TForm& form) {
         TDCChoiceEdit* edit = ChoiceEdit(form, 8, "");
         // The first edit may not stay empty. Moving the focus to the next edit makes it refuse
         // and show its error balloon, which is a desktop window of its own.
         edit->SetCanEmpty(false);
         TDCChoiceEdit* next = ChoiceEdit(form, 60, "");
         edit->SetFocus();
         next->SetFocus(); // the exit check keeps the focus and shows why
         Application()->ProcessMessages();
         // The balloon, if shown, is pushed with its outline, so its corners keep the form's
         // pixels when ComposeOverlays draws it.
         if (TDCMessageWindow* balloon = TDCCustomEdit::ErrorBalloon())
           Overlays().push_back({balloon, balloon->CreateShapeRegion()});
       }},
      {"TDCComboBox", "drop-down", 166, 37,
       [](TForm& form) { ComboBox(form, csDropDown)->SetText("Horizontal"); }},
      {"TDCComboBox", "list-selected", 166, 37,
       [](TForm& form) {
         TDCComboBox* combo = ComboBox(form, csDropDownList);
         combo->SetItemIndex(1);
         combo->SetFocus();
       }},
      {"TDCComboBox", "dropped-down", 166, 170,
       [](TForm& form) {
         TDCComboBox* combo = ComboBox(form, csDropDown);
         combo->SetItemIndex(2);
         combo->SetFocus();
         // The popup message opens the list, which is a separate window. It joins the overlays as
         // a plain rectangle.
         combo->Perform(DCM_POPUP, 1, 0);
         if (combo->ListBox()) Overlays().push_back({combo->ListBox(), nullptr});
       }},
      {"TFXLS", "price-found", 1, 1, [](TForm&) {},
       [](TForm&, TBitmap& picture) { GrabWindow(GridPriceDialog("1200", "700"), picture); }},
      {"TExpressionSetup", "script", 1, 1, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabWindow(ScriptSetupDialog(kSetupScript, false), picture);
       }},
      {"TExpressionSetup", "output", 1, 1, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabWindow(ScriptSetupDialog(kSetupScript, true), picture);
       }},
      {"TExpressionSetup", "compile-error", 1, 1, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabWindow(ScriptSetupDialog(
                        "begin\r\n  OutPut('1', a_stock);\r\n  Preis := ;\r\nend.\r\n", true),
                    picture);
       }},
      {"TFXLSPreview", "grid", 1, 1, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         // Clicking the preview button shows the preview modally. The hook grabs it as it shows
         // and cancels it, so Click returns.
         TFXLS* dialog = GridPriceDialog("1200", "700");
         ui_hooks::FormShown = [&picture](TCustomForm* form, bool) {
           Application()->ProcessMessages();
           GrabWindow(form, picture);
           form->SetModalResult(mrCancel);
         };
         dialog->FPREV->Click();
         ui_hooks::FormShown = nullptr;
       }},
      {"TI_EditButton", "up", 320, 39,
       [](TForm& form) { EditButtonRow(form, [](TI_EditButton&) {}); }},
      {"TI_EditButton", "hot", 320, 39,
       [](TForm& form) {
         EditButtonRow(
             form, [](TI_EditButton& b) { b.MouseEvent(b.Left() + 4, b.Top() + 4, true, false); });
       }},
      {"TI_EditButton", "down", 320, 39,
       [](TForm& form) {
         EditButtonRow(
             form, [](TI_EditButton& b) { b.MouseEvent(b.Left() + 4, b.Top() + 4, false, true); });
       }},
      {"TI_EditButton", "disabled", 320, 39,
       [](TForm& form) { EditButtonRow(form, [](TI_EditButton& b) { b.SetEnabled(false); }); }},
      {"TStringGrid", "current-cell", 380, 200, StringGridShot},
      {"TStringGrid", "column-moving", 380, 200, StringGridMovingShot},
      {"TDBGrid", "multi-select", 320, 140, DBGridMultiSelectShot},
      {"TDBStringGrid", "price-preview", 450, 300, DBStringGridShot},
      {"TRVEdit", "help-document", 640, 760, HelpDocumentShot},
      {"TRVEdit", "letter-page-break-table", 520, 300, LetterWithPageBreakAndTableShot},
      {"CommonControls", "views-pickers-rich-edit", 620, 334, ViewsAndPickers},
      {"CommonControls", "wrapped-bar-tab-rows", 660, 190, BarsAndTabRows},
      {"TListView", "icon-views", 526, 186, IconViews},
      {"TSMIStatusForm", "running", 8, 8, [](TForm&) {},
       [](TForm&, TBitmap& picture) { GrabStatusWindow(picture, false); }},
      {"TSMIStatusForm", "finished", 8, 8, [](TForm&) {},
       [](TForm&, TBitmap& picture) { GrabStatusWindow(picture, true); }},
      {"TSMIParameterDialog", "all-editors", 8, 8, [](TForm&) {},
       [](TForm&, TBitmap& picture) { GrabParameterDialog(picture); }},
      MessageBoxShot("short", Utf8ToAnsi("Die Rechtschreibprüfung ist <B>beendet</B>."), "", false),
      MessageBoxShot("long", Utf8ToAnsi("<B>Möglicher Fehler:</B><BR>") + NumberedLines(30), "",
                     false),
      MessageBoxShot("help-folded", "\"..c:\\Vorlagen\\Fenster.txt\"<BR><B>nicht vorhanden.</B>",
                     Utf8ToAnsi("Es wird standardmässig \"Notepad\" benutzt.<BR>Wenn Sie einen "
                                "anderen Editor benutzen möchten, ändern Sie folgenden Eintrag in "
                                "der Datei USERMODE.INI:<BR>Shell.External.Editor=[Vollständiger "
                                "Pfad zu Ihrem Editor]"),
                     false),
      MessageBoxShot("help-unfolded", "\"..c:\\Vorlagen\\Fenster.txt\"<BR><B>nicht vorhanden.</B>",
                     Utf8ToAnsi("Es wird standardmässig \"Notepad\" benutzt.<BR>Wenn Sie einen "
                                "anderen Editor benutzen möchten, ändern Sie folgenden Eintrag in "
                                "der Datei USERMODE.INI:<BR>Shell.External.Editor=[Vollständiger "
                                "Pfad zu Ihrem Editor]"),
                     false, true),
      MessageBoxShot("question", Utf8ToAnsi("Datei bereits vorhanden.<br><b>Überschreiben?"), "",
                     true),
      MessageBoxShot("question-help", Utf8ToAnsi("<B>Alle Einstellungen zurücksetzen?"),
                     Utf8ToAnsi("Die Listen und Felder erhalten ihre <I>Voreinstellungen</I> "
                                "zurück."),
                     true, true),
      {"TOpenDialog", "details", 10, 10, [](TForm&) {},
       [](TForm& form, TBitmap& picture) {
         // The open dialog is driven through GrabCommonDialog. The host folder is set before the
         // dialog is built and emptied after Execute returns.
         GrabCommonDialog(
             [&] {
               // The host folder takes the dialog's remembered size for this picture only.
               SetHostFolder(SampleFolder());
               TDDOpenDialog dialog(&form);
               dialog.SetDlgPosition(dlgpoOwnerFormCenter);
               dialog.SetShowDetails(true);
               dialog.SetTitle("Rasterdatei laden");
               dialog.SetInitialDir(SampleFolder());
               dialog.SetFilter(Utf8ToAnsi("Excel-Dateien (*.xls)|*.xls|Alle Dateien|*.*"));
               dialog.SetFileName("Raster Fenster.xls");
               dialog.Execute();
               SetHostFolder("");
             },
             picture);
       }},
      {"MessageDlg", "confirmation", 10, 10, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabModalForm(
             [] {
               MessageDlg(Utf8ToAnsi("Soll die Rasterdatei \"Preise 2024.xls\" ersetzt werden?"),
                          mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
             },
             picture);
       }},
      {"MessageDlg", "long-text", 10, 10, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabModalForm(
             [] {
               AnsiString text;
               // Lines are added until the text reaches 160 KiB. Each line is 42 characters plus
               // the digits of its number, 46 at four digits, so the text holds about 3,590 lines.
               for (int i = 1; text.size() < 160 * 1024; ++i)
                 text += "Zeile " + IntToStr(i) + ": Preis nicht gefunden in Spalte B\r\n";
               MessageDlg(text, mtWarning, {mbOK}, 0);
             },
             picture);
       }},
      {"InputQuery", "normal", 10, 10, [](TForm&) {},
       [](TForm&, TBitmap& picture) {
         GrabModalForm(
             [] {
               // InputQuery shows with a preset value of "120".
               AnsiString value = "120";
               InputQuery("Rasterbreite", Utf8ToAnsi("Breite in Millimetern (größer als 0):"),
                          value);
             },
             picture);
       }},
  };
  return shots;
}

// Paragraphs and lists: bulleted and numbered lists at three levels, borders and backgrounds,
// the non-printing characters, and the paragraph and list-gallery forms.
std::vector<Shot> ParagraphShots() {
  // An editor filling the form, with its own style sheet and the window colour; each editor row of
  // this group starts from it.
  const auto editorWith = [](TForm& form) {
    auto* editor = Place<TRVEdit>(form, 0, 0, form.ClientWidth(), form.ClientHeight());
    editor->SetStyle(new TRVStyle(&form));
    editor->SetColor(clWindow);
    return editor;
  };
  std::vector<Shot> shots;
  shots.push_back({"TRVEdit", "lists-three-levels", 480, 300, [=](TForm& form) {
                     TRVEdit* editor = editorWith(form);
                     TRVStyle* sheet = editor->Style();
                     // The first bullet list and the second numbered list of the galleries become
                     // list styles. The four lines go in twice, once per list, at levels 0, 1, 2
                     // and 0.
                     const int bullets = sheet->AddListStyle(GalleryBulletLists()[0]);
                     const int numbers = sheet->AddListStyle(GalleryNumberedLists()[1]);
                     const std::pair<const char*, int> lines[] = {
                         {"Fenster", 0}, {"Rollos", 1}, {"nach Maß", 2}, {"Türen", 0}};
                     for (int list : {bullets, numbers})
                       for (const auto& [text, level] : lines) {
                         editor->AddNL(Utf8ToAnsi(text), 0, 0);
                         // ItemCount() - 1 is the paragraph just added.
                         editor->SetListMarker(editor->ItemCount() - 1, list, level);
                       }
                     editor->Format();
                   }});
  shots.push_back({"TRVEdit", "paragraph-borders", 480, 300, [=](TForm& form) {
                     TRVEdit* editor = editorWith(form);
                     TRVStyle* sheet = editor->Style();
                     TParaInfo single;
                     single.Border.Style = rvbSingle;
                     single.Border.Color = clNavy;
                     single.Border.BorderOffsets = {4, 2, 4, 2};
                     single.Background.Color = static_cast<TColor>(0xE0FFFF);
                     single.Background.BorderOffsets = {4, 2, 4, 2};
                     single.LeftIndent = single.RightIndent = 8;
                     single.SpaceBefore = single.SpaceAfter = 8;
                     // The double border copies the single one's offsets and background, then
                     // changes the style, width, colour and spacing and drops the background
                     // colour.
                     TParaInfo twice = single;
                     twice.Border.Style = rvbDouble;
                     twice.Border.Width = 2;
                     twice.Border.Color = clMaroon;
                     twice.Background.Color = clNone;
                     twice.LeftIndent = twice.RightIndent = 14;
                     twice.SpaceBefore = twice.SpaceAfter = 14;
                     TParaInfo padded;
                     padded.Background.Color = static_cast<TColor>(0xD0F0D0);
                     padded.Background.BorderOffsets = {10, 6, 10, 6};
                     padded.LeftIndent = padded.RightIndent = 10;
                     padded.SpaceBefore = padded.SpaceAfter = 6;
                     padded.Alignment = rvaCenter;
                     editor->AddNL(Utf8ToAnsi("Ein Absatz mit einfachem Rahmen und hellgelbem "
                                              "Hintergrund, der über zwei Zeilen läuft."),
                                   0, sheet->AddParaStyle(single));
                     editor->AddNL(Utf8ToAnsi("Doppelter Rahmen ohne Hintergrund."), 0,
                                   sheet->AddParaStyle(twice));
                     editor->AddNL(Utf8ToAnsi("Grüner Hintergrund mit Innenabstand"), 0,
                                   sheet->AddParaStyle(padded));
                     editor->Format();
                   }});
  shots.push_back({"TRVEdit", "special-characters", 480, 160, [=](TForm& form) {
                     TRVEdit* editor = editorWith(form);
                     // Special characters are shown, so the tab, the paragraph ends and the empty
                     // paragraph are visible.
                     editor->Options.Include(rvoShowSpecialCharacters);
                     editor->AddNL(Utf8ToAnsi("Sehr geehrte Damen und Herren,"), 0, 0);
                     editor->RVData().AddNLW(u"Breite\t120 mm", 0, 0);
                     editor->AddNL("", 0, 0);
                     editor->AddNL(Utf8ToAnsi("Mit freundlichen Grüßen"), 0, 0);
                     editor->Format();
                   }});
  const auto paraForm = [](TForm& form, int page) {
    auto* dialog = new TfrmRVPara(&form, "Tahoma");
    TRVParaFormValues values;
    // 2^12 - 1 - 2^9 = 4095 - 512 = 3583: bits 0 to 11 set, except bit 9.
    values.Mask = (1u << 12) - 1 - (1u << 9);
    values.Para.LeftIndent = 24;
    values.Para.FirstIndent = -12;
    values.Para.SpaceAfter = 6;
    values.Para.LineSpacing = 115;
    values.Para.Alignment = rvaJustify;
    values.Para.Border.Style = rvbSingle;
    values.Para.Border.Color = clNavy;
    values.Para.Border.BorderOffsets = {4, 2, 4, 2};
    values.Para.Background.Color = static_cast<TColor>(0xE0FFFF);
    values.Para.Background.BorderOffsets = {4, 2, 4, 2};
    dialog->SetValues(values);
    if (page > 0) dialog->SetActiveControl(nullptr);
    // Page 0, 1 or 2 chooses the indents, border or background page.
    dialog->PageControl->SetActivePage(page == 0   ? dialog->tsIndents
                                       : page == 1 ? dialog->tsBorder
                                                   : dialog->tsBack);
    dialog->Show();
  };
  const auto grabForm = [](TForm& form, TBitmap& picture) {
    // Searches from the first component and runs messages before grabbing. Only components that
    // cast to TForm count.
    for (int i = 0; i < form.ComponentCount(); ++i)
      if (auto* shown = dynamic_cast<TForm*>(form.Components(i))) {
        Application()->ProcessMessages();
        GrabWindow(shown, picture);
        return;
      }
    throw Exception("no form to grab");
  };
  shots.push_back(
      {"TfrmRVPara", "indents-page", 10, 10, [=](TForm& form) { paraForm(form, 0); }, grabForm});
  shots.push_back(
      {"TfrmRVPara", "border-page", 10, 10, [=](TForm& form) { paraForm(form, 1); }, grabForm});
  shots.push_back(
      {"TfrmRVPara", "background-page", 10, 10, [=](TForm& form) { paraForm(form, 2); }, grabForm});
  shots.push_back({"TfrmRVListGallery", "numbering", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVListGallery(&form, "Tahoma");
                     const TRVListInfo chosen = GalleryNumberedLists()[1];
                     dialog->ChooseList(&chosen);
                     dialog->Show();
                   },
                   grabForm});
  shots.push_back({"TfrmRVListGallery", "bullets", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TfrmRVListGallery(&form, "Tahoma");
                     const TRVListInfo chosen = GalleryBulletLists()[0];
                     dialog->ChooseList(&chosen);
                     dialog->Show();
                   },
                   grabForm});
  return shots;
}

// The grid-price setup dialog as the setup call shows it: the demo's grid-price script, and in the
// pane below the editor the help document the build writes beside the library. The dialog lives
// for its picture only (the letter editor's controller goes with it).
std::vector<Shot> GridSetupShots() {
  // The setup dialog is built and destroyed inside Grab. For as long as the dialog is built and
  // shown, the library folder points at the lib folder next to the running executable's folder,
  // found through /proc/self/exe; it is restored afterward.
  const auto grab = [](TForm&, TBitmap& picture) {
    static TStringList request;
    LoadLibraryUnits();
    SetLibraryMode(true);
    const AnsiString library = LibraryFolder();
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    SetLibraryFolder(
        IncludeTrailingPathDelimiter(FromNativePath((exe.parent_path() / ".." / "lib").string())));
    request.Clear();
    request.SetValues("Verinfo", "V5");
    request.SetValues("PRICE", "0");
    // The expression is the default one, preceded by a line naming the grid workbook, with its
    // line breaks passed through LineBreaksToBr.
    request.SetValues("EXPRESSION",
                      LineBreaksToBr("{xlsfile://Raster.xls}\r\n" + DefaultExpression(), "<br>"));
    auto dialog = std::make_unique<TExpressionSetupXLS>(nullptr);
    dialog->SetRequestList(&request);
    // The expression editor's work list gets the request's entries too.
    dialog->FExpression->WorkList()->Assign(&request);
    dialog->Show();
    SetLibraryFolder(library);
    Application()->ProcessMessages();
    GrabWindow(dialog.get(), picture);
    // The dialog goes before ProviderApplication is cleared.
    dialog.reset();
    ProviderApplication = nullptr;
  };
  // A single row; its form stays 1 x 1 and Build does nothing.
  return {{"TExpressionSetupXLS", "help-pane", 1, 1, [](TForm&) {}, grab}};
}

// --- spelling and the ruler
std::vector<Shot> SpellingShots() {
  std::vector<Shot> shots;
  // A letter with misspelt words in a registered editor (the spell component of the controller
  // checks it), the live check finished.
  const auto letter = [](TForm& form, int top) {
    // Like the letter in LetterEditorShots, but with no toolbar panel: the editor is registered
    // with word 14 and nullptr for the panel, starting at the given top. Live spelling is started
    // and run to completion before returning, so the marks exist when the picture is taken.
    SetLibraryMode(true);
    auto* editor = Place<TRVEdit>(form, 0, top, form.ClientWidth(), form.ClientHeight() - top);
    editor->SetColor(clWindow);
    ApplyEditorOptions(editor);
    ProviderApplication = &form;
    TRulerPair rulers;
    RegisterEditors({editor}, {nullptr}, {14}, {}, rulers, nullptr, &form, TTextBlockEvent(),
                    nullptr);
    for (const char* line : {"Sehr geehrte Damen und Herren,",
                             "vielen Dank für Ihre Anfrrage vom Montag. Wir habben Ihr",
                             "Angebot geprüft und bestellen die Rollos nach Mas."})
      editor->AddNL(Utf8ToAnsi(line), 0, 0);
    editor->Format();
    editor->SetFocus();
    ActivateEditor(editor);
    editor->StartLiveSpelling();
    editor->CompleteLiveSpelling();
    return editor;
  };
  shots.push_back(
      {"TLetterEditor", "spelling-marked", 520, 120, [=](TForm& form) { letter(form, 0); }});
  // The suggestion menu over "Anfrrage", drawn onto the editor where it opens.
  shots.push_back({"TRVAPopupMenu", "spelling-suggestions", 520, 300,
                   [=](TForm& form) {
                     TRVEdit* editor = letter(form, 0);
                     // The caret goes three characters into "Anfrrage", so the popup opens on that
                     // word.
                     const int at = static_cast<int>(
                         editor->TextDocument()->toPlainText().indexOf(QStringLiteral("Anfrrage")));
                     editor->TextCursor().setPosition(at + 3);
                     ExistingController()->RVAPopupMenu->SetPopupComponent(editor);
                     Application()->ProcessMessages();
                   },
                   [](TForm& form, TBitmap& picture) {
                     // The form is grabbed first. Then the popup opens at client position 150, 40,
                     // and its picture is drawn at that same offset.
                     GrabWindow(&form, picture);
                     TBitmap menuPicture;
                     bool grabbed = false;
                     ui_hooks::MenuOpened = [&](HMENU, TWinControl* window) {
                       if (grabbed) return;
                       Application()->ProcessMessages();
                       GrabWindow(window, menuPicture);
                       grabbed = true;
                       EndMenu();
                     };
                     const TPoint at = form.ClientToScreen(Point(150, 40));
                     ExistingController()->RVAPopupMenu->Popup(at.X, at.Y);
                     ui_hooks::MenuOpened = nullptr;
                     if (!grabbed) throw Exception("the menu did not open");
                     picture.Canvas()->Draw(150, 40, &menuPicture);
                   }});
  const auto grabDialog = [](TForm& form, TBitmap& picture) {
    for (int i = form.ComponentCount() - 1; i >= 0; --i)
      if (auto* shown = dynamic_cast<TCustomForm*>(form.Components(i))) {
        GrabWindow(shown, picture);
        return;
      }
    throw Exception("no form to grab");
  };
  // Builds the letter, then creates two custom dictionaries in the controller's spell component.
  // The second gets two words, an abbreviation pair and an excluded word, and is saved, so the
  // dictionary dialogs have content to list.
  const auto spellOf = [=](TForm& form) {
    letter(form, 0);
    TRVSpell3* spell = ExistingController()->RVSpell31;
    spell->CreateCustomDictionary("Korvex.adu");
    spell->CreateCustomDictionary("Kunden.adu");
    TSpellDictionary words = spell->OpenDictionary(spell->CustomDictionaryPath("Kunden.adu"));
    words.AddWord("Rollo");
    words.AddWord("Plissee");
    words.AddPair("mfg", Utf8ToAnsi("Mit freundlichen Grüßen"));
    words.AddExcluded("Mass");
    spell->SaveDictionary(words);
    return spell;
  };
  shots.push_back({"TSpellingForm", "prompt", 10, 10,
                   [=](TForm& form) {
                     TRVSpell3* spell = spellOf(form);
                     auto* dialog = new TSpellingForm(&form);
                     dialog->DialogCtrl->SetSpell(spell);
                     // Static, so the prompt outlives the Build function while the dialog stays
                     // up.
                     static TRVSpell3::TPrompt prompt;
                     prompt.Word = "Anfrrage";
                     dialog->DialogCtrl->Prompt(prompt);
                     dialog->Show();
                   },
                   grabDialog});
  shots.push_back({"TFSpellCheckConfigDialog", "options", 10, 10,
                   [=](TForm& form) {
                     TRVSpell3* spell = spellOf(form);
                     auto* dialog = new TFSpellCheckConfigDialog(&form);
                     dialog->DialogCtrl->SetSpell(spell);
                     dialog->Show();
                   },
                   grabDialog});
  shots.push_back({"TFCustomDictionariesDialog", "list", 10, 10,
                   [=](TForm& form) {
                     TRVSpell3* spell = spellOf(form);
                     auto* dialog = new TFCustomDictionariesDialog(&form);
                     dialog->DialogCtrl->SetSpell(spell);
                     dialog->Show();
                   },
                   grabDialog});
  shots.push_back({"TFNewCustomDictionary", "name", 10, 10,
                   [](TForm& form) {
                     auto* dialog = new TFNewCustomDictionary(&form);
                     dialog->NameEdit->SetText("Kunden");
                     dialog->Show();
                   },
                   grabDialog});
  shots.push_back({"TFCustomDictionaryEditDialog", "added-words", 10, 10,
                   [=](TForm& form) {
                     TRVSpell3* spell = spellOf(form);
                     auto* dialog = new TFCustomDictionaryEditDialog(&form);
                     dialog->DialogCtrl->SetSpell(spell);
                     // Opens the dictionary that spellOf filled.
                     dialog->DialogCtrl->SetCustomDictionary("Kunden.adu", false);
                     dialog->Show();
                   },
                   grabDialog});
  // The ruler above an editor whose caret stands in an indented paragraph with tab stops.
  shots.push_back({"TRVRuler", "above-editor", 560, 150, [](TForm& form) {
                     // A 26-high ruler above the editor. The second paragraph has a left indent of
                     // 48, a first-line indent of -24, a right indent of 60, and tab stops at 150
                     // and 260.
                     auto* ruler = Place<TRVRuler>(form, 0, 0, form.ClientWidth(), 26);
                     auto* editor =
                         Place<TRVEdit>(form, 0, 26, form.ClientWidth(), form.ClientHeight() - 26);
                     editor->SetColor(clWindow);
                     TParaInfo indented;
                     indented.LeftIndent = 48;
                     indented.FirstIndent = -24;
                     indented.RightIndent = 60;
                     indented.Tabs = {{150, rvtaLeft, ""}, {260, rvtaLeft, ""}};
                     const int para = editor->Style()->AddParaStyle(indented);
                     editor->AddNL(Utf8ToAnsi("Sehr geehrte Damen und Herren,"), 0, 0);
                     editor->AddNL(Utf8ToAnsi("die Lieferung erfolgt in der nächsten Woche; "
                                              "bitte prüfen Sie die Maße vor der Montage."),
                                   0, para);
                     editor->Format();
                     editor->SetFocus();
                     // The first paragraph is 30 characters plus one for its break, so position 40
                     // is 9 characters into the indented paragraph, whose indents and tabs the
                     // ruler then shows.
                     editor->TextCursor().setPosition(40);
                     // The ruler is attached after the caret is placed; UpdateRuler then reads the
                     // paragraph at the caret.
                     ruler->SetEditor(editor);
                     ruler->UpdateRuler();
                   }});
  return shots;
}

} // namespace

// Prints the usage unless there is exactly one argument and it is not "--help". "uishots --help"
// prints to standard output and returns 0; "uishots" alone, or with two arguments, prints to
// standard error and returns 2.
int main(int argc, char** argv) {
  if (argc != 2 || AsksForHelp(argc, argv))
    return PrintUsage("usage: uishots OUTDIR\n", AsksForHelp(argc, argv), 2);
  // A trailing delimiter, so that folder plus a file name is a path inside it.
  const AnsiString folder = IncludeTrailingPathDelimiter(FromNativePath(argv[1]));
  // ForceDirectories also creates missing parents. If it fails, the run stops before any row.
  if (!ForceDirectories(folder)) {
    std::fprintf(stderr, "uishots: cannot create %s\n", argv[1]);
    return 1;
  }
  // The pictures show the program as it first comes up: the run keeps its settings in a folder
  // of its own, not in the user's UserMode.INI with its remembered window sizes.
  std::string settings = std::filesystem::temp_directory_path().string() + "/uishots-XXXXXX";
  // mkdtemp replaces the six X characters in the string's own buffer and creates the folder.
  if (mkdtemp(settings.data()) == nullptr) {
    std::fprintf(stderr, "uishots: cannot create a settings folder\n");
    return 1;
  }
  // The settings variable is overwritten even if it is already set.
  setenv("RASTERPREISE_SETTINGS", settings.c_str(), 1);
  // Removes the settings folder on every return after this point. The error_code form keeps a
  // failed removal from throwing.
  TScopeGuard removeSettings([&settings] {
    std::error_code error;
    std::filesystem::remove_all(settings, error);
  });
  int failures = 0;
  // A copy of the static table, with each group's rows moved in after it, in the order the
  // pictures are written.
  std::vector<Shot> shots = Shots();
  for (Shot& shot : LetterEditorShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : ParagraphShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : SearchColorShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : LetterEditWindowShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : PrintingShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : PictureDialogShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : SpellingShots())
    shots.push_back(std::move(shot));
  for (Shot& shot : GridSetupShots())
    shots.push_back(std::move(shot));
  for (const Shot& shot : shots) {
    // The file name is the folder, the control, "_", the state and ".png": the TFlatButton row in
    // state hover writes TFlatButton_hover.png.
    const AnsiString file = folder + shot.Control + "_" + shot.State + ".png";
    try {
      // Each row gets a fresh borderless form of its client size, shown before Build and local to
      // this pass of the loop.
      TForm form(nullptr);
      form.SetBorderStyle(bsNone);
      form.SetClientSize(shot.Width, shot.Height);
      form.Show();
      shot.Build(form);
      // Pending messages run between Build and the grab, so layout and painting are done.
      Application()->ProcessMessages();
      TBitmap picture;
      if (shot.Grab) {
        shot.Grab(form, picture);
      } else {
        GrabWindow(&form, picture);
        ComposeOverlays(form, picture);
      }
      // A failed write is treated like any other failing row.
      if (!SaveBitmapToPng(picture, file)) throw Exception("cannot write " + file);
      form.Hide();
    } catch (const Exception& e) {
      std::fprintf(stderr, "uishots: %s %s: %s\n", shot.Control, shot.State, e.Message().c_str());
      ++failures;
    }
  }
  // Successes are counted as rows minus failures.
  std::printf("uishots: %zu pictures in %s\n", shots.size() - failures, argv[1]);
  // Exits with 1 if any row failed.
  return failures == 0 ? 0 : 1;
}
