#pragma once
// The print component: lays a viewer's document out on pages of the current paper minus the
// margins, and draws the pages for the preview, into a PDF file or for the current printer.
//
// Pages are cut between lines (tables between rows): a hard page break starts a page, a
// paragraph that keeps its lines together moves whole to the next page when it fits on one, and
// a paragraph kept with the next moves along when the next one's first line would not follow it
// on the same page. Everything is measured at the layer's 96 pixels per inch: page and print
// area rectangles, the page canvas handed to OnPagePrepaint, and the pages the preview shows.
#include "platform/richtext/RVView.h"

#include <QImage>

#include <vector>

class QPainter;
class QTextDocument;
class TParagraphDecorations;
class TTableRules;

// Before a page is drawn: its number (from 1), a canvas over the whole page, whether it is for
// the preview, the sheet and the area inside the margins (in page pixels).
using TRVPagePrepaintEvent = TEvent<void(TObject* Sender, int PageNo, TCanvas* Canvas, bool Preview,
                                         const TRect& PageRect, const TRect& PrintAreaRect)>;

// The number the first page carries in page numbers (the page set-up edits it); 1 at start.
int RVStartPageNo();
void SetRVStartPageNo(int value);

// Where a page begins: its top in the document's print layout and the first document position
// on it.
struct TRVPageStart {
  double Top = 0;
  int Position = 0;
};

class TRVPrint : public TComponent {
  RP_DECLARE_CLASS(TRVPrint)
public:
  explicit TRVPrint(TComponent* owner);
  ~TRVPrint() override;

  // Margins in millimetres (0..100 each).
  double LeftMarginMM() const { return margins_[0]; }
  double TopMarginMM() const { return margins_[1]; }
  double RightMarginMM() const { return margins_[2]; }
  double BottomMarginMM() const { return margins_[3]; }
  void SetMargins(double left, double top, double right, double bottom);
  bool PreviewCorrection = true;
  // Nothing of the document is drawn outside the print area.
  bool ClipMargins = true;

  // The viewer whose document is printed (dropped when it is destroyed).
  void AssignSource(TRVView* view);
  TRVView* Source() const { return source_; }
  // Lays the document out for the current paper and cuts it into pages; the number of pages
  // (0 for a document without items or without a source).
  int FormatPages();
  int PagesCount() const { return static_cast<int>(pages_.size()); }
  const std::vector<TRVPageStart>& Pages() const { return pages_; }
  // Hands the page starts to the viewer, which draws them as soft page breaks.
  void MakeSoftPageBreaks();

  // The sheet and the area inside the margins, in page pixels.
  TRect PageRect() const;
  TRect PrintAreaRect() const;

  // Draws page pageNo (from 1) on a painter whose units are page pixels: the pre-paint event
  // first, then the document's part.
  void DrawPage(int pageNo, QPainter& painter, bool preview);
  // The page as the preview shows it, zoom 1 = 96 pixels per inch.
  QImage PageImage(int pageNo, double zoom);

  // Prints all pages (a range of them) with a job title, copies and collation: into the PDF
  // file OutputFileName names, else to the current printer. False on failure (LastError).
  bool Print(const AnsiString& title, int copies, bool collate);
  bool PrintPages(int firstPageNo, int lastPageNo, const AnsiString& title, int copies,
                  bool collate);
  // A native path; empty prints to the printer.
  std::string OutputFileName;
  AnsiString LastError;

  TRVPagePrepaintEvent OnPagePrepaint;

  void Notification(TComponent* component, TOperation operation) override;

private:
  bool WritePdf(const std::string& path, int firstPageNo, int lastPageNo, const AnsiString& title,
                int copies, bool collate);

  TRVView* source_ = nullptr;
  double margins_[4] = {20, 20, 20, 20};
  // The print layout of the last FormatPages, and the page geometry it was made for.
  std::unique_ptr<QTextDocument> layout_;
  // What is drawn beside the text, gathered from layout_ at the first page drawn.
  std::unique_ptr<TParagraphDecorations> decorations_;
  std::unique_ptr<TTableRules> tableRules_;
  std::vector<TRVPageStart> pages_;
  double layoutHeight_ = 0;
  int pageWidth_ = 0, pageHeight_ = 0;
  TRect printArea_;
};

// Cuts a laid-out document into pages of the given height (the paginating step of FormatPages,
// kept apart so it can be checked on its own).
std::vector<TRVPageStart> PaginateLayout(QTextDocument& document, const TRVStyle* style,
                                         double pageHeight);
