#pragma once
// The letter editors' formatting toolbar: a borderless panel docked into a parent, with a menu
// row ("Datei", "Spezial", "Einfügen"), an edit-and-table row and a formatting row with the
// font name and size boxes. Its buttons are bound to the controller's editor actions; an option
// word chooses the rows and buttons shown (see SetToolbarOptions).
#include "lettereditor/controller/ToolbarBinding.h"
#include "platform/richtext/RVStyle.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"

#include <cstdint>
#include <map>
#include <vector>

class TDCComboBox;
class TFlatButton;
class TPanel;
class TSpeedButton;
class TToolBar;
class TToolButton;
class ToxPopupMenu;

// Option word bits.
enum : std::uint16_t {
  tboFileButton = 1,      // "Datei" (the menu row shows with bit 0 or bit 1)
  tboMenuRow = 2,         // the menu row with "Spezial" and "Einfügen"
  tboSpellButton = 4,     // the spell-check button; live spelling with it
  tboTableBar = 8,        // the table tool bar; the font boxes sit in the formatting row
  tboHideUndoRedo = 16,   //
  tboHideHyperlink = 32,  //
  tboHidePicture = 64,    //
  tboHideFormatRow = 128, // the formatting row, font boxes included
  tboSizeParent = 256     // the parent takes the height of the visible rows
};

using TTextBlockEvent = TEvent<void(TObject* Sender, TPoint Where, int Extra)>;

// The original is a borderless form docked into its parent; the GUI layer's forms are windows of
// their own, so the toolbar is a panel here (with the form's events as messages).
class TFToolbar : public TCustomPanel {
  RP_DECLARE_CLASS(TFToolbar)
public:
  explicit TFToolbar(TComponent* owner);
  ~TFToolbar() override;

  TPanel* PMainMenu = nullptr;
  TFlatButton* Main_File = nullptr;
  TFlatButton* Main_Extra = nullptr;
  TFlatButton* Main_Insert = nullptr;
  TPanel* PUndo_Edit_Table = nullptr;
  TToolBar* TBToolbarEdit = nullptr;
  TToolBar* TBToolbarTables = nullptr;
  // The table bar's first button: the quick-insert grid (made when the actions are bound).
  TToolButton* TBXItemSmartTable = nullptr;
  TPanel* PtopC = nullptr;
  TToolBar* TBToolbarFontA = nullptr;
  TPanel* PFont = nullptr;
  TSpeedButton* fsTextBlock = nullptr;
  TDCComboBox* FontName = nullptr;
  TDCComboBox* FontSize = nullptr;
  ToxPopupMenu* MPOP = nullptr;

  // The action button of that name (f_ and the action's name), nullptr when its action does not
  // exist in the bound actions module.
  TToolButton* ActionButton(const AnsiString& name) const;

  TTextBlockEvent TextBlockEvent;
  TToolbarBinding* Controller() const { return controller_; }
  const AnsiString& DefaultFontName() const { return defaultFontName_; }
  int DefaultFontSize() const { return defaultFontSize_; }
  // Fills the font-name box with the families (names whole, sorted without regard to case) and
  // shows the default font; ScreenFontFamilies() the first time the toolbar shows.
  void FillFontList(const std::vector<AnsiString>& families);
  // A row too narrow for its tool bar and what stands beside it (the font boxes, the table bar)
  // puts the tool bar above the rest, so that every control stays reachable; wide enough again,
  // the row is one line. The toolbar's height follows, and so does a parent that holds the
  // toolbar alone.
  void FitRows();
  bool RowStacked(int row) const { return rows_[row].Stacked; }

  void Dispatch(TMessage& message) override;
  // The controller may go before the toolbar (it dies with the provider's dialog).
  void Notification(TComponent* component, TOperation operation) override;

private:
  // The form's OnShow: the font list is filled the first time the toolbar shows.
  void FormShow();
  friend void BindToolbarActions(TFToolbar* toolbar, TToolbarBinding* controller,
                                 const TFontInfo* defaultFont);
  friend void SetToolbarOptions(TFToolbar* toolbar, std::uint16_t options);
  void AddActionButton(TToolBar* bar, const char* name);
  void Main_FileBeforeClick(TObject* sender, bool& clicked);
  void MPOPPopup(TObject* sender);
  void FormResize(TObject* sender);
  void PFontResize(TObject* sender);
  void fsTextBlockClick(TObject* sender);
  void TBXItemSmartTableClick(TObject* sender);
  void FontNameChange(TObject* sender);
  void FontSizeChange(TObject* sender);
  void FontBoxExit(TObject* sender);
  void FontNameKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void FontNameDrawItem(TWinControl* control, int index, TRect rect, TOwnerDrawState state);
  void FontNameMeasureItem(TWinControl* control, int index, int& height);
  // The font boxes act only with a controller, a current editor and no toolbar update running.
  bool FontBoxesAct() const;
  // The controller's current editor (nullptr without a controller).
  TRVEdit* CurrentEditor() const {
    return controller_ != nullptr ? controller_->ActiveEditor() : nullptr;
  }
  void EnabledChanged();

  std::uint16_t lastSearchKey_ = 0;
  int lastSearchIndex_ = 0;
  int designLeft_[3] = {1, 84, 168};
  int summedHeight_ = 0;
  TToolbarBinding* controller_ = nullptr;
  TComponent* controllerComponent_ = nullptr;
  bool fontListFilled_ = false;
  AnsiString defaultFontName_ = "Tahoma";
  int defaultFontSize_ = 10;
  std::map<AnsiString, TToolButton*> buttons_;
  struct RowFit {
    bool Stacked = false;
    int LeftWidth = 0; // the tool bar's width beside the rest
  };
  RowFit rows_[2]; // PUndo_Edit_Table, PtopC
  bool fitting_ = false;
  int pendingGrowth_ = 0; // what the parent grows by once its layout is done
  static constexpr unsigned kFitParentMessage = WM_USER + 0x131;
  int RowsHeight() const;
};

void BindToolbarActions(TFToolbar* toolbar, TToolbarBinding* controller,
                        const TFontInfo* defaultFont);
void SetToolbarOptions(TFToolbar* toolbar, std::uint16_t options);
