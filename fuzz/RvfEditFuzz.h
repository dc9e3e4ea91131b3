#pragma once
// Harness: a document made through the model's public editing calls and commands, as the letter
// editor and the importers make them: text, paragraphs, tables nested in tables, merged cells,
// pictures, breaks, page breaks, lists, styles and table settings at and beyond their limits,
// selections, deletion, undo and redo, copy and paste. Calls that would break a limit are refused
// (ERVLimitError); every other call must keep the document such that it saves, opens again and
// saves the same bytes (whatever the model makes, the reader accepts).
#include "fuzz/FuzzInput.h"
#include "platform/richtext/RVDocument.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "tests/support/PictureBytes.h"

#include <algorithm>
#include <string>

namespace fuzz {

namespace rvf_edit_detail {

inline const QByteArray& SmallPng() {
  static const QByteArray bytes = PngBytes(3, 2, Qt::red);
  return bytes;
}

// A number around the limits: small ones, and ones far beyond them either way.
inline int Wide(InputReader& in) {
  const int n = in.Byte();
  return n < 128 ? n : (n - 192) * 500;
}

inline TRVTableItemInfo* CaretTable(TRVDocument& doc) {
  auto* cell = dynamic_cast<TRVTableCellData*>(&doc.CaretData());
  return cell != nullptr ? &cell->Table() : nullptr;
}

} // namespace rvf_edit_detail

constexpr int kMaxPasteCharacters = 4000;

inline void RvfEditOne(const std::uint8_t* data, std::size_t size) {
  using namespace rvf_edit_detail;
  InputReader in(data, size);
  TRVStyle sheet(nullptr);
  TRVDocument doc(&sheet);
  for (int step = 0; step < 300 && !in.Empty(); ++step) {
    const int characters = doc.TextDocument()->characterCount();
    try {
      switch (in.Byte() % 24) {
      case 0:
      case 1:
        doc.InsertText(in.ShortText());
        break;
      case 2:
        doc.InsertParagraph();
        break;
      case 3:
        doc.InsertTable(1 + in.Byte() % 4, 1 + in.Byte() % 4);
        break;
      case 4:
      case 5:
        doc.Cursor().setPosition(in.Byte() * (characters - 1) / 255);
        break;
      case 6:
        doc.InsertPicture("bild", {"TPngImage", SmallPng(), Wide(in), Wide(in)});
        break;
      case 7:
        if (TRVTableItemInfo* t = CaretTable(doc)) {
          const int row = in.Byte() % t->RowCount(), col = in.Byte() % t->ColCount();
          t->MergeCells(row, col, 1 + in.Byte() % (t->RowCount() - row),
                        1 + in.Byte() % (t->ColCount() - col));
        }
        break;
      case 8:
        doc.InsertBreak({Wide(in), rvbsLine, clNavy});
        break;
      case 9:
        doc.InsertPageBreak();
        break;
      case 10: {
        TFontInfo font;
        font.Size = Wide(in);
        font.CharSpacing = Wide(in);
        font.Style = TFontStyles::FromBits(in.Byte() & 15);
        sheet.AddTextStyle(font);
        break;
      }
      case 11:
        doc.ApplyTextStyle(in.Byte() % (sheet.TextStyleCount() + 2));
        break;
      case 12: {
        TParaInfo para;
        para.LeftIndent = Wide(in) * 3;
        para.SpaceBefore = Wide(in);
        para.Alignment = static_cast<TRVAlignment>(in.Byte() % 4);
        sheet.AddParaStyle(para);
        doc.ApplyParaStyle(in.Byte() % (sheet.ParaStyleCount() + 2));
        break;
      }
      case 13:
        if (TRVTableItemInfo* t = CaretTable(doc)) {
          t->SetBestWidth(Wide(in) * 40);
          t->SetHeadingRowCount(in.Byte() % 8);
          t->SetCellPadding(Wide(in));
          t->SetBorderWidth(Wide(in));
        }
        break;
      case 14:
        if (TRVTableItemInfo* t = CaretTable(doc)) {
          if (in.Byte() & 1)
            t->InsertRows(in.Byte() % (t->RowCount() + 1), 1 + in.Byte() % 3);
          else
            t->InsertCols(in.Byte() % (t->ColCount() + 1), 1 + in.Byte() % 3);
        }
        break;
      case 15:
        if (TRVTableItemInfo* t = CaretTable(doc)) {
          if (t->RowCount() > 1) t->DeleteRows(in.Byte() % t->RowCount(), 1);
          if (t->ColCount() > 1) t->DeleteCols(in.Byte() % t->ColCount(), 1);
        }
        break;
      case 16:
        doc.Cursor().setPosition(in.Byte() * (characters - 1) / 255, QTextCursor::KeepAnchor);
        doc.DeleteSelection();
        break;
      case 17:
        doc.DeleteChar(in.Byte() & 1);
        break;
      case 18:
        doc.Undo();
        break;
      case 19:
        doc.Redo();
        break;
      case 20:
        if (sheet.ListStyleCount() == 0) sheet.AddListStyle(TRVStyle::MakeList(in.Byte() & 1));
        doc.ApplyListStyle(0, in.Byte() % 9, 1, in.Byte() & 1);
        break;
      case 21:
        doc.SetCurrentItemTag(in.ShortText());
        break;
      case 22: {
        // Pasting a copy of the whole document doubles it; a few doublings already reach every
        // path, and more only make one input run for minutes.
        if (characters > kMaxPasteCharacters) break;
        doc.Cursor().setPosition(in.Byte() * (characters - 1) / 255, QTextCursor::KeepAnchor);
        const QByteArray part = doc.SaveRVFToBytes(true);
        doc.Cursor().setPosition(in.Byte() * (characters - 1) / 255);
        doc.InsertRVFFromBytes(part);
        break;
      }
      case 23:
        if (auto* cell = dynamic_cast<TRVTableCellData*>(&doc.CaretData())) {
          cell->SetBestWidth(Wide(in) * 40);
          cell->SetVAlign(static_cast<TRVCellVAlign>(in.Byte() % 4));
        }
        break;
      }
    } catch (const rv_limits::ERVLimitError&) {
      // Refused with the user's message: the document stays as it was.
    }
  }
  const QByteArray saved = doc.SaveRVFToBytes();
  TRVStyle loadedSheet(nullptr);
  TRVDocument loaded(&loadedSheet);
  const bool opened = loaded.LoadRVFFromBytes(saved);
  Require(opened, "a document made through the public calls does not open again: " +
                      std::string(loaded.LastError()));
  const QByteArray again = loaded.SaveRVFToBytes();
  if (again != saved) {
    qsizetype at = 0;
    while (at < saved.size() && at < again.size() && saved[at] == again[at])
      ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 150);
    Require(false, "a saved document opens as another one; saved ..." +
                       saved.mid(from, 300).toStdString() + "... opens as ..." +
                       again.mid(from, 300).toStdString());
  }
}

} // namespace fuzz
