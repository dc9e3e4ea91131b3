// Drag and drop on the editor: Qt's drag events on its window, as the window system's drag
// brings them, taken or refused by the formats the editor accepts; a press inside the selection
// that may start a drag.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVRtf.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/Forms.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QTextDocument>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture that gives each test a shown, focused editor holding one formatted paragraph, "Anfang
// Ende", so drops and presses land on real positions.
class DragDropTest : public ::testing::Test {
protected:
  // The editor is sized inside the form and shown before text is added; Format must run last so
  // that PositionRect has laid-out lines to measure.
  void SetUp() override {
    form.SetBounds(100, 100, 420, 320);
    editor = new TRVEdit(&form);
    editor->SetParent(&form);
    editor->SetBounds(0, 0, 400, 280);
    form.Show();
    editor->SetFocus();
    editor->AddNL("Anfang Ende", 0, 0);
    editor->Format();
  }
  void TearDown() override { form.Hide(); }

  // Enter and drop at a client point; whether the editor took the drop.
  bool Drop(QMimeData& data, TPoint client) {
    // Goes through screen coordinates because Qt's drag events need a point local to the widget,
    // while the tests think in the editor's client coordinates.
    QWidget* w = editor->Widget();
    const TPoint screen = editor->ClientToScreen(client);
    const QPointF at = w->mapFromGlobal(QPointF(screen.X, screen.Y));
    // Enter and drop both offer copy and move with the left button, as a real drag would, so the
    // editor's choice depends only on the data's formats.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    // The editor must decide the same way at enter and at drop; taking one and refusing the other
    // fails the test.
    EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
    return drop.isAccepted();
  }
  // The client point just before the character at a document position.
  TPoint Before(int position) {
    // Aims one pixel right of the character's left edge, at mid-height, so the hit test falls
    // before that character rather than after the one before it.
    const TRect r = editor->PositionRect(position);
    return Point(r.Left + 1, (r.Top + r.Bottom) / 2);
  }
  QString Text() const { return editor->TextDocument()->toPlainText(); }
  // Returns the native full path so QUrl::fromLocalFile yields a file address the editor can open.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    folder.Write(name.toStdString(), bytes.toStdString());
    return QString::fromStdString(folder.Native() + "/" + name.toStdString());
  }

  // Declared first, so the test services are installed before the folder and form are built and
  // removed only after them.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TestFolder folder;
  TForm form{nullptr};
  // Created with the form as owner; the fixture never deletes it itself.
  TRVEdit* editor = nullptr;
};

// An 8×8 green PNG, used both as a file on disk and as image data.
QByteArray Png() {
  return PngBytes(8, 8, Qt::green);
}

} // namespace

TEST_F(DragDropTest, DropsArriveWhereTheyFallInTheFormatsTheEditorAccepts) {
  // Builds a separate document with its own style sheet and a bold style, so the "document format"
  // case carries formatting the target editor does not already have.
  TRVStyle otherSheet;
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int boldNo = otherSheet.AddTextStyle(bold);
  TRVDocument other(&otherSheet);
  other.AddNL("FETT", boldNo, 0);
  other.SelectAll();
  const std::unique_ptr<QMimeData> rvf = other.SelectionToMimeData();
  // The three files differ only by kind: plain text, a picture, and an extension the editor has no
  // reader for.
  const QString txt = WriteFile("notiz.txt", "aus Datei");
  const QString png = WriteFile("bild.png", Png());
  const QString odd = WriteFile("daten.xyz", "??");

  struct Case {
    const char* name;
    TRVDragDropFormats formats;
    std::function<void(QMimeData&)> fill;
    QString inserted; // empty: refused
    int newItemKind;  // the kind of the item at the drop point, after the drop
  };
  // Every format is accepted; each "refused" case removes just the format(s) its data uses.
  const TRVDragDropFormats all{rvddRVF,    rvddRTF,      rvddText, rvddUnicodeText,
                               rvddBitmap, rvddMetafile, rvddURL,  rvddFiles};
  const Case cases[] = {
      {"text", all, [](QMimeData& d) { d.setText(QStringLiteral("Grüße ")); },
       QStringLiteral("Grüße "), 0},
      {"text refused", all - TRVDragDropFormats{rvddText, rvddUnicodeText},
       [](QMimeData& d) { d.setText(QStringLiteral("x")); }, QString(), 0},
      {"document format", all,
       [&](QMimeData& d) {
         for (const QString& f : rvf->formats())
           d.setData(f, rvf->data(f));
       },
       QStringLiteral("FETT"), 1},
      {"rtf", all,
       [](QMimeData& d) { d.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi {\\b RTF}}"); },
       QStringLiteral("RTF"), 1},
      {"rtf refused", all - TRVDragDropFormats{rvddRTF},
       [](QMimeData& d) { d.setData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi {\\b RTF}}"); },
       QString(), 0},
      {"text file", all, [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(txt)}); },
       QStringLiteral("aus Datei"), 0},
      {"picture file", all, [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(png)}); },
       QString(QChar::ObjectReplacementCharacter), rvsPicture},
      {"unknown file", all, [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(odd)}); }, QString(),
       0},
      {"files refused", all - TRVDragDropFormats{rvddFiles},
       [&](QMimeData& d) { d.setUrls({QUrl::fromLocalFile(txt)}); }, QString(), 0},
      {"address", all,
       [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.org/a"))}); },
       QStringLiteral("https://example.org/a"), 0},
      {"address refused", all - TRVDragDropFormats{rvddURL},
       [](QMimeData& d) { d.setUrls({QUrl(QStringLiteral("https://example.org/a"))}); }, QString(),
       0},
      {"picture", all, [](QMimeData& d) { d.setImageData(QImage::fromData(Png())); },
       QString(QChar::ObjectReplacementCharacter), rvsPicture},
  };
  // Each case starts again from "Anfang Ende" and sets its own formats, so no case depends on what
  // an earlier drop or undo left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->Clear();
    editor->AddNL("Anfang Ende", 0, 0);
    editor->Format();
    editor->AcceptDragDropFormats = c.formats;
    QMimeData data;
    c.fill(data);
    // Position 7 is just after "Anfang " (six letters and a space), so any insertion goes between
    // the space and "Ende".
    const bool taken = Drop(data, Before(7));
    EXPECT_EQ(taken, !c.inserted.isEmpty());
    // A refused drop has an empty insertion, so this also checks that the text stayed "Anfang
    // Ende".
    EXPECT_EQ(Text(), QStringLiteral("Anfang ") + c.inserted + QStringLiteral("Ende"));
    if (taken) {
      int itemNo = 0, offset = 0;
      // Position 8 lies after the first inserted character, so it resolves to the new item rather
      // than to the end of the "Anfang " item at 7.
      ASSERT_TRUE(editor->RVData().PositionToItemOffset(8, itemNo, offset));
      const int kind = editor->GetItemStyle(itemNo);
      // Every positive style is folded to 1, so bold "FETT" and "RTF" just count as text in a
      // style other than 0; picture kinds are compared unchanged.
      EXPECT_EQ(kind > 0 ? 1 : kind, c.newItemKind);
      // A single Undo must restore the original text, so each drop has to be recorded as one undo
      // step.
      editor->Undo(); // one step
      EXPECT_EQ(Text(), QStringLiteral("Anfang Ende"));
    }
  }
}

TEST_F(DragDropTest, AReadOnlyEditorTakesNoDrop) {
  editor->SetReadOnly(true);
  QMimeData data;
  data.setText(QStringLiteral("x"));
  EXPECT_FALSE(Drop(data, Before(3)));
  EXPECT_EQ(Text(), QStringLiteral("Anfang Ende"));
}

TEST_F(DragDropTest, APressInsideTheSelectionKeepsItUntilItIsAClick) {
  editor->SetSelectionBounds(0, 1, 0, 7); // "Anfang"
  // With "Anfang Ende", Before(3) falls between "Anf" and "ang", and Before(9) between "En" and
  // "de".
  const TPoint inside = Before(3), outside = Before(9);
  // A small move does not start a drag and does not select anew.
  ui_input::MouseDown(editor, inside.X, inside.Y);
  // A one-pixel move stays inside the selection and does not count as the start of a drag.
  ui_input::MouseMove(editor, inside.X + 1, inside.Y, true);
  EXPECT_EQ(editor->GetSelText(), "Anfang");
  ui_input::MouseUp(editor, inside.X + 1, inside.Y);
  // Released without a drag: a click, the caret where it was made.
  EXPECT_FALSE(editor->SelectionExists());
  // The caret goes to position 3, where the press was made, and the old selection is dropped.
  EXPECT_EQ(editor->TextCursor().position(), 3);

  // With dragging switched off the press selects as anywhere else.
  editor->Options.Include(rvoDisallowDrag);
  editor->SetSelectionBounds(0, 1, 0, 7);
  ui_input::MouseDown(editor, inside.X, inside.Y);
  ui_input::MouseMove(editor, outside.X, outside.Y, true);
  ui_input::MouseUp(editor, outside.X, outside.Y);
  // Selecting from 3 to 9 covers "ang En", which shows that the press began a fresh selection.
  EXPECT_EQ(editor->GetSelText(), "ang En");
}
