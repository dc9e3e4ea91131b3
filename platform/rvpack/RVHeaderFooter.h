#pragma once
// The header and footer that printed pages carry: one setting each, shared by the page set-up
// form, the preview and the print actions (which draw them).
#include "platform/ui/Graphics.h"

#include <memory>

class THFInfo : public TObject {
public:
  THFInfo();
  ~THFInfo() override;
  // "Arial", 10 points at creation.
  TFont* Font() const { return font_.get(); }
  // May hold the page placeholders: "&p" page number, "&P" page count, "&d" date, "&t" time,
  // "&&" an ampersand.
  AnsiString Text;
  // 0 left, 1 right, 2 centre.
  std::uint8_t Alignment = 2;
  bool PrintOnFirstPage = true;

private:
  std::unique_ptr<TFont> font_;
};

// The two shared settings, made on first use: the header's text is "- &p -", the footer's empty.
THFInfo* HeaderInfo();
THFInfo* FooterInfo();

// The text of a header or footer for one page: "&&" gives "&", "&P" the page count, "&p" the
// page number counted from the start page number, "&d" the date and "&t" the time (hours and
// minutes) in the short formats; any other "&" stays with the character after it.
AnsiString ExpandHeaderFooterText(const AnsiString& text, int pageNo, int pageCount,
                                  int startPageNo);
// Draws the header and the footer on a page canvas around the print area (page 1 only with
// their "on first page" flag).
void DrawHeaderFooter(TCanvas* canvas, int pageNo, int pageCount, const TRect& printArea);
