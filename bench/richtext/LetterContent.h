#pragma once
// The letter content of the rich-text benchmarks, built two ways side by side: through the
// model's public calls (as the importers build documents) and straight into a plain
// QTextDocument. 600 paragraphs make 45 pages: paragraphs of two styles, every 20th followed by
// a table of 4 x 3 cells with two items each and a picture.
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVTable.h"
#include "tests/support/PictureBytes.h"

#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextTable>

#include <string>

namespace letter_content {

inline QByteArray BenchPicture() {
  static const QByteArray bytes = PngBytes(120, 80, Qt::darkBlue);
  return bytes;
}

inline constexpr const char* kSentence =
    "Der Rasterpreis ergibt sich aus Breite und Hoehe des Artikels; ";

inline void BuildThroughModel(TRVDocument& doc, int paragraphs = 600) {
  TFontInfo bold;
  bold.Style.Include(fsBold);
  const int b = doc.Style()->FindOrAddTextStyle(bold);
  const TRVPictureData picture{"TPngImage", BenchPicture(), 0, 0};
  for (int i = 0; i < paragraphs; ++i) {
    doc.AddNL(kSentence, 0, 0);
    doc.AddNL("fett gesetzt", b, -1);
    doc.AddNL(" und weiter im Text der Zeile.", 0, -1);
    if (i % 20 == 0) {
      TRVTableItemInfo* t = doc.AddTable(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
          TRVTableCellData* cell = t->Cells(r, c);
          cell->AddNL("Zelle ", 0, 0);
          cell->AddNL(std::to_string(r * 3 + c), b, -1);
        }
      doc.AddPictureEx("bild", picture, 0);
    }
  }
}

inline void BuildWithQt(QTextDocument& doc, int paragraphs = 600) {
  QTextCursor c(&doc);
  QTextCharFormat plain, bold;
  bold.setFontWeight(QFont::Bold);
  QTextImageFormat image;
  doc.addResource(QTextDocument::ImageResource, QUrl("bild"), QImage::fromData(BenchPicture()));
  image.setName("bild");
  for (int i = 0; i < paragraphs; ++i) {
    if (i > 0) c.insertBlock();
    c.insertText(kSentence, plain);
    c.insertText("fett gesetzt", bold);
    c.insertText(" und weiter im Text der Zeile.", plain);
    if (i % 20 == 0) {
      QTextTable* t = c.insertTable(4, 3);
      for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 3; ++col) {
          QTextCursor cell = t->cellAt(r, col).firstCursorPosition();
          cell.insertText("Zelle ", plain);
          cell.insertText(QString::number(r * 3 + col), bold);
        }
      c.movePosition(QTextCursor::End);
      c.insertBlock();
      c.insertImage(image);
    }
  }
}

} // namespace letter_content
