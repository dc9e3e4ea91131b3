/*
 * Holds the two process-wide header and footer settings, made lazily, expands their placeholders
 * into one page's text and draws them outside a page's print area. DrawHeaderFooter fetches both
 * settings through HeaderInfo and FooterInfo and expands each text per page, so a setting changed
 * through those accessors shows on the next page drawn.
 */
#include "platform/rvpack/RVHeaderFooter.h"

#include "platform/richtext/RVPrint.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/ui/Windows.h"

THFInfo::THFInfo() : font_(std::make_unique<TFont>()) {
  font_->SetName("Arial");
  font_->SetSize(10);
}

THFInfo::~THFInfo() = default;

namespace {
// Created on the first request by the accessors below and kept from then on.
std::unique_ptr<THFInfo> header, footer;
} // namespace

THFInfo* HeaderInfo() {
  if (!header) {
    header = std::make_unique<THFInfo>();
    header->Text = "- &p -";
  }
  return header.get();
}

THFInfo* FooterInfo() {
  if (!footer) footer = std::make_unique<THFInfo>();
  return footer.get();
}

AnsiString ExpandHeaderFooterText(const AnsiString& text, int pageNo, int pageCount,
                                  int startPageNo) {
  AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A trailing '&' with nothing after it is copied as it is: "a&" stays "a&".
    if (text[i] != '&' || i + 1 >= text.size()) {
      result += text[i];
      continue;
    }
    const char next = text[++i];
    switch (next) {
    case '&':
      result += '&';
      break;
    case 'P':
      result += std::to_string(pageCount);
      break;
    case 'p':
      // Example: page 2 with start page number 5 prints "6".
      result += std::to_string(pageNo + startPageNo - 1);
      break;
    case 'd':
      result += DateToStr(Now());
      break;
    case 't':
      result += FormatDateTime("hh:nn", Now());
      break;
    // Unknown codes keep both characters, so "&x" stays "&x".
    default:
      result += '&';
      result += next;
    }
  }
  return result;
}

void DrawHeaderFooter(TCanvas* canvas, int pageNo, int pageCount, const TRect& printArea) {
  for (THFInfo* info : {HeaderInfo(), FooterInfo()}) {
    if (info->Text.empty() || (pageNo == 1 && !info->PrintOnFirstPage)) continue;
    const AnsiString text = ExpandHeaderFooterText(info->Text, pageNo, pageCount, RVStartPageNo());
    // The canvas's resolution is read before SetFont and put back after it, so the text is
    // measured and drawn at the page's resolution.
    const int ppi = canvas->Font()->PixelsPerInch();
    canvas->SetFont(info->Font());
    canvas->Font()->SetPixelsPerInch(ppi);
    const int height = canvas->TextHeight(text);
    // A twentieth of an inch; the header ends that far above the print area's top and the footer
    // starts that far below its bottom, both outside the area.
    const int gap = ppi / 20;
    const int top = info == HeaderInfo() ? printArea.Top - height - gap : printArea.Bottom + gap;
    TRect r{printArea.Left, top, printArea.Right, top + height};
    unsigned format = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    // 0 left, 1 right, any other value centred.
    format |= info->Alignment == 0 ? DT_LEFT : info->Alignment == 1 ? DT_RIGHT : DT_CENTER;
    // A clear brush keeps the text from painting a background over the page.
    canvas->Brush()->SetStyle(bsClear);
    DrawText(canvas->Handle(), text, r, format);
  }
}
