/*
 * Fills and copies a document's summary fields. The class registration publishes every field as a
 * named property, Assign copies them all, and Clear resets them by assigning a fresh instance.
 * SetProperty decodes one raw property value into the matching field, chosen by its Id and by
 * whether it belongs to the document-summary set. Text ends at the first zero byte, integers are
 * four little-endian bytes, and dates are eight-byte counts of 100 ns steps converted by
 * FileTimeToDate.
 */
#include "import/SMI_Sum.h"

#include <cstring>
#include <ctime>

// Registers Field under its own name, with a getter lambda, a setter lambda and the given type
// name, through the registration object c.
#define SUMMARY_PROPERTY(Field, TypeName)                                                          \
  c.Property(                                                                                      \
      #Field, [](TSMISummaryInformation& x) { return x.Field; },                                   \
      [](TSMISummaryInformation& x, decltype(x.Field) v) { x.Field = v; }, TypeName)

RP_IMPLEMENT_CLASS(TSMISummaryInformation, TPersistent) {
  SUMMARY_PROPERTY(AppName, "String");
  SUMMARY_PROPERTY(Author, "String");
  SUMMARY_PROPERTY(CharCount, "Integer");
  SUMMARY_PROPERTY(Comments, "String");
  SUMMARY_PROPERTY(Created, "TDateTime");
  SUMMARY_PROPERTY(EditTime, "Integer");
  SUMMARY_PROPERTY(Keywords, "String");
  SUMMARY_PROPERTY(LastAuthor, "String");
  SUMMARY_PROPERTY(LastPrinted, "TDateTime");
  SUMMARY_PROPERTY(LastSaved, "TDateTime");
  SUMMARY_PROPERTY(PageCount, "Integer");
  SUMMARY_PROPERTY(RevNumber, "String");
  SUMMARY_PROPERTY(Subject, "String");
  SUMMARY_PROPERTY(Template, "String");
  SUMMARY_PROPERTY(Title, "String");
  SUMMARY_PROPERTY(WordCount, "Integer");
  SUMMARY_PROPERTY(Category, "String");
  SUMMARY_PROPERTY(PresentationTarget, "String");
  SUMMARY_PROPERTY(ByteCount, "Integer");
  SUMMARY_PROPERTY(LineCount, "Integer");
  SUMMARY_PROPERTY(ParagraphCount, "Integer");
  SUMMARY_PROPERTY(SlideCount, "Integer");
  SUMMARY_PROPERTY(NoteCount, "Integer");
  SUMMARY_PROPERTY(HiddenSlideCount, "Integer");
  SUMMARY_PROPERTY(MMClipCount, "Integer");
  SUMMARY_PROPERTY(Manager, "String");
  SUMMARY_PROPERTY(Company, "String");
  SUMMARY_PROPERTY(CharCount2, "Integer");
}

#undef SUMMARY_PROPERTY

void TSMISummaryInformation::Assign(TPersistent* Source) {
  auto* other = dynamic_cast<TSMISummaryInformation*>(Source);
  // Any source that is not a TSMISummaryInformation goes to TPersistent::Assign.
  if (!other) {
    TPersistent::Assign(Source);
    return;
  }
  AppName = other->AppName;
  Author = other->Author;
  CharCount = other->CharCount;
  Comments = other->Comments;
  Created = other->Created;
  EditTime = other->EditTime;
  Keywords = other->Keywords;
  LastAuthor = other->LastAuthor;
  LastPrinted = other->LastPrinted;
  LastSaved = other->LastSaved;
  PageCount = other->PageCount;
  RevNumber = other->RevNumber;
  Subject = other->Subject;
  Template = other->Template;
  Title = other->Title;
  WordCount = other->WordCount;
  Category = other->Category;
  PresentationTarget = other->PresentationTarget;
  ByteCount = other->ByteCount;
  LineCount = other->LineCount;
  ParagraphCount = other->ParagraphCount;
  SlideCount = other->SlideCount;
  NoteCount = other->NoteCount;
  HiddenSlideCount = other->HiddenSlideCount;
  MMClipCount = other->MMClipCount;
  Manager = other->Manager;
  Company = other->Company;
  CharCount2 = other->CharCount2;
}

void TSMISummaryInformation::Clear() {
  // Every field, the dates included, returns to whatever a default-constructed instance holds.
  TSMISummaryInformation empty;
  Assign(&empty);
}

TDateTime TSMISummaryInformation::FileTimeToDate(uint64_t FileTime) {
  // 100 ns steps from 1601-01-01 to 1970-01-01.
  constexpr uint64_t unixEpoch = 116444736000000000ULL;
  // A count before 1970 gives 0 instead of a negative seconds value.
  if (FileTime < unixEpoch) return 0;
  // Example: unixEpoch + 20000000 is 2 seconds after 1970-01-01 UTC, converted to local time; it
  // then yields 0 because 1970 is before 1980.
  const time_t seconds = time_t((FileTime - unixEpoch) / 10000000ULL);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return 0; // a DOS date holds 1980..2107
  TDateTime date, time;
  if (!TryEncodeDate(year, local.tm_mon + 1, local.tm_mday, date)) return 0;
  // Seconds round down to an even number, as a DOS time holds them: 37 becomes 36, and a leap
  // second of 60 or 61 becomes 58.
  const int second = local.tm_sec > 59 ? 58 : local.tm_sec / 2 * 2;
  if (!TryEncodeTime(local.tm_hour, local.tm_min, second, 0, time)) return 0;
  return date + time;
}

void TSMISummaryInformation::SetProperty(uint32_t Id, const uint8_t* Data, size_t Size,
                                         bool DocumentSummary) {
  if (!Data) return;
  // Copies up to the first zero byte, or all Size bytes when there is none.
  auto text = [&](AnsiString& target) {
    const void* zero = std::memchr(Data, 0, Size);
    target.assign(reinterpret_cast<const char*>(Data),
                  zero ? static_cast<const uint8_t*>(zero) - Data : Size);
  };
  auto integer = [&](int& target) {
    if (Size < 4) return;
    // Example: the bytes 10 00 00 00 give 16; fewer than four bytes leave target unchanged.
    target = int(uint32_t(Data[0]) | uint32_t(Data[1]) << 8 | uint32_t(Data[2]) << 16 |
                 uint32_t(Data[3]) << 24);
  };
  // Assembles up to eight bytes little-endian; fewer than eight bytes give 0.
  auto fileTime = [&]() -> uint64_t {
    uint64_t value = 0;
    for (size_t i = 0; i < 8 && i < Size; ++i)
      value |= uint64_t(Data[i]) << (8 * i);
    return Size >= 8 ? value : 0;
  };
  // A value shorter than eight bytes leaves target unchanged, while a date that FileTimeToDate
  // rejects sets target to 0.
  auto date = [&](TDateTime& target) {
    if (Size >= 8) target = FileTimeToDate(fileTime());
  };
  if (!DocumentSummary) {
    switch (Id) {
    case 2:
      text(Title);
      break;
    case 3:
      text(Subject);
      break;
    case 4:
      text(Author);
      break;
    case 5:
      text(Keywords);
      break;
    case 6:
      text(Comments);
      break;
    case 7:
      text(Template);
      break;
    case 8:
      text(LastAuthor);
      break;
    case 9:
      text(RevNumber);
      break;
    case 10:
      // A duration in 100 ns steps; kept as whole seconds.
      if (Size >= 8) {
        // Example: 36000000000 steps give 3600 seconds; anything above the int range is clamped to
        // 0x7FFFFFFF.
        const uint64_t seconds = fileTime() / 10000000ULL;
        EditTime = seconds > 0x7FFFFFFF ? 0x7FFFFFFF : int(seconds);
      }
      break;
    case 11:
      date(LastPrinted);
      break;
    case 12:
      date(Created);
      break;
    case 13:
      date(LastSaved);
      break;
    case 14:
      integer(PageCount);
      break;
    case 15:
      integer(WordCount);
      break;
    case 16:
      integer(CharCount);
      break;
    case 18:
      text(AppName);
      break;
    default:
      break;
    }
    return;
  }
  // The document-summary set maps the same Ids to other fields; Ids not listed are ignored.
  switch (Id) {
  case 2:
    text(Category);
    break;
  case 3:
    text(PresentationTarget);
    break;
  case 4:
    integer(ByteCount);
    break;
  case 5:
    integer(LineCount);
    break;
  case 6:
    integer(ParagraphCount);
    break;
  case 7:
    integer(SlideCount);
    break;
  case 8:
    integer(NoteCount);
    break;
  case 9:
    integer(HiddenSlideCount);
    break;
  case 10:
    integer(MMClipCount);
    break;
  case 14:
    text(Manager);
    break;
  case 15:
    text(Company);
    break;
  case 17:
    integer(CharCount2);
    break;
  default:
    break;
  }
}
