// Hostile documents opened in the editor: each is refused with the user's message or opens, lays
// out and takes a keystroke; none hangs. Each shape runs in a child process under a generous
// time limit, so that a hang fails the test instead of stopping the run.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVLimits.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/TestFolder.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/shared/ChildProcess.h"
#include "tests/support/TestPlatformServices.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

using namespace rv_limits;

QByteArray Png(int width, int height) {
  return PngBytes(width, height, Qt::darkCyan);
}

// The styles argument is placed just before "items", so when given it must end with a comma, as
// both callers' style blocks do.
QByteArray Document(const QByteArray& items, const QByteArray& styles = {}) {
  return R"({"format":"rvf-document","version":1,)" + styles + R"("items":[)" + items + "]}";
}

// Joins count copies with commas, so item "i" with count 3 gives "i,i,i"; count 0 gives an empty
// array body.
QByteArray Repeat(const QByteArray& item, int count) {
  QByteArray items;
  for (int i = 0; i < count; ++i)
    items += QByteArray(i > 0 ? "," : "") + item;
  return items;
}

// Depth 0 gives the bare text item. Each pass wraps the current item as the only item of cell
// (0,0) of a 1 x 1 table. Depth 2 gives a table in a table cell that holds "innen".
QByteArray Nested(int depth) {
  QByteArray cell = R"({"kind":0,"para":0,"text":"innen"})";
  for (int i = 0; i < depth; ++i)
    cell =
        R"({"kind":-60,"para":0,"table":{"rows":1,"cols":1,"cells":[{"row":0,"col":0,"items":[)" +
        cell + "]}]}}";
  return cell;
}

// width and height set the pixel size of the encoded PNG. shownWidth and shownHeight go into the
// item's own "width" and "height" fields, which are not the image's pixel size.
QByteArray Picture(int width, int height, int shownWidth, int shownHeight) {
  return R"({"kind":-3,"para":0,"picture":{"class":"TPngImage","width":)" +
         QByteArray::number(shownWidth) + R"(,"height":)" + QByteArray::number(shownHeight) +
         R"(,"data":")" + Png(width, height).toBase64() + R"("}})";
}

// A shape uses either document (a JSON document) or text with lines (a plain text file). The child
// test picks the plain text path when text is not null.
struct Shape {
  const char* name;
  bool refused; // else it opens
  std::function<QByteArray()> document;
  const char* text = nullptr; // a plain text file instead of a document: its lines
  int lines = 0;
};

// Pairs sit on each side of a limit: 400,000 letters opens while 5 million are refused, and 16
// nested tables are refused while kMaxTableDepth opens. A test's parameter is its index in this
// array.
const Shape kShapes[] = {
    {"tall plain text", true, nullptr, "Eine Zeile des langen Textes", 560000},
    {"empty paragraphs with much space before", true,
     [] {
       // 1000 empty paragraphs each take paragraph style 1, whose "before" is 10000, adding up to
       // 10,000,000 of space before paragraphs with no text.
       return Document(Repeat(R"({"kind":0,"para":1,"text":""})", 1000),
                       R"("paraStyles":[{},{"before":10000}],)");
     }},
    {"tall pictures", true, [] { return Document(Repeat(Picture(4, 2500, 0, 0), 4000)); }},
    {"a word of 400,000 letters", false,
     [] { return Document(R"({"kind":0,"para":0,"text":")" + QByteArray(400000, 'x') + "\"}"); }},
    {"a word of 5 million letters", true,
     [] { return Document(R"({"kind":0,"para":0,"text":")" + QByteArray(5000000, 'x') + "\"}"); }},
    {"tables nested 16 deep", true, [] { return Document(Nested(16)); }},
    {"tables nested as deep as allowed", false, [] { return Document(Nested(kMaxTableDepth)); }},
    {"100,000 text styles", false,
     [] {
       QByteArray styles = R"("textStyles":[)";
       for (int i = 0; i < 100000; ++i)
         styles +=
             QByteArray(i > 0 ? "," : "") + R"({"size":10,"color":)" + QByteArray::number(i) + "}";
       // Kind 99999 is the last of the 100,000 text styles numbered 0 to 99999, so the one item
       // uses the final style.
       return Document(R"({"kind":99999,"para":0,"text":"bunt"})", styles + "],");
     }},
    {"a large photograph shown small", false,
     [] { return Document(Picture(6000, 4000, 300, 200)); }},
    {"many tables", true,
     [] {
       // 10,000 tables of one row and two cells, each cell holding a one-letter paragraph.
       return Document(Repeat(R"({"kind":-60,"para":0,"table":{"rows":1,"cols":2,"cells":[)"
                              R"({"row":0,"col":0,"items":[{"kind":0,"para":0,"text":"a"}]},)"
                              R"({"row":0,"col":1,"items":[{"kind":0,"para":0,"text":"b"}]}]}})",
                              10000));
     }},
};

// The child's side: opens the shape named in the environment in an editor, lays it out and
// types into it; says how it went on its standard output.
TEST(DISABLED_HostileShapeChild, Open) {
  // The parent sets this variable; run by hand without it, the child test fails at once.
  const char* wanted = std::getenv("RV_HOSTILE_SHAPE");
  ASSERT_NE(wanted, nullptr);
  const Shape* shape = nullptr;
  for (const Shape& s : kShapes)
    if (std::string(s.name) == wanted) shape = &s;
  ASSERT_NE(shape, nullptr);
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TForm form(nullptr);
  form.SetBounds(0, 0, 800, 600);
  auto* editor = new TRVEdit(&form);
  editor->SetParent(&form);
  editor->SetAlign(alClient);
  form.Show();
  editor->SetFocus();
  bool loaded;
  if (shape->text != nullptr) {
    const TestFolder folder;
    const AnsiString file = folder.System() + "hostile.txt";
    {
      std::string text;
      for (int i = 0; i < shape->lines; ++i)
        text += std::string(shape->text) + "\r\n";
      TFileStream out(file, fmCreate);
      out.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    }
    loaded = editor->LoadText(file, 0, 0);
  } else {
    const QByteArray bytes = shape->document();
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // Writing left the position at the end; the load reads from position 0.
    stream.SetPosition(0);
    loaded = editor->LoadRVFFromStream(stream);
  }
  // A refusal returns before any layout or typing. LastError goes into the output so the parent
  // can match it against the known messages.
  if (!loaded) {
    std::printf("REFUSED %s\n", editor->RVData().LastError().c_str());
    return;
  }
  std::printf("OPENED %d\n", editor->DocumentHeight());
  // The caret goes to the end, so the keystroke lands after everything loaded and the layout after
  // it must reach the document's end.
  editor->TextCursor().movePosition(QTextCursor::End);
  ui_input::Key(editor, 'X');
  editor->Update();
  std::printf("TYPED %d\n", editor->DocumentHeight());
}

// One test per shape, so that each gets the whole time limit and they run side by side.
class HostileShapes : public ::testing::TestWithParam<int> {};

TEST_P(HostileShapes, AreRefusedWithTheirMessageOrOpenWithoutHanging) {
  const Shape& shape = kShapes[GetParam()];
  SCOPED_TRACE(shape.name);
  // On Linux this names the running test binary, so the child is this same program.
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  ChildOptions options;
  // The offscreen platform lets the child show its form without a display.
  options.Environment = {std::string("RV_HOSTILE_SHAPE=") + shape.name,
                         "QT_QPA_PLATFORM=offscreen"};
  // Generous: the sanitizer build is slow; a hang never ends.
  options.TimeLimit = std::chrono::seconds(280);
  // The filter runs only the child test. gtest skips tests named DISABLED_ unless
  // --gtest_also_run_disabled_tests is given, which also keeps the child test out of normal runs.
  const ChildRun run = RunChild(
      {self, "--gtest_filter=DISABLED_HostileShapeChild.Open", "--gtest_also_run_disabled_tests"},
      options);
  ASSERT_TRUE(run.Started);
  EXPECT_FALSE(run.TimedOut);
  // A crash or failed assertion in the child shows as a nonzero exit code; the first 2000
  // characters of its error output explain why.
  EXPECT_EQ(run.ExitCode, 0) << run.Err.substr(0, 2000);
  if (shape.refused) {
    EXPECT_NE(run.Out.find("REFUSED "), std::string::npos) << run.Out.substr(0, 500);
    // Any of the four messages counts. A shape is not tied to one message, only to being refused
    // with a message the user would see.
    const bool known = run.Out.find(TooLongMessage()) != std::string::npos ||
                       run.Out.find(TooDeepMessage()) != std::string::npos ||
                       run.Out.find(TooLongParagraphMessage()) != std::string::npos ||
                       run.Out.find(TooManyTablesMessage()) != std::string::npos;
    EXPECT_TRUE(known) << run.Out.substr(0, 500);
  } else {
    EXPECT_NE(run.Out.find("TYPED "), std::string::npos) << run.Out.substr(0, 500);
  }
}

// Range(0, size) makes one test per entry, in array order, and each reads its entry back with
// GetParam().
INSTANTIATE_TEST_SUITE_P(Each, HostileShapes,
                         ::testing::Range(0, static_cast<int>(std::size(kShapes))));

} // namespace
