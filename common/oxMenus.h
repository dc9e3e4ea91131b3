#pragma once
// Owner-drawn menus: a popup menu whose items are measured and painted by the program (side
// banner, solid, picture or gradient background, custom font with a 3-D text effect, selection
// styles, images, multi-line captions, first-letter keyboard selection), and menu items that
// carry the same look for their submenus and inherit it from their parents. The measuring and
// painting themselves live in oxMenuPaint.
#include "platform/rtl/StringLists.h"
#include "platform/ui/Menus.h"

#include <array>
#include <memory>

enum ToxmStyle { oxmNormal, oxmWin95, oxmWin97 };
inline constexpr TEnumNames<ToxmStyle> kOxmStyleNames{"ToxmStyle", "oxmNormal, oxmWin95, oxmWin97"};
enum ToxmOption { oxmCustomFont, oxmBanner, oxmBackground, oxmMultiLine, oxmUseTagAsImageIndex };
inline constexpr TEnumNames<ToxmOption> kOxmOptionsNames{
    "ToxmOptions", "oxmCustomFont, oxmBanner, oxmBackground, oxmMultiLine, oxmUseTagAsImageIndex"};
using ToxmOptions = TSet<ToxmOption>;
enum ToxmSelectionStyle { oxmNormSel, oxmNoSel, oxmRaisedSel, oxmInsetSel };
inline constexpr TEnumNames<ToxmSelectionStyle> kOxmSelectionStyleNames{
    "ToxmSelectionStyle", "oxmNormSel, oxmNoSel, oxmRaisedSel, oxmInsetSel"};
enum ToxmBackStyle {
  oxmSolid,
  oxmPictureClip,
  oxmPictureStretch,
  oxmPicturePattern,
  oxmHorzGradient,
  oxmVertGradient
};
inline constexpr TEnumNames<ToxmBackStyle> kOxmBackStyleNames{
    "ToxmBackStyle", "oxmSolid, oxmPictureClip, oxmPictureStretch, oxmPicturePattern, "
                     "oxmHorzGradient, oxmVertGradient"};
enum T3DEffect {
  ox3Normal,
  ox3Flat,
  ox3Raised,
  ox3Inset,
  ox3Ridged,
  ox3Grooved,
  ox3Shadow,
  ox3None,
  ox3Disabled
};
inline constexpr TEnumNames<T3DEffect> k3DEffectNames{
    "T3DEffect", "ox3Normal, ox3Flat, ox3Raised, ox3Inset, ox3Ridged, ox3Grooved, ox3Shadow, "
                 "ox3None, ox3Disabled"};

// A two-colour gradient in 128 bands; its colour table is built on first use and after every
// colour change.
class TGradient : public TPersistent {
public:
  TColor StartColor() const { return startColor_; }
  void SetStartColor(TColor value);
  TColor EndColor() const { return endColor_; }
  void SetEndColor(TColor value);
  int Direction() const { return direction_; }
  int BandCount() const { return bands_; }
  // Band i's colour (i < 128).
  TColor Band(int index);
  TNotifyEvent OnChange;

private:
  int direction_ = 0;
  TColor endColor_ = clBlack;
  TColor startColor_ = clWhite;
  int bands_ = 128;
  std::array<std::uint8_t, 3 * 128> table_{};
  int entries_ = 0;
};

class ToxBanner : public TPersistent {
  RP_DECLARE_CLASS(ToxBanner)
public:
  ToxBanner();
  ~ToxBanner() override;
  void Assign(TPersistent* source) override;
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value) { font_->Assign(value); }
  ToxmBackStyle Style() const { return style_; }
  void SetStyle(ToxmBackStyle value);
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  TColor Color() const { return color_; }
  void SetColor(TColor value);
  TColor Gradient() const { return gradient_->StartColor(); }
  void SetGradient(TColor value);
  T3DEffect Font3D() const { return font3D_; }
  void SetFont3D(T3DEffect value);
  int Width() const { return width_; }
  void SetWidth(int value);
  bool Vertical() const { return vertical_; }
  void SetVertical(bool value);
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool value) { autoSize_ = value; }
  TGradient* GradientObject() const { return gradient_.get(); }
  TNotifyEvent OnChange;

private:
  void Changed() { OnChange(this); }
  std::unique_ptr<TFont> font_;
  ToxmBackStyle style_ = oxmSolid;
  std::unique_ptr<TPicture> picture_;
  TColor color_ = static_cast<TColor>(0x808080);
  T3DEffect font3D_ = ox3Normal;
  int width_ = 17;
  bool vertical_ = false;
  AnsiString caption_;
  bool enabled_ = true;
  bool autoSize_ = true;
  std::unique_ptr<TGradient> gradient_;
};

class ToxMenuBack : public TPersistent {
  RP_DECLARE_CLASS(ToxMenuBack)
public:
  ToxMenuBack();
  ~ToxMenuBack() override;
  void Assign(TPersistent* source) override;
  ToxmBackStyle Style() const { return style_; }
  void SetStyle(ToxmBackStyle value);
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* value) { picture_->Assign(value); }
  TColor Gradient() const { return gradient_->StartColor(); }
  void SetGradient(TColor value);
  TGradient* GradientObject() const { return gradient_.get(); }
  TNotifyEvent OnChange;

private:
  ToxmBackStyle style_ = oxmSolid;
  std::unique_ptr<TPicture> picture_;
  std::unique_ptr<TGradient> gradient_;
};

// What an owner-drawn menu publishes; one per menu.
struct ToxMenuData {
  ToxMenuData();
  AnsiString Caption;
  T3DEffect Font3D = ox3Normal;
  std::unique_ptr<TFont> Font;
  ToxmStyle Style = oxmWin95;
  ToxmOptions Options{oxmMultiLine};
  TColor Color = clMenu;
  std::unique_ptr<ToxBanner> Banner;
  std::unique_ptr<ToxMenuBack> Background;
  ToxmSelectionStyle SelectionStyle = oxmNormSel;
  bool OwnerDraw = false;
  bool LookChanged = false;
  // Flags the look as changed: the shared paint caches start again.
  void SetLookChanged();
};

class ToxMenuItem;

class ToxPopupMenu : public TPopupMenu {
  RP_DECLARE_CLASS(ToxPopupMenu)
public:
  explicit ToxPopupMenu(TComponent* owner);
  ~ToxPopupMenu() override;

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void Popup(int x, int y) override;

  TCustomImageList* ImageList() const { return Images(); }
  void SetImageList(TCustomImageList* value) { SetImages(value); }
  TFont* Font() const { return data_.Font.get(); }
  void SetFont(TFont* value);
  ToxmStyle Style() const { return data_.Style; }
  void SetStyle(ToxmStyle value);
  ToxmOptions Options() const { return data_.Options; }
  void SetOptions(ToxmOptions value);
  TColor Color() const { return data_.Color; }
  void SetColor(TColor value);
  ToxBanner* Banner() const { return data_.Banner.get(); }
  void SetBanner(ToxBanner* value);
  const AnsiString& Caption() const { return data_.Caption; }
  void SetCaption(const AnsiString& value) { data_.Caption = value; }
  T3DEffect Font3D() const { return data_.Font3D; }
  void SetFont3D(T3DEffect value);
  ToxMenuBack* Background() const { return data_.Background.get(); }
  void SetBackground(ToxMenuBack* value);
  ToxmSelectionStyle SelectionStyle() const { return data_.SelectionStyle; }
  void SetSelectionStyle(ToxmSelectionStyle value) { data_.SelectionStyle = value; }
  bool MenuOwnerDraw() const { return data_.OwnerDraw; }
  void SetMenuOwnerDraw(bool value) { data_.OwnerDraw = value; }

  ToxMenuData& Data() { return data_; }
  // The first-letter captions of the menu as the last Popup made them (tags removed, empty for
  // disabled items).
  const std::vector<AnsiString>& CaptionList() const { return captionList_; }

  // Refreshes what the items inherit (kinds: 0 all, 1 fonts, 2 effects, 3 banners,
  // 4 backgrounds, 5 colours).
  void RefreshItems(int kind);

private:
  void LookPartChanged(int kind);
  ToxMenuData data_;
  std::vector<AnsiString> captionList_;
};

// A menu item that carries the look of its submenu and inherits what it does not set.
class ToxMenuItem : public TMenuItem {
  RP_DECLARE_CLASS(ToxMenuItem)
public:
  explicit ToxMenuItem(TComponent* owner);
  ~ToxMenuItem() override;

  TColor SubMenuColor() const { return subMenuColor_; }
  void SetSubMenuColor(TColor value);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* value);
  T3DEffect Font3D() const { return font3D_; }
  void SetFont3D(T3DEffect value);
  TFont* SubMenuFont() const { return subMenuFont_.get(); }
  void SetSubMenuFont(TFont* value);
  T3DEffect SubMenuFont3D() const { return subMenuFont3D_; }
  void SetSubMenuFont3D(T3DEffect value);
  ToxMenuBack* SubMenuBackground() const { return subMenuBackground_.get(); }
  void SetSubMenuBackground(ToxMenuBack* value);
  ToxBanner* SubMenuBanner() const { return subMenuBanner_.get(); }
  void SetSubMenuBanner(ToxBanner* value);
  bool ParentSubMenuColor() const { return parentSubMenuColor_; }
  void SetParentSubMenuColor(bool value);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool value);
  bool ParentFont3D() const { return parentFont3D_; }
  void SetParentFont3D(bool value);
  bool ParentSubMenuFont() const { return parentSubMenuFont_; }
  void SetParentSubMenuFont(bool value);
  bool ParentSubMenuFont3D() const { return parentSubMenuFont3D_; }
  void SetParentSubMenuFont3D(bool value);
  bool ParentSubMenuBackground() const { return parentSubMenuBackground_; }
  void SetParentSubMenuBackground(bool value);
  bool ParentSubMenuBanner() const { return parentSubMenuBanner_; }
  void SetParentSubMenuBanner(bool value);
  // The caption as lines joined by "||".
  TStrings* Lines();

  // Takes the inherited values of one kind (see ToxPopupMenu::RefreshItems), then the children.
  void Refresh(int kind);

private:
  void RefreshChildren(int kind);
  TColor subMenuColor_ = clMenu;
  std::unique_ptr<TFont> font_;
  T3DEffect font3D_ = ox3Normal;
  std::unique_ptr<TFont> subMenuFont_;
  T3DEffect subMenuFont3D_ = ox3Normal;
  std::unique_ptr<ToxMenuBack> subMenuBackground_;
  std::unique_ptr<ToxBanner> subMenuBanner_;
  bool parentSubMenuColor_ = true, parentFont_ = true, parentFont3D_ = true;
  bool parentSubMenuFont_ = true, parentSubMenuFont3D_ = true;
  bool parentSubMenuBackground_ = true, parentSubMenuBanner_ = true;
  std::unique_ptr<TStrings> lines_;
  bool refreshing_ = false;
};

// A string-list view of a caption whose lines are joined by "||": reading splits the caption (at
// most 255 characters) at every "||"; writing rejoins the lines, each line break becoming "||"
// except one at the very end. This class works on a control's text and tells the control its
// text changed; TMenuStrings works on a menu item's caption.
class TCaptionStrings : public TStrings {
public:
  explicit TCaptionStrings(TControl* control) : control_(control) {}
  AnsiString Get(int index) const override;
  int GetCount() const override;
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, const AnsiString& s) override;
  void Put(int index, const AnsiString& s) override;

protected:
  virtual AnsiString ReadCaption() const;
  virtual void StoreCaption(const AnsiString& caption);

private:
  std::vector<AnsiString> Split() const;
  void Join(const std::vector<AnsiString>& lines);
  TControl* control_;
};

class TMenuStrings : public TCaptionStrings {
public:
  explicit TMenuStrings(TMenuItem* item) : TCaptionStrings(nullptr), item_(item) {}

protected:
  AnsiString ReadCaption() const override { return item_->Caption(); }
  void StoreCaption(const AnsiString& caption) override { item_->SetCaption(caption); }

private:
  TMenuItem* item_;
};

// The caption with its tags and comments removed (first-letter selection); "&" stays.
AnsiString RemoveCaptionTags(const AnsiString& caption);
// The hidden window that owns the owner-drawn popup menus while they show (nullptr while no
// such menu exists).
HWND oxPopupListWindow();
