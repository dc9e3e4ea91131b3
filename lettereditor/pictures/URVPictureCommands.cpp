#include "lettereditor/pictures/URVPictureCommands.h"

#include "lettereditor/actions/URVActions.h"
#include "lettereditor/controller/URVTextReplacer.h"
#include "lettereditor/pictures/UPictureSchredder.h"
#include "lettereditor/pictures/UResizeDlg.h"
#include "lettereditor/pictures/URotateDlg.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVObjects.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/ui/Windows.h"

const char* const PictureSpacingProperty = "Spacing";

namespace {

bool IsPictureItem(TCustomRVEdit* editor, int itemNo) {
  if (itemNo < 0 || itemNo >= editor->ItemCount()) return false;
  const int style = editor->GetItemStyle(itemNo);
  return style == rvsPicture || style == rvsHotPicture;
}

// The picture at the caret of the current editor (the innermost one), with its alignment.
struct CaretPicture {
  TCustomRVEdit* Editor = nullptr;
  int ItemNo = -1;
  TRVVAlign VAlign = rvvaBaseline;
  std::unique_ptr<TGraphic> Graphic;
};

bool FindCaretPicture(CaretPicture& found) {
  TCustomRVEdit* top = RVADefaultControl();
  if (top == nullptr) return false;
  TCustomRVEdit* editor = InnermostEditor(top);
  const int itemNo = editor->GetCurrentItemNo();
  if (!IsPictureItem(editor, itemNo)) return false;
  TCustomRVData& data = editor->ItemData();
  const TRVPictureData picture = data.GetPictureInfo(itemNo);
  found.Editor = editor;
  found.ItemNo = itemNo;
  found.VAlign = data.GetItemVAlign(itemNo);
  found.Graphic = GraphicOfPictureData(picture);
  return true;
}

// The change notification of the editor that holds the document: layout, repaint, OnChange.
void NotifyChange(TCustomRVEdit* editor) {
  TRVEdit* top = editor->TopLevelEditor();
  top->Format();
  top->OnChange(top);
}

// Replaces the caret item's picture, keeping its name and tag and giving it the alignment.
void ReplaceCaretPicture(TCustomRVEdit* editor, TGraphic* graphic, TRVVAlign vAlign) {
  const int itemNo = editor->GetCurrentItemNo();
  TCustomRVData& data = editor->ItemData();
  data.SetPictureInfo(itemNo, PictureDataOfGraphic(graphic));
  if (data.GetItemVAlign(itemNo) != vAlign) data.SetItemVAlign(itemNo, vAlign);
}

void SetCaretSpacing(TCustomRVEdit* editor, int value) {
  const int itemNo = editor->GetCurrentItemNo();
  if (IsPictureItem(editor, itemNo))
    editor->ItemData().SetItemExtraIntProperty(itemNo, PictureSpacingProperty, value);
}

// Shows a rotate or resize dialog and puts its result in place of the caret picture.
template <class Dialog> void ChangePicture() {
  CaretPicture caret;
  if (!FindCaretPicture(caret) || !caret.Graphic) return;
  Dialog dialog(nullptr);
  dialog.Image()->Bitmap()->Assign(caret.Graphic.get());
  if (dialog.ShowModal() != mrOk) return;
  TCustomRVEdit* editor = InnermostEditor(RVADefaultControl());
  auto group = editor->UndoGroupScope(rvutCustom);
  if (!IsPictureItem(editor, editor->GetCurrentItemNo())) return;
  std::unique_ptr<TGraphic> bitmap = CreateGraphic("TBitmap");
  bitmap->Assign(dialog.Result());
  ReplaceCaretPicture(editor, bitmap.get(), caret.VAlign);
  NotifyChange(editor);
}

// Adapters: the source image of each dialog under one name.
struct RotateDialog : TRotateDlg {
  using TRotateDlg::TRotateDlg;
  TImage32* Image() const { return ImgSource; }
};
struct ResizeDialog : TResizeDlg {
  using TResizeDlg::TResizeDlg;
  TImage32* Image() const { return TResizeDlg::Image; }
};

} // namespace

void TPictureRotate::Execute(TObject*) {
  ChangePicture<RotateDialog>();
}

void TPictureSingleResize::Execute(TObject*) {
  ChangePicture<ResizeDialog>();
}

void TPictureSchredder::Execute(TObject*) {
  CaretPicture caret;
  if (!FindCaretPicture(caret) || !caret.Graphic) return;
  TPictureSchredderDlg dialog(nullptr);
  // The strips keep their size: the resizer is away while they are inserted.
  UnRegisterClass(TRVPictureResizer::StaticClass());
  TScopeGuard finally([&dialog] {
    RegisterClass(TRVPictureResizer::StaticClass());
    for (int i = 0; i < dialog.Files()->Count(); ++i)
      DeleteFile(dialog.Files()->Strings(i));
  });
  dialog.LoadSplitPicture(caret.Graphic.get());
  if (dialog.ShowModal() != mrOk) return;
  TCustomRVEdit* editor = InnermostEditor(RVADefaultControl());
  if (!IsPictureItem(editor, editor->GetCurrentItemNo())) return;
  const int firstItemNo = editor->GetCurrentItemNo();
  for (int i = 0; i < dialog.Files()->Count(); ++i) {
    const AnsiString fileName = dialog.Files()->Strings(i);
    if (!FileExists(fileName)) continue;
    try {
      TPicture picture;
      picture.LoadFromFile(fileName);
      std::unique_ptr<TGraphic> graphic = CreateGraphic(picture.Graphic()->ClassName());
      graphic->Assign(picture.Graphic());
      if (i == 0) {
        {
          auto group = editor->UndoGroupScope(rvutCustom);
          ReplaceCaretPicture(editor, graphic.get(), caret.VAlign);
          SetCaretSpacing(editor, 0);
        }
        editor->Perform(WM_KEYDOWN, VK_LEFT, 0);
      } else {
        if (i == 1) {
          // The caret stands before the first strip now; the next ones follow it.
          const int end = editor->ItemData().GetOffsAfterItem(firstItemNo);
          editor->SetSelectionBounds(firstItemNo, end, firstItemNo, end);
        }
        // The editor makes the new paragraph from the key's character, as typing does.
        editor->Perform(WM_KEYDOWN, VK_RETURN, 0);
        editor->Perform(WM_CHAR, '\r', 0);
        editor->InsertPicture("", graphic.get(), rvvaBaseline);
        SetCaretSpacing(editor, 0);
      }
    } catch (const std::exception&) {
      // A strip that cannot be read is left out; the others still go in.
    }
  }
  NotifyChange(editor);
}

TPictureRotate& PictureRotate() {
  static TPictureRotate command;
  return command;
}
TPictureSingleResize& PictureSingleResize() {
  static TPictureSingleResize command;
  return command;
}
TPictureSchredder& PictureSchredder() {
  static TPictureSchredder command;
  return command;
}
