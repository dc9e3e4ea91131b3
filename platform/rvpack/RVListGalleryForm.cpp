/*
 * Builds the bullet and numbering list definitions that the gallery offers, and a two-page dialog
 * that shows each one as a clickable paint box. Each page gets one box more than it has lists: box
 * 0 is "none" and box n stands for list n-1. page_ and entry_ together record the single choice
 * across both pages. ChooseList, BoxClick and BoxDblClick set that pair and repaint every box,
 * BoxPaint highlights the matching box, and ChosenList maps the pair back to a list. The
 * start-number edit and the two radio buttons are read on their own through UseStart and
 * StartFrom.
 */
#include "platform/rvpack/RVListGalleryForm.h"

#include "platform/rvpack/RVFormParts.h"
#include "platform/richtext/RVLists.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/NumberText.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

using rv_form::Place;

// Nine levels: level i stands i x 48 + 24 from the left, its marker i x 48.
TRVListInfo MakeLevels(const std::function<void(int, TRVListLevel&)>& fill) {
  // Each level gets the shared indents and is then handed to fill, which sets its type, font and
  // format and may move the indents. The finished list goes through WithinLimits before it is
  // returned. Example: level 2 gets LeftIndent 120 and MarkerIndent 96.
  TRVListInfo list;
  for (int i = 0; i < 9; ++i) {
    TRVListLevel l;
    l.FirstIndent = 0;
    l.LeftIndent = i * 48 + 24;
    l.MarkerIndent = i * 48;
    fill(i, l);
    list.Levels.push_back(l);
  }
  return WithinLimits(list);
}

// Makes a 12-point bullet level whose marker is the single given character, drawn in the named
// font and charset.
void SymbolBullet(TRVListLevel& l, const char* font, int charset, char character) {
  l.ListType = rvlstBullet;
  l.Font.Size = 12;
  l.Font.FontName = font;
  l.Font.Charset = charset;
  l.FormatString = AnsiString(1, character);
}

} // namespace

// Four bullet lists. The first cycles three symbol fonts by level, so levels 0, 3 and 6 share one
// font; the others use the same marker on every level.
std::vector<TRVListInfo> GalleryBulletLists() {
  return {
      MakeLevels([](int i, TRVListLevel& l) {
        if (i % 3 == 0) SymbolBullet(l, "Symbol", 2, static_cast<char>(183));
        if (i % 3 == 1) SymbolBullet(l, "Courier New", 0, 'o');
        if (i % 3 == 2) SymbolBullet(l, "Wingdings", 2, static_cast<char>(167));
      }),
      MakeLevels(
          [](int, TRVListLevel& l) { SymbolBullet(l, "Wingdings", 2, static_cast<char>(167)); }),
      MakeLevels([](int, TRVListLevel& l) { SymbolBullet(l, "Arial", 0, '-'); }),
      MakeLevels(
          [](int, TRVListLevel& l) { SymbolBullet(l, "Wingdings", 2, static_cast<char>(216)); }),
  };
}

// Four numbered lists, all with 10-point markers. In the first, third and fourth lists each
// level's format string names only its own level index, e.g. level 2 gets "%2:s.".
std::vector<TRVListInfo> GalleryNumberedLists() {
  return {
      MakeLevels([](int i, TRVListLevel& l) {
        l.ListType = rvlstDecimal;
        l.Font.Size = 10;
        l.FormatString = "%" + std::to_string(i) + ":s.";
      }),
      MakeLevels([](int i, TRVListLevel& l) {
        l.ListType = rvlstDecimal;
        l.Font.Size = 10;
        // Room for the longer markers of the deeper levels ("1.1.1.").
        l.LeftIndent += 10 * i;
        // One placeholder per level from 0 up to i, e.g. level 2 gets "%0:s.%1:s.%2:s.", so
        // markers grow with depth.
        AnsiString format;
        for (int k = 0; k <= i; ++k)
          format += "%" + std::to_string(k) + ":s.";
        l.FormatString = format;
      }),
      MakeLevels([](int i, TRVListLevel& l) {
        // The types repeat every three levels: levels 0, 3 and 6 are upper roman, 1, 4 and 7 are
        // upper letters, and 2, 5 and 8 are decimal.
        l.ListType = i % 3 == 0 ? rvlstUpperRoman : i % 3 == 1 ? rvlstUpperAlpha : rvlstDecimal;
        l.Font.Size = 10;
        l.FormatString = "%" + std::to_string(i) + ":s.";
      }),
      MakeLevels([](int i, TRVListLevel& l) {
        // Even levels use lower letters and odd levels lower roman, each closed by a parenthesis.
        l.ListType = i % 2 == 0 ? rvlstLowerAlpha : rvlstLowerRoman;
        l.Font.Size = 10;
        l.FormatString = "%" + std::to_string(i) + ":s)";
      }),
  };
}

RP_IMPLEMENT_CLASS(TfrmRVListGallery, TForm) {}

// The gallery lists are built in the initializer list, before the body sizes the box grids from
// them.
TfrmRVListGallery::TfrmRVListGallery(TComponent* owner, const AnsiString& dialogFontName)
    : TForm(owner), bullets_(GalleryBulletLists()), numbered_(GalleryNumberedLists()) {
  SetName("frmRVListGallery");
  SetCaption(Utf8ToAnsi("Nummerierung und Aufzählungszeichen"));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font()->SetName(dialogFontName);
  SetClientWidth(440);
  SetClientHeight(330);

  PageControl = Place<TPageControl>(this, "PageControl", 8, 8, 424, 248);
  tsBullets = new TTabSheet(this);
  tsBullets->SetName("tsBullets");
  tsBullets->SetPageControl(PageControl);
  tsBullets->SetCaption(Utf8ToAnsi("Aufzählungszeichen"));
  tsNumbering = new TTabSheet(this);
  tsNumbering->SetName("tsNumbering");
  tsNumbering->SetPageControl(PageControl);
  tsNumbering->SetCaption("Nummerierung");
  PageControl->SetActivePage(tsBullets);

  // Creates count + 1 boxes, three to a row, on a grid with 134-pixel columns and 106-pixel rows;
  // four lists give five boxes, which fill row 0 and two cells of row 1. Every box on both pages
  // shares the same three handlers, which tell the pages apart by searching the two box vectors.
  const auto makeBoxes = [&](TTabSheet* page, const char* prefix, std::size_t count,
                             std::vector<TPaintBox*>& boxes) {
    for (std::size_t i = 0; i <= count; ++i) {
      const std::string name = prefix + std::to_string(i);
      const int column = static_cast<int>(i % 3), row = static_cast<int>(i / 3);
      auto* box = Place<TPaintBox>(page, name.c_str(), 8 + column * 134, 8 + row * 106, 126, 98);
      box->OnPaint = TNotifyEvent(this, &TfrmRVListGallery::BoxPaint);
      box->OnClick = TNotifyEvent(this, &TfrmRVListGallery::BoxClick);
      box->OnDblClick = TNotifyEvent(this, &TfrmRVListGallery::BoxDblClick);
      boxes.push_back(box);
    }
  };
  makeBoxes(tsBullets, "pbBullet", bullets_.size(), BulletBoxes);
  makeBoxes(tsNumbering, "pbNumber", numbered_.size(), NumberBoxes);

  // The radio buttons and the start box are parented to the form, not to a tab sheet, so they stay
  // visible whichever page is active.
  rbContinue = Place<TRadioButton>(this, "rbContinue", 16, 264, 220, 17);
  rbContinue->SetCaption("Nummerierung &fortsetzen");
  rbContinue->SetChecked(true);
  rbRestart = Place<TRadioButton>(this, "rbRestart", 16, 288, 120, 17);
  rbRestart->SetCaption("&Neu beginnen bei:");
  seStart = Place<TEdit>(this, "seStart", 140, 286, 60, 21);
  seStart->SetText("1");
  // Keys are filtered to digits, leaving the box bounds the number, and typing in it selects
  // restart.
  seStart->OnKeyPress = TKeyPressEvent(this, &TfrmRVListGallery::StartKey);
  seStart->OnExit = TNotifyEvent(this, &TfrmRVListGallery::StartExit);
  seStart->OnChange = TNotifyEvent(this, &TfrmRVListGallery::StartChange);

  rv_form::PlaceOkCancel(this, 432, 298, btnOk, btnCancel);
  DoCreate();
}

void TfrmRVListGallery::ChooseList(const TRVListInfo* list) {
  // The choice starts as "none" on the bullet page. It stays that way when list is nullptr or
  // matches no gallery entry.
  page_ = 0;
  entry_ = 0;
  if (list != nullptr) {
    // Only the levels are compared, and the given list first goes through the same WithinLimits as
    // the gallery lists. The numbered loop runs second, so a list equal to entries on both pages
    // ends up on the numbering page.
    for (std::size_t i = 0; i < bullets_.size(); ++i)
      if (bullets_[i].Levels == WithinLimits(*list).Levels) {
        page_ = 0;
        entry_ = static_cast<int>(i) + 1;
      }
    for (std::size_t i = 0; i < numbered_.size(); ++i)
      if (numbered_[i].Levels == WithinLimits(*list).Levels) {
        page_ = 1;
        entry_ = static_cast<int>(i) + 1;
      }
  }
  // Shows the chosen entry's page and repaints all boxes so the highlight follows the new page_
  // and entry_.
  PageControl->SetActivePage(page_ == 0 ? tsBullets : tsNumbering);
  for (TPaintBox* box : BulletBoxes)
    box->Invalidate();
  for (TPaintBox* box : NumberBoxes)
    box->Invalidate();
}

bool TfrmRVListGallery::ChosenList(TRVListInfo& list) const {
  // Entry 0 is "none". The size check keeps entry_ - 1 inside the chosen page's vector.
  if (entry_ <= 0) return false;
  const auto& lists = page_ == 0 ? bullets_ : numbered_;
  if (entry_ > static_cast<int>(lists.size())) return false;
  list = lists[static_cast<std::size_t>(entry_ - 1)];
  return true;
}

bool TfrmRVListGallery::UseStart() const {
  return rbRestart->Checked();
}

int TfrmRVListGallery::StartFrom() const {
  // Reads the box the same way StartExit rewrites it: bounded to 0..RVListMaxStart, with 1 as the
  // fallback.
  return BoundedNumber(seStart->Text(), 0, RVListMaxStart, 1);
}

void TfrmRVListGallery::BoxPaint(TObject* sender) {
  auto* box = static_cast<TPaintBox*>(sender);
  // The page comes from which vector holds the sender, and the entry from its position there, so
  // box n on a page is entry n.
  const bool bulletPage =
      std::find(BulletBoxes.begin(), BulletBoxes.end(), box) != BulletBoxes.end();
  const auto& boxes = bulletPage ? BulletBoxes : NumberBoxes;
  const int index = static_cast<int>(std::find(boxes.begin(), boxes.end(), box) - boxes.begin());
  // Only the box whose page and position match page_ and entry_ gets a doubled frame in the
  // highlight colour. Every other box gets one frame in the shadow colour.
  const bool chosen = (bulletPage ? 0 : 1) == page_ && index == entry_;
  TCanvas* canvas = box->Canvas();
  const TRect area{0, 0, box->Width(), box->Height()};
  canvas->Brush()->SetColor(clWindow);
  canvas->FillRect(area);
  canvas->Brush()->SetColor(chosen ? clHighlight : clBtnShadow);
  canvas->FrameRect(area);
  if (chosen) canvas->FrameRect(TRect{1, 1, area.Right - 1, area.Bottom - 1});
  // Box 0 draws the word centred over a clear brush instead of a sample.
  if (index == 0) {
    canvas->Brush()->SetStyle(bsClear);
    canvas->Font()->SetColor(clWindowText);
    const AnsiString text = "Ohne";
    canvas->TextOut((area.Width() - canvas->TextWidth(text)) / 2,
                    (area.Height() - canvas->TextHeight(text)) / 2, text);
    return;
  }
  const TRVListInfo& list =
      (bulletPage ? bullets_ : numbered_)[static_cast<std::size_t>(index - 1)];
  ui_graphics::DrawWithPainter(*canvas->Handle(), area, [&](QPainter& p) {
    // Three paragraphs: levels 0, 1 and 2, then level 0 again.
    const int levels[] = {0, 1, 2, 0};
    // counters holds each level's current number. A level that is not yet started takes its
    // StartFrom; otherwise it counts on. Entering a level marks every deeper level as not started,
    // so their numbering restarts the next time they appear. With StartFrom 1 everywhere, the four
    // paragraphs are numbered 1, 1, 1 and then 2.
    int counters[9] = {};
    bool started[9] = {};
    for (int i = 0; i < 4; ++i) {
      const int level = levels[i];
      const TRVListLevel& l = list.Levels[static_cast<std::size_t>(level)];
      counters[level] = started[level] ? counters[level] + 1 : l.StartFrom;
      started[level] = true;
      for (int deeper = level + 1; deeper < 9; ++deeper)
        started[deeper] = false;
      // Rows are 22 pixels apart, and each level moves 16 pixels to the right.
      const double y = 14 + i * 22;
      const double x = 6 + level * 16;
      QFont font = ListMarkerFont(l.Font);
      // Marker fonts above 9 points are shrunk so the sample fits the box; smaller fonts keep
      // their size.
      font.setPointSizeF(std::min(9.0, font.pointSizeF()));
      p.setFont(font);
      p.setPen(Qt::black);
      const QString marker = QString::fromStdU16String(ListMarkerText(list, level, counters));
      p.drawText(QPointF(x, y + 6), marker);
      // The grey bar that stands for the paragraph text starts 4 pixels after the marker, or 14
      // pixels after the marker's start if the marker is narrower. It runs to 8 pixels from the
      // right edge.
      const double text = x + std::max(14.0, QFontMetricsF(font).horizontalAdvance(marker) + 4);
      p.fillRect(QRectF(text, y + 1, box->Width() - 8 - text, 3), QColor(160, 160, 160));
    }
  });
}

void TfrmRVListGallery::BoxClick(TObject* sender) {
  auto* box = static_cast<TPaintBox*>(sender);
  // The box's position in its vector becomes entry_, so clicking box 0 chooses "none" on that
  // page.
  const auto bullet = std::find(BulletBoxes.begin(), BulletBoxes.end(), box);
  if (bullet != BulletBoxes.end()) {
    page_ = 0;
    entry_ = static_cast<int>(bullet - BulletBoxes.begin());
  } else {
    page_ = 1;
    entry_ = static_cast<int>(std::find(NumberBoxes.begin(), NumberBoxes.end(), box) -
                              NumberBoxes.begin());
  }
  // The previous highlight may be on either page, so both sets of boxes are repainted.
  for (TPaintBox* b : BulletBoxes)
    b->Invalidate();
  for (TPaintBox* b : NumberBoxes)
    b->Invalidate();
}

void TfrmRVListGallery::BoxDblClick(TObject* sender) {
  // The choice is recorded first, so ChosenList sees the double-clicked box once the modal loop
  // ends with OK.
  BoxClick(sender);
  SetModalResult(mrOk);
}

void TfrmRVListGallery::StartKey(TObject*, char& key) {
  // Digits and the listed control codes pass through; any other key is swallowed by setting it to
  // 0.
  if ((key < '0' || key > '9') && key != 8 && key != 3 && key != 22 && key != 24 && key != 26)
    key = 0;
}

void TfrmRVListGallery::StartExit(TObject*) {
  // Shows exactly the value StartFrom will return, and writes the text only when it differs.
  const AnsiString shown = IntToStr(StartFrom());
  if (shown != seStart->Text()) seStart->SetText(shown);
}

// Only text typed while the box has focus checks the restart button; text set from code without
// focus leaves the radio buttons alone.
void TfrmRVListGallery::StartChange(TObject*) {
  // Typing a start number means starting there.
  if (seStart->Focused()) rbRestart->SetChecked(true);
}
