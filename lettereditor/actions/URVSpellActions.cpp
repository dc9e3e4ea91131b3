// The spelling action: the control panel's spell component walks the target editor's document
// word by word with its dialogs.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVSpellActions.h"
#include "platform/richtext/RVEdit.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/spell/RVSpell3.h"

namespace {

// The document of an editor as the spell component walks it: from the start, every word once;
// a replacement moves on behind the new text.
class TEditorCheckSession : public TRVSpell3::TCheckSession {
public:
  explicit TEditorCheckSession(TRVEdit* editor) : editor_(editor) {}
  bool NextWord(AnsiString& word, AnsiString& previous) override {
    int position = 0, length = 0;
    if (!editor_->FindWordFrom(next_, position, length, word, previous)) return false;
    previousStart_ = start_;
    start_ = position;
    end_ = position + length;
    next_ = end_;
    shownFrom_ = start_;
    return true;
  }
  void ShowWord(bool withPrevious) override {
    shownFrom_ = withPrevious && previousStart_ >= 0 ? previousStart_ : start_;
    editor_->SelectPositions(shownFrom_, end_);
  }
  void ReplaceWord(const AnsiString& replacement) override {
    editor_->SelectPositions(shownFrom_, end_);
    editor_->InsertText(replacement);
    // Every 1252 character is one character of the document.
    next_ = shownFrom_ + static_cast<int>(replacement.size());
    start_ = -1;
  }
  int Mark() const override { return next_; }
  void Restore(int mark) override {
    next_ = mark;
    start_ = -1;
  }
  void UndoReplace() override { editor_->Undo(); }

private:
  TRVEdit* editor_;
  int next_ = 0;
  int start_ = -1;
  int end_ = 0;
  int previousStart_ = -1;
  int shownFrom_ = 0;
};

} // namespace

RP_IMPLEMENT_CLASS(TrvActionSpell3, TrvAction) {}

TrvActionSpell3::TrvActionSpell3(TComponent* owner) : TrvAction(owner) {
  SetMessageID(188);
}

void TrvActionSpell3::RefreshEnabled(TObject* target) {
  try {
    TCustomRVEdit* editor = BaseEnabled() ? GetControl(target) : nullptr;
    SetEnabled(editor != nullptr && dynamic_cast<TRVSpell3*>(RVASpell3()) != nullptr &&
               InnermostEditor(editor)->RVData().GetPartiallySelectedTable() == nullptr);
  } catch (const Exception&) {
    SetEnabled(false);
  }
}

void TrvActionSpell3::PerformOnTarget(TObject* target) {
  TCustomRVEdit* editor = GetControl(target);
  auto* spell = dynamic_cast<TRVSpell3*>(RVASpell3());
  if (editor == nullptr || spell == nullptr) return;
  TEditorCheckSession session(editor);
  // The marks of words ignored or added during the check go at once.
  const auto validated = spell->OnWordValidated;
  const TScopeGuard restore([&] { spell->OnWordValidated = validated; });
  spell->OnWordValidated = [editor](const AnsiString& word) {
    editor->LiveSpellingValidateWord(word);
  };
  spell->CheckWithDialog(session, 3);
}
