// letteredit [--toolbar WORD] [--drive RULES] [--dump] [--save-as OUT] [--print OUT.pdf] [--spell]
//                  [FILE]
//
// The whole letter editor in one window, for people and tests: a form (TLetterEditForm) with
// one rich-text editor named "Editor", registered with the editor controller (in library mode,
// as the plug-in runs it) with a formatting toolbar (only when the window shows: a conversion
// needs none) and the context menu.
//   FILE       opened through the file actions (the document format ".rvf", RTF ".rtf", HTML
//              ".htm"/".html", or text)
//   --toolbar  the toolbar's option word (default 14)
//   --drive    a rules file for the GUI layer's modal driver: the form and every dialog are
//              answered by its rules ("TLetterEditForm: set Editor=Sehr geehrte; key Ctrl+B;
//              result 1"); the form shows only with --drive or when nothing else is asked
//   --dump     prints the document after the rules ran: its background and margins, its items
//              (kind, style number, text, tag, list and paragraph numbers, a picture's class,
//              size, alignment and spacing, a line's width and colour) and its text, paragraph
//              and list styles
//   --save-as  saves through the file actions' save-as routine (format by extension; .htm and
//              .html through the export action's routine)
//   --print    prints through the print actions' routine, with the header and footer, into a
//              PDF file; says how many pages ("pages: N"); a document without pages writes none
//   --header, --footer  the header's (footer's) text for --print (default "- &p -", none)
//   --spell    prints each misspelt word of the document once, one a line, in document order,
//              as the editor's live spelling marks them
// Exit code 0; 1 when the file cannot be opened or saved or a rule failed; 2 on a usage error.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVExportActions.h"
#include "lettereditor/actions/URVPrintActions.h"
#include "lettereditor/controller/uRVController.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLists.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberText.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/QtBridge.h"

#include <QtGui/QTextDocument>

#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char kUsage[] =
    "usage: letteredit [--toolbar WORD] [--drive RULES] [--dump] [--save-as OUT] [--spell]\n"
    "                  [--print OUT.pdf [--header TEXT] [--footer TEXT]] [FILE]\n";

int Usage(const char* message) {
  std::fprintf(stderr, "letteredit: %s\n", message);
  std::fputs(kUsage, stderr);
  return 2;
}

class TLetterEditForm : public TForm {
  RP_DECLARE_CLASS(TLetterEditForm)
public:
  explicit TLetterEditForm(TComponent* owner) : TForm(owner) {
    SetName("LetterEditForm");
    SetCaption("Brief");
    SetPosition(poScreenCenter);
    SetClientSize(780, 560);
    ToolbarPanel = new TPanel(this);
    ToolbarPanel->SetName("ToolbarPanel");
    ToolbarPanel->SetParent(this);
    ToolbarPanel->SetAlign(alTop);
    ToolbarPanel->SetBevelOuter(bvNone);
    ToolbarPanel->SetCaption("");
    ToolbarPanel->SetHeight(77);
    Editor = new TRVEdit(this);
    Editor->SetName("Editor");
    Editor->SetParent(this);
    Editor->SetAlign(alClient);
    Editor->SetColor(clWindow);
    SetActiveControl(Editor);
    DoCreate();
  }
  TPanel* ToolbarPanel;
  TRVEdit* Editor;
};

RP_IMPLEMENT_CLASS(TLetterEditForm, TForm) {}

// The file actions' formats by extension: the document format, RTF, HTML, else text.
TrvFileOpenFilter OpenFormat(const std::string& file) {
  const AnsiString ext = LowerCase(ExtractFileExt(FromNativePath(file)));
  if (ext == ".htm" || ext == ".html") return ffiHTML;
  return ext == ".rvf" ? ffiRVF : ext == ".rtf" ? ffiRTF : ffiTextAuto;
}
TrvFileSaveFilter SaveFormat(const std::string& file) {
  const AnsiString ext = LowerCase(ExtractFileExt(FromNativePath(file)));
  return ext == ".rvf" ? ffeRVF : ext == ".rtf" ? ffeRTF : ffeTextANSI;
}

std::string Quoted(const AnsiString& text) {
  std::string out = "\"";
  for (char c : AnsiToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* KindName(int kind) {
  switch (kind) {
  case rvsBreak:
    return "break";
  case rvsPicture:
    return "picture";
  case rvsComponent:
    return "control";
  case rvsHotPicture:
    return "hotpicture";
  case rvsListMarker:
    return "listmarker";
  case rvsTable:
    return "table";
  default:
    return kind >= 0 ? "text" : "other";
  }
}

// The markers of the document's list paragraphs by block number, counted once for the dump: the
// marker of one paragraph needs the count through every list paragraph before it.
using Markers = std::map<int, WideString>;

// The marker a list paragraph shows, numbered through the whole document.
WideString ListMarkerOfItem(const TCustomRVData& data, int itemNo, const Markers& markers) {
  const int position = data.ItemOffsetToPosition(itemNo, 0);
  const auto found = markers.find(data.Document()->findBlock(position).blockNumber());
  return found != markers.end() ? found->second : WideString();
}

std::string HexColor(TColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(color));
  return text;
}

void DumpItems(const TCustomRVData& data, const std::string& indent, const Markers& markers) {
  for (int i = 0; i < data.ItemCount(); ++i) {
    const int kind = data.GetItemStyle(i);
    std::string line = indent + std::to_string(i) + " " + KindName(kind);
    if (kind >= 0) line += " style=" + std::to_string(kind);
    if (data.IsParaStart(i)) line += " para=" + std::to_string(data.GetItemPara(i));
    if (data.PageBreaksBeforeItems(i)) line += " pagebreak";
    if (kind == rvsListMarker) {
      int listNo = 0, level = 0, startFrom = 0;
      data.GetListMarkerInfo(i, listNo, level, startFrom);
      line += " list=" + std::to_string(listNo) + " level=" + std::to_string(level) +
              " start=" + std::to_string(startFrom);
      line += " marker=" + Quoted(WideToAnsi(ListMarkerOfItem(data, i, markers)));
    }
    if (kind >= 0) line += " text=" + Quoted(data.GetItemText(i));
    if (!data.GetItemTag(i).empty()) line += " tag=" + Quoted(data.GetItemTag(i));
    if (kind == rvsPicture || kind == rvsHotPicture) {
      const TRVPictureData picture = data.GetPictureInfo(i);
      line += " class=" + picture.ClassName + " bytes=" + std::to_string(picture.Bytes.size());
      line += " size=" + std::to_string(picture.Width) + "x" + std::to_string(picture.Height) +
              " valign=" + std::to_string(data.GetItemVAlign(i)) +
              " spacing=" + std::to_string(data.GetItemSpacing(i));
    }
    if (kind == rvsBreak) {
      const TRVBreakData rule = data.GetBreakInfo(i);
      line += " width=" + std::to_string(rule.Width) + " color=" + HexColor(rule.Color);
    }
    std::printf("%s\n", line.c_str());
    if (kind == rvsTable)
      if (TRVTableItemInfo* table = data.GetTable(i)) {
        for (int r = 0; r < table->RowCount(); ++r)
          for (int c = 0; c < table->ColCount(); ++c)
            if (TRVTableCellData* cell = table->Cells(r, c)) {
              std::printf("%s  cell %d,%d span=%d,%d\n", indent.c_str(), r, c, cell->RowSpan(),
                          cell->ColSpan());
              DumpItems(*cell, indent + "    ", markers);
            }
      }
  }
}

std::string StyleBits(const TFontInfo& font) {
  std::string bits;
  const std::pair<TFontStyle, const char*> styles[] = {
      {fsBold, "bold"}, {fsItalic, "italic"}, {fsUnderline, "underline"}, {fsStrikeOut, "strike"}};
  for (const auto& [style, name] : styles)
    if (font.Style.Contains(style)) bits += std::string(bits.empty() ? "" : ",") + name;
  if (font.StyleEx.Contains(rvfsOverline))
    bits += std::string(bits.empty() ? "" : ",") + "overline";
  if (font.StyleEx.Contains(rvfsAllCaps)) bits += std::string(bits.empty() ? "" : ",") + "allcaps";
  return bits.empty() ? "-" : bits;
}

std::string Hex(TColor color) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(color));
  return text;
}

void Dump(TRVEdit& editor) {
  const TRVDocument& document = editor.RVData();
  std::printf("background: color=%s style=%d picture=%s bytes=%lld margins=%d,%d,%d,%d\n",
              HexColor(document.Color()).c_str(), document.BackgroundStyle(),
              document.BackgroundPicture().ClassName.empty()
                  ? "-"
                  : document.BackgroundPicture().ClassName.c_str(),
              static_cast<long long>(document.BackgroundPicture().Bytes.size()),
              document.LeftMargin, document.TopMargin, document.RightMargin, document.BottomMargin);
  std::printf("items:\n");
  DumpItems(editor.RVData(), "  ", DocumentListMarkers(document));
  const TRVStyle* style = editor.Style();
  if (style == nullptr) return;
  std::printf("text styles:\n");
  for (int i = 0; i < style->TextStyleCount(); ++i) {
    const TFontInfo& font = style->TextStyles(i);
    std::printf("  %d font=%s size=%d style=%s color=%s back=%s vshift=%d scale=%d spacing=%d "
                "charset=%d jump=%d next=%d name=%s\n",
                i, Quoted(font.FontName).c_str(), font.Size, StyleBits(font).c_str(),
                Hex(font.Color).c_str(), Hex(font.BackColor).c_str(), font.VShift, font.CharScale,
                font.CharSpacing, font.Charset, font.Jump ? 1 : 0, font.NextStyleNo,
                Quoted(font.StyleName).c_str());
  }
  static const char* const aligns[] = {"left", "right", "center", "justify"};
  std::printf("paragraph styles:\n");
  for (int i = 0; i < style->ParaStyleCount(); ++i) {
    const TParaInfo& para = style->ParaStyles(i);
    std::printf("  %d align=%s first=%d left=%d right=%d before=%d after=%d spacing=%d/%d "
                "back=%s name=%s\n",
                i, aligns[para.Alignment], para.FirstIndent, para.LeftIndent, para.RightIndent,
                para.SpaceBefore, para.SpaceAfter, para.LineSpacing,
                static_cast<int>(para.LineSpacingType), Hex(para.Background.Color).c_str(),
                Quoted(para.StyleName).c_str());
    std::printf(
        "    bidi=%d options=%d border=%d/%d/%d/%s offsets=%d,%d,%d,%d padding=%d,%d,%d,%d\n",
        static_cast<int>(para.BiDiMode), static_cast<int>(para.Options.Bits()),
        static_cast<int>(para.Border.Style), para.Border.Width, para.Border.InternalWidth,
        Hex(para.Border.Color).c_str(), para.Border.BorderOffsets.Left,
        para.Border.BorderOffsets.Top, para.Border.BorderOffsets.Right,
        para.Border.BorderOffsets.Bottom, para.Background.BorderOffsets.Left,
        para.Background.BorderOffsets.Top, para.Background.BorderOffsets.Right,
        para.Background.BorderOffsets.Bottom);
  }
  std::printf("list styles:\n");
  for (int i = 0; i < style->ListStyleCount(); ++i) {
    const TRVListInfo& list = style->ListStyles(i);
    std::printf("  %d levels=%zu name=%s\n", i, list.Levels.size(), Quoted(list.StyleName).c_str());
    for (std::size_t l = 0; l < list.Levels.size(); ++l) {
      const TRVListLevel& level = list.Levels[l];
      std::printf("    level %zu type=%d format=%s left=%d first=%d start=%d\n", l,
                  static_cast<int>(level.ListType), Quoted(level.FormatString).c_str(),
                  level.LeftIndent, level.FirstIndent, level.StartFrom);
    }
  }
}

// Each marked word once, in the order of its first mark.
void PrintMisspellings(TRVEdit& editor) {
  editor.StartLiveSpelling();
  editor.CompleteLiveSpelling();
  std::set<AnsiString> printed;
  const QTextDocument* document = editor.TextDocument();
  for (const auto& [position, length] : editor.LiveSpellingMarks()) {
    QString text;
    for (int i = position; i < position + length; ++i)
      text += document->characterAt(i);
    const AnsiString word = ui_bridge::FromQString(text);
    if (printed.insert(word).second) std::printf("%s\n", AnsiToUtf8(word).c_str());
  }
}

// A conversion builds its document of many small pieces in a few tens of megabytes, and in a
// new process every 4 KB page of that costs a page fault, on a virtual machine a large share of
// the whole run. The heap grows in one step backed by 2 MB pages where the system lends them
// (transparent huge pages on request), and keeps what is freed instead of faulting it in again.
void PrepareHeap() {
  constexpr std::size_t kStep = std::size_t{32} << 20, kHugePage = std::size_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kStep));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kStep));
  mallopt(M_TOP_PAD, static_cast<int>(kStep));
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // volatile: the compiler would drop an allocation freed at once.
  void* volatile grown = std::malloc(kHugePage);
  std::free(grown);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t first = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (after > first) madvise(reinterpret_cast<void*>(first), after - first, MADV_HUGEPAGE);
}

// The exit code, with what the modal driver could not answer reported.
int Finished(const TModalDriver* driver, int result) {
  if (driver == nullptr || driver->Succeeded()) return result;
  for (const AnsiString& failure : driver->Failures())
    std::fprintf(stderr, "letteredit: %s\n", AnsiToUtf8(failure).c_str());
  for (const AnsiString& form : driver->UnexpectedForms())
    std::fprintf(stderr, "letteredit: unexpected form %s\n", AnsiToUtf8(form).c_str());
  std::fflush(stderr);
  return 1;
}

} // namespace

int main(int argc, char** argv) {
  std::uint16_t toolbarWord = DefaultToolbarOptions;
  std::string rules, saveAs, file, printTo;
  std::optional<std::string> header, footer;
  bool dump = false, spell = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--dump") {
      dump = true;
    } else if (argument == "--spell") {
      spell = true;
    } else if (argument == "--toolbar" || argument == "--drive" || argument == "--save-as") {
      if (i + 1 >= argc) return Usage("option without a value");
      const std::string value = argv[++i];
      if (argument == "--toolbar") {
        int word = 0;
        if (!TryStrToInt(value, word) || word < 0 || word > 0xFFFF)
          return Usage("--toolbar needs a number from 0 to 65535");
        toolbarWord = static_cast<std::uint16_t>(word);
      } else if (argument == "--drive") {
        rules = value;
      } else {
        saveAs = value;
      }
    } else if (argument == "--print" || argument == "--header" || argument == "--footer") {
      if (i + 1 >= argc) return Usage("option without a value");
      (argument == "--print"    ? printTo
       : argument == "--header" ? header.emplace()
                                : footer.emplace()) = argv[++i];
    } else if (argument.size() > 1 && argument.front() == '-') {
      return Usage("unknown option");
    } else if (file.empty()) {
      file = argument;
    } else {
      return Usage("only one FILE");
    }
  }
  const bool show = !rules.empty() || (!dump && !spell && saveAs.empty() && printTo.empty());
  if (show && rules.empty() && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
    return Usage("no display: give --drive RULES, --dump, --spell or --save-as");
  std::unique_ptr<TModalDriver> driver;
  if (rules.empty() && !show) {
    // Nobody looks at a window here: a dialog (a file that cannot be read) is closed and reported.
    driver = TModalDriver::FromText("");
    driver->Install();
  } else if (!rules.empty()) {
    try {
      driver = TModalDriver::FromFile(rules);
    } catch (const Exception& e) {
      std::fprintf(stderr, "letteredit: rules file %s: %s\n", rules.c_str(),
                   AnsiToUtf8(e.Message()).c_str());
      return 2;
    }
    driver->Install();
  }
  int result = 0;
  if (!show) PrepareHeap();
  try {
    SetLibraryMode(true);
    Application();
    TLetterEditForm form(nullptr);
    ProviderApplication = &form;
    ApplyEditorOptions(form.Editor);
    TRulerPair rulers;
    RulerPair(nullptr, nullptr, rulers);
    TFRVController* controller =
        RegisterEditors({form.Editor}, {nullptr}, {toolbarWord}, {}, rulers,
                        show ? form.ToolbarPanel : nullptr, &form, TTextBlockEvent(), nullptr);
    TrvActionsResource* actions = controller->ActionsModule;
    if (!file.empty()) {
      // A failed load leaves the editor marked as changed (and says so in a message box).
      actions->rvActionOpen1->LoadFile(form.Editor, FromNativePath(file), OpenFormat(file), 0);
      if (form.Editor->Modified()) {
        std::fprintf(stderr, "letteredit: cannot open %s\n", file.c_str());
        return 1;
      }
    }
    if (show) form.ShowModal();
    const AnsiString saveExt = LowerCase(ExtractFileExt(FromNativePath(saveAs)));
    if (saveExt == ".htm" || saveExt == ".html") {
      // HTML is no save format: the export action's routine writes the page (with CSS).
      if (!actions->rvActionExport1->ExportFile(form.Editor, FromNativePath(saveAs), ffeHTMLCSS,
                                                0)) {
        std::fprintf(stderr, "letteredit: cannot save %s\n", saveAs.c_str());
        result = 1;
      }
    } else if (!saveAs.empty()) {
      // The save-as routine after its dialog: the document takes the new name and format and is
      // saved under it.
      TrvActionSave* save = actions->rvActionSave1;
      const int index = save->RegisterDocument(form.Editor, FromNativePath(saveAs), true, false,
                                               true, 0, SaveFormat(saveAs));
      if (!save->SaveDocument(index, true)) {
        std::fprintf(stderr, "letteredit: cannot save %s\n", saveAs.c_str());
        result = 1;
      }
    }
    if (!printTo.empty()) {
      if (header) HeaderInfo()->Text = Utf8ToAnsi(*header);
      if (footer) FooterInfo()->Text = Utf8ToAnsi(*footer);
      AnsiString error;
      const int pages = actions->rvActionQuickPrint1->PrintEditor(form.Editor, "letteredit", 1,
                                                                  false, printTo, error);
      if (pages < 0) {
        std::fprintf(stderr, "letteredit: cannot print to %s: %s\n", printTo.c_str(),
                     AnsiToUtf8(error).c_str());
        result = 1;
      } else {
        std::printf("pages: %d\n", pages);
      }
    }
    if (dump) Dump(*form.Editor);
    if (spell) PrintMisspellings(*form.Editor);
    if (!show) {
      // Everything is written and nothing was shown: taking the document and the editor apart
      // again would only cost time; the system frees the process's memory at once.
      std::fflush(nullptr);
      std::_Exit(Finished(driver.get(), result));
    }
    ProviderApplication = nullptr;
  } catch (const Exception& e) {
    std::fprintf(stderr, "letteredit: %s\n", AnsiToUtf8(e.Message()).c_str());
    return 1;
  }
  return Finished(driver.get(), result);
}
