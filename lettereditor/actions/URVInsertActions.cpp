// The insert actions besides links and files: a picture from a file, a horizontal line, the
// symbol entry (which carries nothing out), and page breaks before the caret's paragraph.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"
#include "lettereditor/actions/URVInsertActions.h"

#include "common/RememberedFileDialogs.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PlatformServices.h"

#include <memory>

namespace {

// The rule most insert actions share: the action may run and the innermost editor has no
// selection of several table cells.
bool InsertAllowed(TrvAction* action, TObject* target, bool baseEnabled) {
  // A selection that covers only part of a table blocks insertion.
  if (!baseEnabled) return false;
  TCustomRVEdit* editor = action->GetControl(target);
  return editor != nullptr && editor->RVData().GetPartiallySelectedTable() == nullptr;
}

// A test that throws leaves the action disabled.
void RefreshInsertRule(TrvAction* action, TObject* target, bool baseEnabled) {
  try {
    action->SetEnabled(InsertAllowed(action, target, baseEnabled));
  } catch (...) {
    action->SetEnabled(false);
  }
}

} // namespace

// --- picture

RP_IMPLEMENT_CLASS(TrvActionInsertPicture, TrvActionCustomIO) {}

TrvActionInsertPicture::TrvActionInsertPicture(TComponent* owner) : TrvActionCustomIO(owner) {
  SetMessageID(58);
}

void TrvActionInsertPicture::RefreshEnabled(TObject* target) {
  RefreshInsertRule(this, target, BaseEnabled());
}

// Any failure shows a warning and answers False. That includes a file without a graphic, thrown
// here so the same catch handles it. The file name is stored with the picture only when
// StoreFileName is set.
bool TrvActionInsertPicture::InsertPictureFile(TCustomRVEdit* editor, const AnsiString& fileName) {
  if (editor == nullptr) return false;
  try {
    RegisterRichTextGraphics();
    TPicture picture;
    picture.LoadFromFile(fileName);
    TGraphic* loaded = picture.Graphic();
    if (loaded == nullptr || loaded->Empty())
      throw EInvalidGraphic("Die Datei enthält keine Grafik");
    // A new graphic of the loaded one's class keeps the picture's kind in the document.
    std::unique_ptr<TGraphic> graphic = CreateGraphic(loaded->ClassName());
    graphic->Assign(loaded);
    editor->InsertPicture(StoreFileName ? fileName : AnsiString(), graphic.get(), VAlign);
    return true;
  } catch (...) {
    RVAMessageBox(RVAMessage(224), RVAMessage(222), MB_OK | MB_ICONWARNING);
    return false;
  }
}

// A cancelled dialog or an empty name ends here without inserting. The active form is repainted
// before the picture is loaded.
void TrvActionInsertPicture::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  AnsiString fileName;
  if (!OSOpenPicture("PartPictures.Template", "Part.Pictures.Dir", false, fileName, 1) ||
      fileName.empty())
    return;
  if (TCustomForm* form = Screen()->ActiveCustomForm()) form->Repaint();
  InsertPictureFile(editor, fileName);
}

// --- horizontal line

RP_IMPLEMENT_CLASS(TrvActionInsertHLine, TrvAction) {}

TrvActionInsertHLine::TrvActionInsertHLine(TComponent* owner) : TrvAction(owner) {
  SetMessageID(60);
}

void TrvActionInsertHLine::RefreshEnabled(TObject* target) {
  RefreshInsertRule(this, target, BaseEnabled());
}

// Width is cut to its low byte, so 300 becomes 44.
void TrvActionInsertHLine::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  if (editor == nullptr) return;
  // The line's width travels as a byte.
  editor->InsertBreak({Width & 0xFF, rvbsLine, Color});
}

// --- symbol

RP_IMPLEMENT_CLASS(TrvActionInsertSymbol, TrvAction) {}

TrvActionInsertSymbol::TrvActionInsertSymbol(TComponent* owner) : TrvAction(owner) {
  SetMessageID(64);
}

// Follows the shared insert rule, like the picture and line actions.
void TrvActionInsertSymbol::RefreshEnabled(TObject* target) {
  RefreshInsertRule(this, target, BaseEnabled());
}

// --- page breaks

RP_IMPLEMENT_CLASS(TrvActionInsertPageBreak, TrvAction) {}

TrvActionInsertPageBreak::TrvActionInsertPageBreak(TComponent* owner) : TrvAction(owner) {
  SetMessageID(76);
}

// Enabled only when the editor has no in-place editor open.
void TrvActionInsertPageBreak::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    SetEnabled(editor != nullptr && editor->InplaceEditor() == nullptr);
  } catch (...) {
    SetEnabled(false);
  }
}

// Inserts through the outer editor, unlike the removal, which goes through the innermost one.
void TrvActionInsertPageBreak::PerformOnTarget(TObject* target) {
  if (TCustomRVEdit* editor = GetControl(target)) editor->InsertPageBreak();
}

RP_IMPLEMENT_CLASS(TrvActionRemovePageBreak, TrvAction) {}

TrvActionRemovePageBreak::TrvActionRemovePageBreak(TComponent* owner) : TrvAction(owner) {
  SetMessageID(78);
}

// Enabled only when there is a current item and the first item of its paragraph has a page break
// before it; a negative item number disables the action.
void TrvActionRemovePageBreak::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    if (editor == nullptr) {
      SetEnabled(false);
      return;
    }
    TCustomRVData& data = InnermostData(editor);
    const int itemNo = data.GetCurrentItemNo();
    SetEnabled(itemNo >= 0 && data.PageBreaksBeforeItems(data.GetFirstParaItem(itemNo)));
  } catch (...) {
    SetEnabled(false);
  }
}

void TrvActionRemovePageBreak::PerformOnTarget(TObject* target) {
  if (TCustomRVEdit* editor = GetControl(target)) InnermostEditor(editor)->RemoveCurrentPageBreak();
}
