// Pictures in the letter editor: the shrink on insertion with its size rules, the sharpening
// kernel on pixels, the strips of the split written as JPEG files, and the picture commands with
// their dialogs driven by real keys, clicks and the modal driver.
#include "lettereditor/pictures/UGR32.h"
#include "tests/lettereditor/support/HostedEditorFixture.h"
#include "lettereditor/controller/URVAPopupMenu.h"
#include "lettereditor/pictures/UPercenter.h"
#include "lettereditor/pictures/UPictureSchredder.h"
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/pictures/URVPictureCommands.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/pictures/UResizeDlg.h"
#include "lettereditor/pictures/URotateDlg.h"
#include "lettereditor/controller/uRVController.h"

#include "common/uUserMode.h"
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTable.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ModalDriver.h"
#include "platform/ui/WindowOpacity.h"
#include "platform/ui/Windows.h"
#include "tests/platform/ui/support/UiInput.h"
#include "tests/support/DriverFailures.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// A PNG picture of one colour.
std::unique_ptr<TGraphic> Png(int width, int height, TColor color = clTeal) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  bitmap.Canvas()->Brush()->SetColor(color);
  bitmap.Canvas()->FillRect(TRect{0, 0, width, height});
  std::unique_ptr<TGraphic> png = CreateGraphic("TPngImage");
  png->Assign(&bitmap);
  return png;
}

std::unique_ptr<TGraphic> PictureOfItem(TRVEdit* editor, int itemNo) {
  const TRVPictureData data = editor->ItemData().GetPictureInfo(itemNo);
  return GraphicFromBytes(
      std::string(data.Bytes.constData(), static_cast<std::size_t>(data.Bytes.size())));
}

class PicturesTest : public HostedEditorFixture {
protected:
  PicturesTest() : HostedEditorFixture({.Width = 600, .Height = 400}) {}
  void SetUp() override {
    HostedEditorFixture::SetUp();
    Register();
    form->Show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    driver_.reset();
    HostedEditorFixture::TearDown();
  }
  void Drive(const std::string& rules) {
    driver_ = TModalDriver::FromText(rules);
    driver_->CaptureSink = [](const AnsiString&) {};
    driver_->WatchdogMilliseconds = 20000;
    driver_->Install();
  }
  std::string Failures() const { return DriverFailures(*driver_); }
  // A document with text, the picture and text after it; the caret stands after the picture.
  void DocumentWithPicture(TGraphic* picture) {
    editor->AddNL("Vorher ", 0, 0);
    editor->AddPictureEx("Bild", picture, -1, rvvaMiddle);
    editor->AddNL(" nachher", 0, -1);
    editor->Format();
    editor->SetSelectionBounds(1, 1, 1, 1);
    ASSERT_EQ(editor->GetCurrentItemNo(), 1);
  }

  std::unique_ptr<TModalDriver> driver_;
};

} // namespace

TEST(PictureSizeTest, EveryRuleOfTheBox) {
  struct Case {
    int W, H, MaxW, MaxH, NewW, NewH;
  } cases[] = {
      {300, 10, 300, 300, 300, 10},   // the width reaches the box: ratio 1, rounded
      {600, 300, 300, 300, 300, 150}, // wider than high
      {300, 600, 300, 300, 150, 300}, // higher than wide
      {300, 300, 300, 300, 300, 300}, // equal ratios: the height meets the box
      {1000, 333, 300, 300, 300, 99}, // 99.9 cut towards zero
      {2000, 3, 300, 300, 300, 1},    // 0.45 would be no pixel at all
      {3, 2000, 300, 300, 1, 300},
      {200, 101, 300, 300, 300, 152}, // enlarged: 151.5 rounds to the even 152
      {200, 103, 300, 300, 300, 154}, // 154.5 rounds to the even 154
      {100, 50, 1000, 400, 800, 400}, // enlarged to touch the box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const TSize size = FitPictureSize(c.W, c.H, TPictureDim{c.MaxW, c.MaxH});
    EXPECT_EQ(size.cx, c.NewW);
    EXPECT_EQ(size.cy, c.NewH);
  }
}

TEST(SharpenTest, KernelOnPixels) {
  EXPECT_EQ(TG32Sharper::ClampChannel(-5), 0);
  EXPECT_EQ(TG32Sharper::ClampChannel(254), 254);
  EXPECT_EQ(TG32Sharper::ClampChannel(255), 255);
  EXPECT_EQ(TG32Sharper::ClampChannel(900), 255);
  // 5 x 5 grey 100 with a brighter centre of 150 and half-transparent pixels.
  TBitmap32 bitmap(5, 5);
  bitmap.Clear(Color32(100, 100, 100, 128));
  bitmap.SetPixel(2, 2, Color32(150, 20, 100, 128));
  TG32Sharper sharper;
  sharper.Sharpen(bitmap);
  struct Expected {
    int X, Y, Red, Green, Alpha;
  } expected[] = {
      {2, 2, 200, 0, 255},  // 16 x 150 - 8 x 100 = 1600 -> 200; 16 x 20 - 800 < 0 -> 0
      {1, 1, 93, 110, 255}, // (1600 - 850) / 8 = 93.75 cut to 93; (1600 - 720) / 8 = 110
      {2, 1, 93, 110, 255},  {3, 3, 93, 110, 255},
      {0, 0, 100, 100, 128}, // the outer frame keeps its pixels
      {4, 2, 100, 100, 128}, {2, 4, 100, 100, 128},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(std::to_string(e.X) + "," + std::to_string(e.Y));
    EXPECT_EQ(RedComponent(bitmap.Pixel(e.X, e.Y)), e.Red);
    EXPECT_EQ(GreenComponent(bitmap.Pixel(e.X, e.Y)), e.Green);
    EXPECT_EQ(AlphaComponent(bitmap.Pixel(e.X, e.Y)), e.Alpha);
  }
  // A single colour keeps its colour (the weights sum to the divisor); too small stays.
  TBitmap32 flat(4, 3);
  flat.Clear(Color32(12, 34, 56));
  sharper.Sharpen(flat);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(flat.Pixel(x, y), Color32(12, 34, 56));
  TBitmap32 thin(2, 9);
  thin.Clear(Color32(1, 2, 3, 4));
  thin.SetPixel(1, 4, Color32(200, 2, 3, 4));
  sharper.Sharpen(thin);
  EXPECT_EQ(thin.Pixel(1, 4), Color32(200, 2, 3, 4));
}

TEST_F(PicturesTest, InsertedPicturesAreShrunkInMemoryByTheSettings) {
  struct Case {
    int LimitX, LimitY, W, H, NewW, NewH;
  } cases[] = {
      {300, 300, 299, 299, 299, 299}, // below the box: unchanged
      {300, 300, 600, 300, 300, 150},    {300, 300, 300, 600, 150, 300},
      {300, 300, 2000, 3, 300, 1},       {0, 300, 600, 600, 600, 600}, // 0 switches the shrink off
      {-5, 300, 600, 600, 600, 600},     // and so does a negative limit
      {2000, 300, 1200, 120, 1000, 100}, // above 1000 acts as 1000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    WriteUserInteger(PictureDimXKey, c.LimitX);
    WriteUserInteger(PictureDimYKey, c.LimitY);
    editor->Clear();
    std::unique_ptr<TGraphic> png = Png(c.W, c.H);
    const std::string before = GraphicBytes(png.get());
    editor->InsertPicture("p", png.get());
    ASSERT_EQ(editor->GetItemStyle(0), rvsPicture);
    std::unique_ptr<TGraphic> stored = PictureOfItem(editor, 0);
    EXPECT_EQ(stored->ClassName(), "TPngImage"); // the picture keeps its kind
    EXPECT_EQ(stored->Width(), c.NewW);
    EXPECT_EQ(stored->Height(), c.NewH);
    if (c.NewW == c.W && c.NewH == c.H) {
      EXPECT_EQ(GraphicBytes(stored.get()), before);
    }
  }
  // Nothing was written beside the host or into its temp folder.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Native()))
    EXPECT_NE(entry.path().extension(), ".BMP") << entry.path();
}

TEST_F(PicturesTest, SharpeningFollowsTheSetting) {
  WriteUserInteger(PictureDimXKey, 10);
  WriteUserInteger(PictureDimYKey, 10);
  // A picture with a sharp vertical edge: shrunk, the sharpened edge gets darker on the dark side.
  auto edge = [] {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(40, 40);
    bitmap.Canvas()->Brush()->SetColor(static_cast<TColor>(0x505050));
    bitmap.Canvas()->FillRect(TRect{0, 0, 20, 40});
    bitmap.Canvas()->Brush()->SetColor(static_cast<TColor>(0xB0B0B0));
    bitmap.Canvas()->FillRect(TRect{20, 0, 40, 40});
    std::unique_ptr<TGraphic> png = CreateGraphic("TPngImage");
    png->Assign(&bitmap);
    return png;
  };
  int darkest[2] = {};
  for (bool sharpen : {false, true}) {
    WriteUserBool(PicturesSharpenKey, sharpen);
    editor->Clear();
    std::unique_ptr<TGraphic> png = edge();
    editor->InsertPicture("p", png.get());
    std::unique_ptr<TGraphic> stored = PictureOfItem(editor, 0);
    ASSERT_EQ(stored->Width(), 10);
    TBitmap32 pixels;
    pixels.Assign(stored.get());
    int low = 255;
    for (int x = 1; x < 9; ++x)
      low = std::min(low, GreenComponent(pixels.Pixel(x, 5)));
    darkest[sharpen] = low;
  }
  EXPECT_LT(darkest[1], darkest[0] - 5);
}

TEST_F(PicturesTest, StripsAreJpegFilesWithTheirNamesAndHeights) {
  TPictureSchredderDlg dialog(nullptr);
  TBitmap source;
  source.SetPixelFormat(pf24bit);
  source.SetSize(50, 1000);
  source.Canvas()->Brush()->SetColor(clNavy);
  source.Canvas()->FillRect(TRect{0, 0, 50, 1000});
  const AnsiString folder = dir.System();
  ASSERT_TRUE(dialog.SplitToJpegFiles(&source, 1, 100, folder, "tmp"));
  ASSERT_EQ(dialog.Files()->Count(), 1);
  EXPECT_EQ(dialog.Files()->Strings(0), folder + "tmp_1.jpg");
  EXPECT_EQ(dialog.StripSizes()[0], (TSize{50, 1000}));
  EXPECT_EQ(dir.Read("tmp_1.jpg").substr(0, 2), "\xFF\xD8");

  // Three strips: 333, 334 and 333 rows; tmp_1 is taken now, so the first strip gets a new name
  // of the same beginning and the file already there is left alone.
  TPictureSchredderDlg three(nullptr);
  ASSERT_TRUE(three.SplitToJpegFiles(&source, 3, 100, folder, "tmp"));
  ASSERT_EQ(three.Files()->Count(), 3);
  EXPECT_EQ(ExtractFileName(three.Files()->Strings(0)).substr(0, 6), "tmp_1_");
  EXPECT_EQ(three.Files()->Strings(1), folder + "tmp_2.jpg");
  EXPECT_EQ(three.Files()->Strings(2), folder + "tmp_3.jpg");
  EXPECT_EQ(three.StripSizes(), (std::vector<TSize>{{50, 333}, {50, 334}, {50, 333}}));
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<TGraphic> strip =
        GraphicFromBytes(dir.Read(AnsiToUtf8(ExtractFileName(three.Files()->Strings(i)))));
    EXPECT_EQ(strip->ClassName(), "TJPEGImage");
    EXPECT_EQ(strip->Height(), three.StripSizes()[static_cast<std::size_t>(i)].cy);
  }
  EXPECT_EQ(ProgressWindow(), nullptr);
}

TEST_F(PicturesTest, PlantedLinkIsNeitherFollowedNorDeleted) {
  dir.Write("fremd.txt", "fremde Daten");
  const std::string link = dir.Native() + "/tmp_1.jpg";
  ASSERT_EQ(symlink((dir.Native() + "/fremd.txt").c_str(), link.c_str()), 0);
  setenv("TMPDIR", dir.Native().c_str(), 1);
  std::unique_ptr<TGraphic> tall = Png(40, 2400);
  DocumentWithPicture(tall.get());
  Drive("TPictureSchredderDlg: click FBok\nTFPercenter: capture\n");
  PictureSchredder().Execute(nullptr);
  unsetenv("TMPDIR");
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(dir.Read("fremd.txt"), "fremde Daten");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The strips this run wrote are gone again.
  std::vector<std::string> jpegs;
  for (const std::string& name : dir.Names())
    if (name.find(".jpg") != std::string::npos) jpegs.push_back(name);
  EXPECT_EQ(jpegs, (std::vector<std::string>{"tmp_1.jpg"}));
  // Two strips (2400 pixels give a base count of 2): the picture and a new paragraph with the
  // second one.
  int pictures = 0;
  for (int i = 0; i < editor->ItemCount(); ++i)
    if (editor->GetItemStyle(i) == rvsPicture) ++pictures;
  EXPECT_EQ(pictures, 2);
}

TEST_F(PicturesTest, SplitCommandPutsStripsIntoParagraphsAsOneUndoableReplacement) {
  setenv("TMPDIR", dir.Native().c_str(), 1);
  std::unique_ptr<TGraphic> tall = Png(30, 1300);
  WriteUserInteger(PictureDimXKey, 20); // strips are not shrunk during the split
  DocumentWithPicture(tall.get());
  Drive("TPictureSchredderDlg: click Fthree; click FBok\nTFPercenter: capture\n");
  PictureSchredder().Execute(nullptr);
  unsetenv("TMPDIR");
  EXPECT_EQ(Failures(), "");
  std::vector<int> heights;
  int paragraphs = 0;
  for (int i = 0; i < editor->ItemCount(); ++i) {
    if (editor->IsParaStart(i)) ++paragraphs;
    if (editor->GetItemStyle(i) != rvsPicture) continue;
    heights.push_back(PictureOfItem(editor, i)->Height());
    EXPECT_EQ(PictureOfItem(editor, i)->Width(), 30);
    QVariant spacing;
    EXPECT_TRUE(editor->ItemData().GetItemExtraProperty(i, PictureSpacingProperty, spacing));
    EXPECT_EQ(spacing.toInt(), 0);
  }
  EXPECT_EQ(heights, (std::vector<int>{433, 434, 433}));
  EXPECT_GE(paragraphs, 3);
  // Only the strips this run made were deleted; the resizer is back for the next insertion.
  for (const std::string& name : dir.Names())
    EXPECT_EQ(name.find(".jpg"), std::string::npos) << name;
  EXPECT_NE(GetClass("TRVPictureResizer"), nullptr);
  std::unique_ptr<TGraphic> big = Png(60, 60);
  editor->InsertPicture("neu", big.get());
  EXPECT_EQ(PictureOfItem(editor, editor->GetCurrentItemNo())->Width(), 20);
}

TEST_F(PicturesTest, RotateCommandReplacesThePictureKeepingNameAndAlignment) {
  std::unique_ptr<TGraphic> picture = Png(40, 20, clRed);
  DocumentWithPicture(picture.get());
  Drive("TRotateDlg: key D; key D; key D; key D; key D; click FBok\n");
  PictureRotate().Execute(nullptr);
  EXPECT_EQ(Failures(), "");
  ASSERT_EQ(editor->GetItemStyle(1), rvsPicture);
  std::unique_ptr<TGraphic> turned = PictureOfItem(editor, 1);
  EXPECT_EQ(turned->ClassName(), "TBitmap");
  EXPECT_EQ(turned->Width(), 40);
  EXPECT_EQ(turned->Height(), 20);
  EXPECT_EQ(editor->ItemData().GetItemName(1), "Bild");
  EXPECT_EQ(editor->ItemData().GetItemVAlign(1), rvvaMiddle);
  // One step back gives the picture again.
  editor->Undo();
  EXPECT_EQ(PictureOfItem(editor, 1)->ClassName(), "TPngImage");
  // With the caret on text the command does nothing.
  editor->SetSelectionBounds(0, 2, 0, 2);
  Drive("");
  PictureRotate().Execute(nullptr);
  EXPECT_EQ(Failures(), "");
  EXPECT_TRUE(driver_->Handled().empty());
}

TEST_F(PicturesTest, RotateDialogTurnsInQuarterStepsAndFitsTheFrame) {
  TRotateDlg dialog(nullptr);
  TBitmap32* source = dialog.Source();
  source->SetSize(400, 200);
  source->Clear(Color32(0, 0, 255));
  dialog.Show();
  QCoreApplication::processEvents();
  std::vector<int> angles;
  for (int i = 0; i < 5; ++i) {
    ui_input::Key(&dialog, 'D');
    angles.push_back(dialog.Angle());
  }
  EXPECT_EQ(angles, (std::vector<int>{90, 180, 270, 360, 90}));
  // At 90 degrees about 100 x 200 pixels of picture in the middle, half-transparent white around.
  TBitmap32* result = dialog.Result();
  ASSERT_EQ(result->Width(), 400);
  ASSERT_EQ(result->Height(), 200);
  EXPECT_EQ(result->Pixel(20, 100), 0x7FFFFFFFu);
  EXPECT_EQ(result->Pixel(380, 100), 0x7FFFFFFFu);
  EXPECT_EQ(result->Pixel(200, 100), Color32(0, 0, 255));
  int covered = 0;
  for (int x = 0; x < 400; ++x)
    if (BlueComponent(result->Pixel(x, 100)) == 255 && RedComponent(result->Pixel(x, 100)) < 10)
      ++covered;
  EXPECT_NEAR(covered, 100, 3);
  ui_input::Key(&dialog, VK_ESCAPE);
  EXPECT_EQ(dialog.ModalResult(), mrCancel);
}

TEST_F(PicturesTest, ResizeDialogScalesByGaugeAndKeysAndRemembersTheFilter) {
  WriteUserInteger("ResizeDlg.StretchFilter", 9); // outside the list: Lanczos
  {
    TResizeDlg dialog(nullptr);
    EXPECT_EQ(dialog.rgStretchFilter->ItemIndex(), 3);
    dialog.Image->Bitmap()->SetSize(80, 40);
    dialog.Image->Bitmap()->Clear(Color32(0, 128, 0));
    dialog.Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Image->Bitmap()->StretchFilter(), sfLanczos);
    dialog.sbScale->SetFocus();
    ui_input::Key(dialog.sbScale, VK_HOME);     // 25 %
    ui_input::Key(dialog.sbScale, VK_SUBTRACT); // stays at 25
    EXPECT_EQ(dialog.sbScale->Position(), 25);
    EXPECT_DOUBLE_EQ(dialog.Image->Scale(), 0.25);
    ui_input::Key(dialog.sbScale, VK_ADD);
    ui_input::Key(dialog.sbScale, VK_ADD);
    EXPECT_EQ(dialog.sbScale->Position(), 27);
    ui_input::Key(dialog.sbScale, VK_SUBTRACT);
    ui_input::Key(dialog.sbScale, VK_SUBTRACT);
    ui_input::Click(dialog.rgStretchFilter->Buttons(0), 4, 4);
    EXPECT_EQ(dialog.Image->Bitmap()->StretchFilter(), sfNearest);
    ui_input::Key(dialog.sbScale, VK_RETURN);
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    EXPECT_EQ(dialog.Result()->Width(), 20); // a quarter
    EXPECT_EQ(dialog.Result()->Height(), 10);
    EXPECT_EQ(dialog.Result()->Pixel(5, 5), Color32(0, 128, 0));
    dialog.Close();
  }
  EXPECT_EQ(ReadUserInteger("ResizeDlg.StretchFilter", -1, "", false), 0);
}

TEST_F(PicturesTest, ResizeToAHugeSizeIsRefusedWithAMessage) {
  std::unique_ptr<TGraphic> picture = Png(2000, 1400);
  WriteUserInteger(PictureDimXKey, 0);
  DocumentWithPicture(picture.get());
  // Ten times 2000 x 1400 asks for more than a gigabyte: the message comes, the dialog stays,
  // cancel ends it.
  Drive("TResizeDlg: key End; click FBok; wait 50; key Escape\n"
        "TFSB_BOX: expect MessageLabel~zu gro; key Escape\n");
  PictureSingleResize().Execute(nullptr);
  EXPECT_EQ(Failures(), "");
  EXPECT_EQ(PictureOfItem(editor, 1)->Width(), 2000);
}

TEST_F(PicturesTest, ProgressWindowIsSemiTransparentAndSingle) {
  ShowProgress("<b>Bilder aufteilen..", 0, 3, 0);
  TFPercenter* window = ProgressWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowOpacity(window), 230);
  EXPECT_EQ(window->FlatProgressBar->Min(), 1);
  EXPECT_EQ(window->FlatProgressBar->Position(), 1);
  ShowProgress("zweiter", 1, 5, 2);
  EXPECT_EQ(ProgressWindow(), window);
  StepProgress("", 4);
  EXPECT_EQ(window->Text(), "zweiter");
  EXPECT_EQ(window->FlatProgressBar->Position(), 4);
  CloseProgress();
  EXPECT_EQ(ProgressWindow(), nullptr);
  StepProgress("nichts", 2); // no window: nothing happens
  QCoreApplication::processEvents();
}

TEST_F(PicturesTest, ContextMenuOffersThePictureCommandsOverAPicture) {
  std::unique_ptr<TGraphic> picture = Png(60, 40);
  DocumentWithPicture(picture.get());
  // A right click puts the caret at the nearer side of what it hits; x is a point inside it.
  auto entriesAt = [&](int position, int dx) {
    const TRect at = editor->PositionRect(position);
    std::vector<std::string> entries;
    for (const MenuEntry& e : ContextMenuAt(at.Left + dx, at.Bottom - 3))
      entries.push_back(AnsiToUtf8(e.Caption));
    return entries;
  };
  services->Advance(100);
  // The picture stands at document position 7 ("Vorher " before it): its right half.
  std::vector<std::string> entries = entriesAt(8, -3);
  auto at = std::find(entries.begin(), entries.end(), "Bild drehen..");
  ASSERT_NE(at, entries.end());
  EXPECT_EQ(*(at - 1), "-");
  EXPECT_EQ(*(at + 1), "Bildgröße ändern..");
  EXPECT_EQ(*(at + 2), "Bild schreddern..");
  entries = entriesAt(2, 1); // on text
  EXPECT_EQ(std::find(entries.begin(), entries.end(), "Bild drehen.."), entries.end());
}

// A picture in a table cell: the command works on the cell's item, and one undo gives it back.
TEST_F(PicturesTest, RotateCommandTurnsAPictureInATableCellAsOneUndoStep) {
  TBitmap halves;
  halves.SetPixelFormat(pf24bit);
  halves.SetSize(40, 20);
  halves.Canvas()->Brush()->SetColor(clRed);
  halves.Canvas()->FillRect(TRect{0, 0, 20, 20});
  halves.Canvas()->Brush()->SetColor(clBlue);
  halves.Canvas()->FillRect(TRect{20, 0, 40, 20});
  std::unique_ptr<TGraphic> png = CreateGraphic("TPngImage");
  png->Assign(&halves);
  TRVTableItemInfo* table = editor->AddTable(1, 2, 0);
  TRVPictureData data;
  data.ClassName = "TPngImage";
  const std::string bytes = GraphicBytes(png.get());
  data.Bytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  TRVTableCellData* cell = table->Cells(0, 0);
  cell->AddPictureEx("Zellbild", data, 0, rvvaAbsMiddle);
  table->Cells(0, 1)->AddNL("Text", 0, 0);
  editor->AddNL("Ende", 0, 0);
  editor->Format();
  editor->ClearUndo();
  table->EditCell(0, 0);
  const auto leftColour = [&] {
    const TRVPictureData shown = cell->GetPictureInfo(0);
    std::unique_ptr<TGraphic> graphic = GraphicFromBytes(
        std::string(shown.Bytes.constData(), static_cast<std::size_t>(shown.Bytes.size())));
    TBitmap bitmap;
    bitmap.Assign(graphic.get());
    return bitmap.Canvas()->Pixels(2, 10);
  };
  ASSERT_EQ(leftColour(), clRed);
  Drive("TRotateDlg: key D; key D; click FBok\n");
  PictureRotate().Execute(nullptr);
  EXPECT_EQ(Failures(), "");
  ASSERT_EQ(cell->GetItemStyle(0), rvsPicture);
  EXPECT_EQ(cell->GetPictureInfo(0).ClassName, "TBitmap");
  EXPECT_EQ(leftColour(), clBlue); // half a turn
  EXPECT_EQ(cell->GetItemName(0), "Zellbild");
  EXPECT_EQ(cell->GetItemVAlign(0), rvvaAbsMiddle);
  EXPECT_EQ(editor->RVData().ItemCount(), 2); // the table and the paragraph after it, unchanged
  editor->Undo();
  EXPECT_EQ(cell->GetPictureInfo(0).ClassName, "TPngImage");
  EXPECT_EQ(leftColour(), clRed);
  EXPECT_FALSE(editor->CanUndo());
}
