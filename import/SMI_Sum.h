#pragma once
// The document properties of a workbook, read from the compound document's two standard
// property sets. Nothing in the system reads them; every load clears them first.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Objects.h"

#include <cstddef>
#include <cstdint>

class TSMISummaryInformation : public TPersistent {
  RP_DECLARE_CLASS(TSMISummaryInformation)
public:
  TSMISummaryInformation() = default;
  // Copies all values from another summary object; other sources go to the inherited Assign.
  void Assign(TPersistent* Source) override;
  // Texts empty, numbers and dates 0.
  void Clear();
  // Takes one property from a property set: Data holds 4 bytes for an integer, the bytes of a
  // text (up to its first zero byte), or 8 bytes of a file time. DocumentSummary tells which
  // of the two sets it came from. Unknown ids and short values are ignored; nothing raises.
  void SetProperty(uint32_t Id, const uint8_t* Data, size_t Size, bool DocumentSummary);

  // A file time (100 ns steps since 1601, UTC) as a local date value in the two-second steps
  // of a DOS time; 0 when it falls outside what a DOS date can hold (before 1980).
  static TDateTime FileTimeToDate(uint64_t FileTime);

  // Summary set.
  AnsiString AppName;
  AnsiString Author;
  int CharCount = 0;
  AnsiString Comments;
  TDateTime Created = 0;
  int EditTime = 0; // total editing time in seconds
  AnsiString Keywords;
  AnsiString LastAuthor;
  TDateTime LastPrinted = 0;
  TDateTime LastSaved = 0;
  int PageCount = 0;
  AnsiString RevNumber;
  AnsiString Subject;
  AnsiString Template;
  AnsiString Title;
  int WordCount = 0;
  // Document summary set.
  AnsiString Category;
  AnsiString PresentationTarget;
  int ByteCount = 0;
  int LineCount = 0;
  int ParagraphCount = 0;
  int SlideCount = 0;
  int NoteCount = 0;
  int HiddenSlideCount = 0;
  int MMClipCount = 0;
  AnsiString Manager;
  AnsiString Company;
  int CharCount2 = 0;
};
