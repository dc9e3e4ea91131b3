#pragma once
// Menus: the platform's menu model (TMenuItem trees under TMainMenu and TPopupMenu, shortcuts,
// image lists) and its menu windows. Menus are drawn by the layer itself on desktop windows and
// run their own menu loop, sending the owner window the platform's messages: WM_INITMENUPOPUP
// before a menu opens, WM_MEASUREITEM / WM_DRAWITEM for owner-drawn items, WM_MENUSELECT as the
// highlight moves, WM_MENUCHAR for typed characters no mnemonic takes, and WM_COMMAND with the
// chosen item's command.
#include "platform/ui/Controls.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TMenu;
class TCustomImageList;
class TBasicAction;
class TBasicActionLink;

// WM_MENUSELECT flags (high word of WParam) and WM_MENUCHAR answers (high word of the result).
enum : unsigned {
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_OWNERDRAW = 0x0100,
  MF_HILITE = 0x0080,
  MF_SEPARATOR = 0x0800,
  MF_MOUSESELECT = 0x8000,
};
enum : unsigned { MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3 };
// TrackPopupMenu flags.
enum : unsigned {
  TPM_LEFTBUTTON = 0x0000,
  TPM_RIGHTBUTTON = 0x0002,
  TPM_LEFTALIGN = 0x0000,
  TPM_CENTERALIGN = 0x0004,
  TPM_RIGHTALIGN = 0x0008,
  TPM_TOPALIGN = 0x0000,
  TPM_VCENTERALIGN = 0x0010,
  TPM_BOTTOMALIGN = 0x0020,
  TPM_NONOTIFY = 0x0080,
  TPM_RETURNCMD = 0x0100,
};
// DrawFrameControl: the menu glyphs, drawn black on white as the platform's monochrome marks.
enum : unsigned { DFC_MENU = 2 };
enum : unsigned {
  DFCS_MENUARROW = 0x0000,
  DFCS_MENUCHECK = 0x0001,
  DFCS_MENUBULLET = 0x0002,
  DFCS_MENUARROWRIGHT = 0x0004,
};
bool DrawFrameControl(HDC dc, const TRect& rect, unsigned kind, unsigned state);
// A menu mark of DrawFrameControl drawn as a mask: the mark's pixels in a colour, the rest left.
void DrawMenuMark(HDC dc, const TRect& rect, unsigned mark, TColor colour);

// The menu font of the system's non-client metrics.
struct TLogFont {
  int Height = 0;
  int Weight = 400;
  bool Italic = false, Underline = false, StrikeOut = false;
  AnsiString FaceName;
};
TLogFont MenuFontMetric();
// A font made from a logical font (bold from weight 700 up).
void AssignLogFont(TFont* font, const TLogFont& logFont);

// Opens the menu at a screen point and runs the menu loop until it closes. Without
// TPM_RETURNCMD the chosen command is posted to the owner as WM_COMMAND and the result is True
// when an item was chosen; with it the command (0 for none) is returned.
int TrackPopupMenu(HMENU menu, unsigned flags, int x, int y, HWND owner);
// Ends the menu loop that runs (as a click outside or Escape does).
void EndMenu();
// True while a menu loop runs; the open menu windows (the outermost first) for tests.
bool MenuLoopActive();
std::vector<TWinControl*> OpenMenuWindows();

// ---------------------------------------------------------------------------------------------
// Shortcuts: the virtual key in the low byte, scShift / scCtrl / scAlt above.
using TShortCut = std::uint16_t;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
TShortCut ShortCut(std::uint16_t key, TShiftState shift);
// "Strg+S", "Umsch+F1", "Alt+Entf" ...: the platform's key names of this locale.
AnsiString ShortCutToText(TShortCut shortCut);
// The caption without its accelerator marks ("&&" stays one "&").
AnsiString StripHotkey(const AnsiString& caption);
// The caption's accelerator character (after a single "&"), 0 when none.
char GetHotkey(const AnsiString& caption);

// ---------------------------------------------------------------------------------------------
// Image lists as menus and buttons use them: equally sized images with masks.
class TCustomImageList : public TComponent {
  RP_DECLARE_CLASS(TCustomImageList)
public:
  explicit TCustomImageList(TComponent* owner);
  ~TCustomImageList() override;
  int Width() const { return width_; }
  void SetWidth(int value);
  int Height() const { return height_; }
  void SetHeight(int value);
  int Count() const {
    Load();
    return static_cast<int>(images_.size());
  }
  // Reserves `count` images that `draw` adds when the list is first used, after the images
  // before them: a list nobody shows (a conversion without a window) never draws its pictures.
  // Returns the index of the first. Clear and a new size drop what is not yet drawn.
  int AddDeferred(int count, std::function<void(TCustomImageList&)> draw);
  // Adds the images of a strip (cut into Width-wide cells); the mask's white pixels (or, with
  // AddMasked, the pixels of the mask colour) are transparent. Returns the first index.
  int Add(TBitmap* image, TBitmap* mask);
  int AddMasked(TBitmap* image, TColor maskColor);
  void Clear();
  // Draws an image; disabled images are drawn as the platform's embossed grey.
  void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true);
  // The image on a white ground and its monochrome mask (black = the image's pixels).
  void GetBitmap(int index, TBitmap* image);
  void GetMask(int index, TBitmap* mask);
  TNotifyEvent OnChange;

private:
  struct Entry {
    std::unique_ptr<TBitmap> Image;
    std::vector<bool> Opaque;
  };
  void Changed() { OnChange(this); }
  void Load() const;
  int width_ = 16, height_ = 16;
  std::vector<Entry> images_;
  mutable std::vector<std::function<void(TCustomImageList&)>> deferred_;
  int deferredCount_ = 0;
};

class TImageList : public TCustomImageList {
  RP_DECLARE_CLASS(TImageList)
public:
  explicit TImageList(TComponent* owner);
};

// ---------------------------------------------------------------------------------------------

enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
inline constexpr TEnumNames<TMenuBreak> kMenuBreakNames{"TMenuBreak",
                                                        "mbNone, mbBreak, mbBarBreak"};
using TMenuDrawItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TMenuMeasureItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent {
  RP_DECLARE_CLASS(TMenuItem)
public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  bool Checked() const { return checked_; }
  void SetChecked(bool value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool Default() const { return default_; }
  void SetDefault(bool value);
  bool RadioItem() const { return radioItem_; }
  void SetRadioItem(bool value);
  bool AutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  std::uint8_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(std::uint8_t value) { groupIndex_ = value; }
  TMenuBreak Break() const { return break_; }
  void SetBreak(TMenuBreak value);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int value) { helpContext_ = value; }
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int value);
  // The item's own picture (created on first use).
  TBitmap* Bitmap();
  bool HasBitmap() const { return bitmap_ != nullptr && !bitmap_->Empty(); }

  // The tree.
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const;
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  void Remove(TMenuItem* item);
  void Clear();
  int IndexOf(const TMenuItem* item) const;
  bool IsLine() const { return caption_ == "-"; }
  // The item's command number (unique in the process, as the platform's menu IDs).
  unsigned Command() const { return command_; }
  HMENU Handle() { return this; }
  // The menu the item belongs to (nullptr when none).
  TMenu* GetParentMenu() const;

  // The action the item follows (caption, hint, enabled, checked, visible, image, shortcut)
  // and executes on a click; nullptr when none.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* value);
  virtual void Click();
  // Updates the item's action (before its menu opens).
  virtual void InitiateAction();
  // The same for the item and every item below it.
  void InitiateActions();
  // The platform's owner drawing of the item (used when its menu is owner-drawn): the events
  // when assigned, else the standard look.
  virtual void MeasureItem(TCanvas* canvas, int& width, int& height);
  virtual void DrawItem(TCanvas* canvas, TRect rect, bool selected);
  // The standard look of an item (string items, and owner-drawn ones without events).
  void MeasureStandard(TCanvas* canvas, int& width, int& height);
  void DrawStandard(TCanvas* canvas, TRect rect, bool selected);
  // Changes tell the menu so that it rebuilds its windows.
  virtual void MenuChanged(bool rebuild);

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

  // Layer use.
  void SetMenu(TMenu* menu) { menu_ = menu; }

private:
  void TurnSiblingsOff();
  AnsiString caption_;
  bool checked_ = false, enabled_ = true, visible_ = true, default_ = false;
  bool radioItem_ = false, autoCheck_ = false;
  std::uint8_t groupIndex_ = 0;
  TMenuBreak break_ = mbNone;
  TShortCut shortCut_ = 0;
  AnsiString hint_;
  int helpContext_ = 0;
  int imageIndex_ = -1;
  std::unique_ptr<TBitmap> bitmap_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;
  std::vector<TMenuItem*> items_;
  unsigned command_ = 0;
  std::unique_ptr<TBasicActionLink> actionLink_;
};

enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu : public TComponent {
  RP_DECLARE_CLASS(TMenu)
public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_.get(); }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* value);
  bool OwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);
  // By command number, submenu handle or shortcut; nullptr when none.
  TMenuItem* FindItem(std::uintptr_t value, TFindItemKind kind) const;
  // WM_COMMAND / WM_INITMENUPOPUP of the menu's owner: True when the item is one of ours.
  bool DispatchCommand(unsigned command);
  bool DispatchPopup(HMENU submenu);
  // A key with shift state as a shortcut of an enabled item: clicks it and answers True.
  bool IsShortCut(std::uint16_t key, TShiftState shift);
  void Notification(TComponent* component, TOperation operation) override;
  // Layer use: an item changed.
  virtual void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild);
  TNotifyEvent OnChange;

private:
  std::unique_ptr<TMenuItem> items_;
  TCustomImageList* images_ = nullptr;
  bool ownerDraw_ = false;
};

class TMainMenu : public TMenu {
  RP_DECLARE_CLASS(TMainMenu)
public:
  explicit TMainMenu(TComponent* owner);
};

enum TPopupAlignment { paLeft, paRight, paCenter };
inline constexpr TEnumNames<TPopupAlignment> kPopupAlignmentNames{"TPopupAlignment",
                                                                  "paLeft, paRight, paCenter"};
enum TTrackButton { tbRightButton, tbLeftButton };
inline constexpr TEnumNames<TTrackButton> kTrackButtonNames{"TTrackButton",
                                                            "tbRightButton, tbLeftButton"};

class TPopupMenu : public TMenu, public TContextPopupMenu {
  RP_DECLARE_CLASS(TPopupMenu)
public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  // A control's right click (or the menu key) opens the menu with the control as its
  // PopupComponent, so one menu can serve several controls.
  void PopupFor(TControl* control, TPoint screenPoint) override;
  // Shows the menu at a screen point; returns when it has closed (the chosen item's click
  // follows from the message queue, as the platform posts it).
  virtual void Popup(int x, int y);
  TPopupAlignment Alignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }
  TTrackButton TrackButton() const { return trackButton_; }
  void SetTrackButton(TTrackButton value) { trackButton_ = value; }
  bool AutoPopup() const override { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TComponent* PopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* value) { popupComponent_ = value; }
  TPoint PopupPoint() const { return popupPoint_; }
  TNotifyEvent OnPopup;

protected:
  virtual void DoPopup(TObject* sender) { OnPopup(sender); }
  // The TrackPopupMenu flags of Alignment and TrackButton.
  unsigned TrackFlags() const;

private:
  TPopupAlignment alignment_ = paLeft;
  TTrackButton trackButton_ = tbRightButton;
  bool autoPopup_ = true;
  TComponent* popupComponent_ = nullptr;
  TPoint popupPoint_;
};

// The hidden window that owns the platform's popup menus while they show: it dispatches their
// commands, popup notifications, owner drawing and hints.
HWND PopupListWindow();

// Where an open menu window shows a menu's item (screen coordinates, as the platform's
// GetMenuItemRect answers); False when no open window shows that menu.
bool GetMenuItemRect(HMENU menu, unsigned index, TRect& rect);
// The command an owner-drawn item's WM_MEASUREITEM or WM_DRAWITEM names, and the answer to that
// message through the item's own MeasureItem or DrawItem: the owner of every menu window (popup
// menus and the menu bar alike) answers them so.
unsigned OwnerDrawnMenuCommand(const TMessage& message);
void AnswerOwnerDrawnMenuItem(TMenuItem* item, TMessage& message);
// The state of a menu's item by position among its shown items (MF_HILITE while highlighted,
// MF_GRAYED, MF_CHECKED, MF_POPUP, MF_SEPARATOR); 0 when no open window shows the menu.
unsigned GetMenuState(HMENU menu, unsigned position);
// The open menu window that shows a menu (nullptr when none).
TWinControl* FindMenuWindow(HMENU menu);

namespace ui_hooks {
// A menu window of the running menu loop has just opened (tests act on it from here).
extern std::function<void(HMENU menu, TWinControl* window)> MenuOpened;
} // namespace ui_hooks
