#pragma once
// The letter editors' context menu: built afresh each time it pops up over an editor from the
// actions of its action list (clipboard commands, select all, item properties, table commands,
// hyperlink), on the owner-drawn popup menu of the common library.
#include "common/oxMenus.h"
#include "platform/rtl/Events.h"

#include <memory>

class TActionList;
class TBasicAction;
class TRVAPopupMenu;
class TRVEdit;
class TStrings;

using TRVALiveSpellGetSuggestionsEvent =
    TEvent<void(TRVAPopupMenu* Sender, TRVEdit* Edit, const AnsiString& Word, int StyleNo,
                TStrings* Suggestions)>;
using TRVALiveSpellEvent =
    TEvent<void(TRVAPopupMenu* Sender, TRVEdit* Edit, const AnsiString& Word, int StyleNo)>;
using TRVALiveSpellWordReplaceEvent =
    TEvent<void(TRVAPopupMenu* Sender, TRVEdit* Edit, const AnsiString& Word,
                const AnsiString& Correction, int StyleNo)>;

// Assembles the menu's items for the menu's popup component.
class TRVAPopupMenuHelper {
public:
  explicit TRVAPopupMenuHelper(TRVAPopupMenu* menu) : menu_(menu) {}
  void Build();
  TActionList* ActionList = nullptr;
  int MaxSuggestionsCount = 0;

private:
  // The action of exactly that class in the action list (the last one when several are).
  TBasicAction* FindAction(const char* className) const;
  void AddAction(const char* className);
  void AddSeparator();
  // Turn, resize and split when the caret stands at a picture.
  void AddPictureCommands(TRVEdit* editor);
  void DeleteTrailingSeparator();
  // The live-spelling items for the misspelt word at the caret (URVSpellMenu.cpp).
  void AddSpellingItems(TRVEdit* editor);
  void AddClickItem(const AnsiString& caption, bool isDefault, const TNotifyEvent& onClick);
  void ReplaceClick(TObject* sender);
  void IgnoreAllClick(TObject* sender);
  void AddClick(TObject* sender);
  TRVAPopupMenu* menu_;
  int spellStyleNo_ = 0;
};

class TRVAPopupMenu : public ToxPopupMenu {
  RP_DECLARE_CLASS(TRVAPopupMenu)
public:
  explicit TRVAPopupMenu(TComponent* owner);
  ~TRVAPopupMenu() override;

  TActionList* ActionList() const { return helper_->ActionList; }
  void SetActionList(TActionList* value);
  int MaxSuggestionsCount() const { return helper_->MaxSuggestionsCount; }
  void SetMaxSuggestionsCount(int value) { helper_->MaxSuggestionsCount = value; }
  // Builds the items for the popup component without showing the menu.
  void BuildItems() { helper_->Build(); }

  TRVALiveSpellGetSuggestionsEvent OnLiveSpellGetSuggestions;
  TRVALiveSpellEvent OnLiveSpellAdd;
  TRVALiveSpellEvent OnLiveSpellIgnoreAll;
  TRVALiveSpellWordReplaceEvent OnLiveSpellWordReplace;

  void Notification(TComponent* component, TOperation operation) override;
  void Popup(int x, int y) override;

private:
  int builtItemCount_ = 0;
  std::unique_ptr<TRVAPopupMenuHelper> helper_;
};
