// The letter editor as a person uses it: shown modally as letteredit shows it, on a private X
// server with a window manager, driven by X-level clicks and keys. After every edit the view's
// window must look exactly like that of a fresh view laid out on the same document.
#include "common/DCChoice.h"
#include "common/DCPopupWindow.h"
#include "common/TFlatButtonUnit.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVParaActions.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/controller/uRVController.h"
#include "lettereditor/controller/utoolbarcontroller.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Menus.h"
#include "tests/support/TestFolder.h"
#include "tests/support/WaitFor.h"
#include "tests/xinput/support/XSession.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class LetterEditByMouse : public ::testing::Test {
protected:
  void SetUp() override {
    x = &TXSession::Start();
    if (!x->Ok()) GTEST_SKIP() << "no X server for the by-mouse tests: " << x->Error();
    SetTextAntialiasing(false);
    SetHostFolder(dir.System());
    SetLibraryMode(true);
    form = std::make_unique<TForm>(nullptr);
    form->SetCaption("Brief");
    form->SetBounds(100, 60, 800, 600);
    ProviderApplication = form.get();
    panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetAlign(alTop);
    panel->SetBevelOuter(bvNone);
    panel->SetHeight(77);
    editor = new TRVEdit(form.get());
    editor->SetParent(form.get());
    editor->SetAlign(alClient);
    editor->SetColor(clWindow);
    form->SetActiveControl(editor);
    ApplyEditorOptions(editor);
    TRulerPair rulers;
    RulerPair(nullptr, nullptr, rulers);
    controller = RegisterEditors({editor}, {nullptr}, {DefaultToolbarOptions}, {}, rulers, panel,
                                 form.get(), TTextBlockEvent(), nullptr);
  }
  void TearDown() override {
    fresh.reset();
    form.reset();
    ProviderApplication = nullptr;
    SetHostFolder("");
    SetTextAntialiasing(true);
  }

  // Shows the form modally and runs the steps inside its loop, once the window is on screen and
  // the editor has the focus from a click.
  void RunModal(const std::function<void()>& steps) {
    QueueGuiThreadCall([&] {
      struct Close {
        TForm* form;
        ~Close() { form->SetModalResult(mrOk); }
      } close{form.get()};
      // Exposed, and holding the keyboard: keys sent before the window manager gives the focus
      // would go nowhere.
      ASSERT_TRUE(
          WaitFor([&] { return Exposed(form.get()) && form->Widget()->isActiveWindow(); }, 10000));
      const TPoint middle = editor->ClientToScreen(Point(editor->ClientWidth() / 2, 40));
      x->Click(middle.X, middle.Y);
      ASSERT_TRUE(WaitFor([&] { return editor->Focused(); }, 5000));
      steps();
    });
    form->ShowModal();
  }

  static bool Exposed(TWinControl* control) {
    QWidget* w = control->Widget();
    return w != nullptr && w->windowHandle() != nullptr && w->windowHandle()->isExposed();
  }

  void ClickControl(TControl* control) {
    const TPoint p = control->ClientToScreen(Point(control->Width() / 2, control->Height() / 2));
    x->Click(p.X, p.Y);
  }

  // The screen rectangle of a menu's item with the caption (prefix marks ignored), and its
  // position among the shown items.
  static TRect MenuItemOnScreen(HMENU menu, const char* caption, unsigned& position) {
    TRect rect{};
    unsigned visible = 0;
    for (int i = 0; i < menu->Count(); ++i) {
      TMenuItem* item = menu->Items(i);
      if (!item->Visible()) continue;
      AnsiString text = item->Caption();
      text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
      if (text == Utf8ToAnsi(caption)) {
        position = visible;
        GetMenuItemRect(menu, visible, rect);
        return rect;
      }
      ++visible;
    }
    return rect;
  }

  // Opens a menu by a click, moves onto the item (which must light up) and clicks it. The menu
  // loop runs inside the click's handling, so the pointer is moved from inside it.
  void ChooseMenuItem(const std::function<void()>& open, const char* caption) {
    HMENU opened = nullptr;
    bool clicked = false;
    ui_hooks::MenuOpened = [&](HMENU menu, TWinControl*) {
      if (opened != nullptr) return;
      opened = menu;
      QueueGuiThreadCall([&] {
        ui_hooks::MenuOpened = nullptr;
        // Whatever fails here, the menu must not stay open: its loop runs below this call.
        struct Closing {
          bool& clicked;
          ~Closing() {
            if (!clicked) EndMenu();
          }
        } closing{clicked};
        unsigned position = 0;
        TRect item{};
        WaitFor(
            [&] {
              item = MenuItemOnScreen(opened, caption, position);
              return item.Width() > 0;
            },
            2000);
        ASSERT_GT(item.Width(), 0)
            << "no item " << caption << " in a menu of " << opened->Count() << " items";
        const TPoint at = Point(item.Left + item.Width() / 3, item.Top + item.Height() / 2);
        x->MoveTo(at.X, at.Y);
        EXPECT_TRUE(
            WaitFor([&] { return (GetMenuState(opened, position) & MF_HILITE) != 0; }, 5000))
            << caption << " is not highlighted under the pointer";
        x->Click(at.X, at.Y);
        clicked = true;
      });
    };
    // A menu that a click did not close (a disabled item) would hold the test for ever.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { EndMenu(); });
    watchdog.start(15000);
    open();
    EXPECT_TRUE(WaitFor([&] { return clicked && !MenuLoopActive(); }, 10000))
        << "no menu opened, or it stays open";
    ui_hooks::MenuOpened = nullptr;
  }

  static QImage Pixels(TWinControl* control) {
    TBitmap picture;
    GrabWindow(control, picture);
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int px = 0; px < image.width(); ++px)
        image.setPixel(px, y, 0xFF000000u | picture.PixelRGB(px, y));
    return image;
  }

  // Compares the editor's window with that of a fresh editor of the same size that loads the
  // same document; on a difference both pictures are kept for a person to look at.
  void ExpectViewAsFreshLayout(const std::string& what) {
    Application()->ProcessMessages();
    HideCaret(editor->Handle());
    const QImage edited = Pixels(editor);
    ShowCaret(editor->Handle());
    TMemoryStream stream;
    ASSERT_TRUE(editor->SaveRVFToStream(stream));
    fresh = std::make_unique<TForm>(nullptr);
    fresh->SetBounds(form->Left(), form->Top(), form->Width(), form->Height());
    auto* view = new TRVEdit(fresh.get());
    view->SetParent(fresh.get());
    view->SetStyle(editor->Style());
    ApplyEditorOptions(view);
    view->SetColor(clWindow);
    view->SetBounds(0, 0, editor->Width(), editor->Height());
    view->SetLeftMargin(editor->LeftMargin());
    view->SetTopMargin(editor->TopMargin());
    view->SetRightMargin(editor->RightMargin());
    view->SetBottomMargin(editor->BottomMargin());
    stream.SetPosition(0);
    ASSERT_TRUE(view->LoadRVFFromStream(stream));
    view->DocumentLayout();
    view->SetVScrollPos(editor->VScrollPos());
    const QImage laidOut = Pixels(view);
    fresh.reset();
    if (edited != laidOut) {
      const QString folder = QDir::tempPath() + "/xinput-" + QString::number(getpid());
      QDir().mkpath(folder);
      const QString name = QString::fromStdString(what);
      edited.save(folder + "/" + name + "-edited.png");
      laidOut.save(folder + "/" + name + "-fresh.png");
      ADD_FAILURE() << what << ": the view differs from a fresh layout (pictures in "
                    << folder.toStdString() << ")";
    }
  }

  // Sends a key combination until it shows its effect: a key that reaches the server while the
  // window manager is still moving the focus goes nowhere.
  void KeysUntil(const char* combination, const std::function<bool()>& effect) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      x->Keys(combination);
      if (WaitFor(effect, 2000)) return;
    }
    ADD_FAILURE() << combination << " had no effect";
  }

  // The rows of a picture that a page-break line in red crosses.
  static std::vector<int> RedLines(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
      int red = 0;
      for (int px = 0; px < image.width(); ++px)
        red += (image.pixel(px, y) & 0xFFFFFFu) == 0xFF0000u ? 1 : 0;
      if (red > image.width() / 3) rows.push_back(y);
    }
    return rows;
  }

  void Fill(int lines) {
    for (int i = 1; i <= lines; ++i)
      editor->AddNL("Zeile " + std::to_string(i) + " mit etwas Text zum Schneiden", 0, 0);
    editor->Format();
  }

  TestFolder dir;
  TXSession* x = nullptr;
  std::unique_ptr<TForm> form, fresh;
  TPanel* panel = nullptr;
  TRVEdit* editor = nullptr;
  TFRVController* controller = nullptr;
};

TEST_F(LetterEditByMouse, AContextMenuItemClickedRunsAndTheViewShowsTheEmptyDocument) {
  Fill(30);
  RunModal([&] {
    KeysUntil("ctrl+a", [&] { return editor->SelectionExists(); });
    const TPoint at = editor->ClientToScreen(Point(120, 100));
    ChooseMenuItem([&] { x->Click(at.X, at.Y, 3); }, "Ausschneiden");
    EXPECT_TRUE(
        WaitFor([&] { return editor->ItemCount() == 1 && editor->GetItemText(0).empty(); }, 5000));
    ExpectViewAsFreshLayout("cut-by-menu");
  });
}

TEST_F(LetterEditByMouse, AMenuButtonItemClickedRunsAndItsUndoLeavesNoTrace) {
  Fill(12);
  RunModal([&] {
    x->Keys("ctrl+End");
    ChooseMenuItem([&] { ClickControl(ActiveToolbar()->Main_Insert); }, "Horizontale Linie");
    EXPECT_TRUE(WaitFor(
        [&] {
          for (int i = 0; i < editor->ItemCount(); ++i)
            if (editor->GetItemStyle(i) == rvsBreak) return true;
          return false;
        },
        5000))
        << "no line was inserted";
    ExpectViewAsFreshLayout("line-inserted");
    x->Keys("ctrl+z");
    WaitFor([&] { return editor->ItemCount() == 12; }, 5000);
    ExpectViewAsFreshLayout("line-undone");
  });
}

// Ctrl+End puts the caret behind a closing table, Ctrl+Enter makes the empty paragraph there
// begin a page: its line stands below the table, where it stays while the new page's text is
// typed and taken back again, and the last undo leaves no break.
TEST_F(LetterEditByMouse, APageBreakBehindAClosingTableStandsBelowItThroughTypingAndUndo) {
  Fill(3);
  TRVTableItemInfo* table = editor->AddTable(3, 2, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      table->Cells(r, c)->AddNL("Zelle " + std::to_string(r + 1) + "/" + std::to_string(c + 1), 0,
                                0);
  editor->Style()->SetPageBreakColor(clRed);
  editor->Format();
  editor->ClearUndo();
  const int items = editor->ItemCount();
  auto lastText = [&] { return editor->GetItemText(editor->ItemCount() - 1); };
  auto shownBreaks = [&] {
    Application()->ProcessMessages();
    return RedLines(Pixels(editor));
  };
  RunModal([&] {
    x->Keys("ctrl+End");
    KeysUntil("ctrl+Return", [&] { return editor->ItemCount() == items + 1; });
    ASSERT_EQ(editor->ItemCount(), items + 1) << "no paragraph behind the table";
    EXPECT_TRUE(editor->PageBreaksBeforeItems(items));
    const std::vector<int> line = shownBreaks();
    EXPECT_EQ(line.size(), 1u);
    ExpectViewAsFreshLayout("break-behind-table");

    x->Type("Neue Seite");
    EXPECT_TRUE(WaitFor([&] { return lastText() == "Neue Seite"; }, 5000)) << lastText();
    EXPECT_EQ(shownBreaks(), line) << "the line moved when the paragraph got text";
    ExpectViewAsFreshLayout("text-on-new-page");

    KeysUntil("ctrl+z", [&] { return lastText() != "Neue Seite"; });
    KeysUntil("ctrl+z", [&] { return lastText().empty(); });
    ASSERT_EQ(editor->ItemCount(), items + 1);
    EXPECT_TRUE(editor->PageBreaksBeforeItems(items));
    EXPECT_EQ(shownBreaks(), line) << "the line moved when the text was taken back";
    ExpectViewAsFreshLayout("text-undone");

    KeysUntil("ctrl+z", [&] { return editor->ItemCount() == items; });
    for (int i = 0; i < editor->ItemCount(); ++i)
      EXPECT_FALSE(editor->PageBreaksBeforeItems(i)) << i;
    EXPECT_TRUE(shownBreaks().empty());
    ExpectViewAsFreshLayout("break-undone");
  });
}

TEST_F(LetterEditByMouse, TheFontNameListShowsTheNamesOfItsRows) {
  Fill(3);
  RunModal([&] {
    TDCComboBox* names = ActiveToolbar()->FontName;
    const TPoint arrow = names->ClientToScreen(Point(names->Width() - 8, names->Height() / 2));
    x->Click(arrow.X, arrow.Y);
    ASSERT_TRUE(WaitFor([&] { return names->IsDroppedDown() && Exposed(names->ListBox()); }, 5000));
    TDCPopupListBox* list = names->ListBox();
    Application()->ProcessMessages();
    const TPoint origin = list->ClientToScreen(Point(0, 0));
    const int rows = std::min(list->VisibleRows(), names->Items()->Count() - list->TopIndex());
    ASSERT_GT(rows, 2);
    // Each row shows its name: navy (or, chosen, red) text on its background.
    for (int row = 0, top = 0; row < rows; ++row) {
      const int height = list->ClientHeight() / rows; // the entries are measured alike
      QImage pixels;
      int inked = 0;
      WaitFor(
          [&] {
            pixels = x->Grab(Bounds(origin.X, origin.Y + top, list->ClientWidth(), height));
            inked = 0;
            for (int py = 0; py < pixels.height(); ++py)
              for (int px = 0; px < pixels.width(); ++px) {
                const QColor c = pixels.pixelColor(px, py);
                inked += (c.blue() > 100 && c.red() < 60 && c.green() < 60) ||
                                 (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                             ? 1
                             : 0;
              }
            return inked > 10;
          },
          2000);
      EXPECT_GT(inked, 10) << "row " << row << " ("
                           << names->Items()->Strings(list->TopIndex() + row) << ") is blank";
      top += height;
    }
    x->Keys("Escape");
    WaitFor([&] { return !names->IsDroppedDown(); }, 5000);
  });
}

TEST_F(LetterEditByMouse, EveryEditLeavesTheViewAsAFreshLayoutOfTheDocument) {
  struct EditCase {
    const char* Name;
    int Lines;                  // of text the document starts with
    std::function<void()> Act;  // what the person does (and the editor calls standing for a
                                // dialog the case does not test)
    std::function<bool()> Done; // the document shows that it took the edit
  };
  int itemsBeforeReturn = 0;
  auto sizeOfFirstLine = [&] { return editor->Style()->TextStyles(editor->GetItemStyle(0)).Size; };
  const EditCase cases[] = {
      // Pressed once, as a person presses it: the first Ctrl+X must cut.
      {"cut-by-keys", 30,
       [&] {
         KeysUntil("ctrl+a", [&] { return editor->SelectionExists(); });
         x->Keys("ctrl+x");
       },
       [&] { return editor->ItemCount() == 1 && editor->GetItemText(0).empty(); }},
      {"font-size-from-toolbar", 30,
       [&] {
         x->Keys("ctrl+Home");
         KeysUntil("shift+Down", [&] { return editor->SelectionExists(); });
         x->Keys("shift+Down");
         TDCComboBox* size = ActiveToolbar()->FontSize;
         const TPoint box = size->ClientToScreen(Point(8, size->Height() / 2));
         x->Click(box.X, box.Y);
         ASSERT_TRUE(WaitFor([&] { return size->Focused(); }, 5000));
         x->Keys("Home"), x->Keys("shift+End"), x->Type("20");
         EXPECT_TRUE(WaitFor([&] { return sizeOfFirstLine() == 20; }, 5000))
             << "the typed size was not applied: " << sizeOfFirstLine() << ", the box shows "
             << size->Text();
         // Back into the text; the selection goes without repainting the lines below it.
         const TPoint below =
             editor->ClientToScreen(Point(editor->ClientWidth() / 2, editor->ClientHeight() - 4));
         x->Click(below.X, below.Y);
         WaitFor([&] { return editor->Focused(); }, 5000);
         KeysUntil("Right", [&] { return !editor->SelectionExists(); });
       },
       [&] { return sizeOfFirstLine() == 20 && !editor->SelectionExists(); }},
      {"picture-inserted", 10,
       [&] {
         x->Keys("ctrl+Home"), x->Keys("End");
         Application()->ProcessMessages();
         TBitmap picture;
         picture.SetWidth(200);
         picture.SetHeight(300);
         editor->InsertPicture("Bild", &picture);
       },
       [&] { return editor->ItemCount() == 11; }},
      {"picture-turned", 4,
       [&] {
         x->Keys("ctrl+Home");
         Application()->ProcessMessages();
         TBitmap wide;
         wide.SetWidth(240);
         wide.SetHeight(60);
         editor->InsertPicture("Bild", &wide);
         // What the rotate command puts in place of the caret picture: the picture turned.
         TBitmap tall;
         tall.SetWidth(60);
         tall.SetHeight(240);
         const std::string bytes = GraphicBytes(&tall);
         TRVPictureData turned;
         turned.ClassName = tall.ClassName();
         turned.Bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
         editor->BeginUndoGroup(rvutCustom);
         editor->SetUndoGroupMode(true);
         for (int i = 0; i < editor->ItemCount(); ++i)
           if (editor->GetItemStyle(i) == rvsPicture) editor->ItemData().SetPictureInfo(i, turned);
         editor->SetUndoGroupMode(false);
         editor->Format();
       },
       [&] {
         for (int i = 0; i < editor->ItemCount(); ++i)
           if (editor->GetItemStyle(i) == rvsPicture)
             return editor->ItemData().GetPictureInfo(i).Bytes.size() > 0;
         return false;
       }},
      {"return-in-numbered-list", 6,
       [&] {
         x->Keys("ctrl+Home"), x->Keys("Down");
         KeysUntil("shift+Down", [&] { return editor->SelectionExists(); });
         x->Keys("shift+Down");
         controller->ActionsModule->Para.rvActionParaNumbering1->Execute();
         itemsBeforeReturn = editor->ItemCount();
         x->Keys("End"), x->Keys("Return");
       },
       [&] { return editor->ItemCount() > itemsBeforeReturn && !editor->SelectionExists(); }},
      {"paste-with-tables", 3,
       [&] {
         x->Keys("ctrl+End");
         Application()->ProcessMessages();
         editor->InsertTable(3, 3);
         x->Keys("ctrl+a"), x->Keys("ctrl+c"), x->Keys("ctrl+End"), x->Keys("ctrl+v");
       },
       [&] {
         int tables = 0;
         for (int i = 0; i < editor->ItemCount(); ++i)
           tables += editor->GetItemStyle(i) == rvsTable ? 1 : 0;
         return tables == 2;
       }},
  };
  RunModal([&] {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(c.Name);
      editor->Clear();
      Fill(c.Lines);
      editor->ClearUndo();
      const TPoint middle = editor->ClientToScreen(Point(editor->ClientWidth() / 2, 40));
      x->Click(middle.X, middle.Y);
      ASSERT_TRUE(WaitFor([&] { return editor->Focused(); }, 5000));
      c.Act();
      EXPECT_TRUE(WaitFor(c.Done, 5000)) << "the edit did not happen: " << editor->ItemCount()
                                         << " items, first \"" << editor->GetItemText(0) << "\"";
      ExpectViewAsFreshLayout(c.Name);
    }
  });
}

} // namespace
