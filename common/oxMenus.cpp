/*
 * Owner-drawn popup menus and their look settings: gradients, banners and backgrounds that report
 * changes; menus whose font, style, colour and picture settings pass down through item trees; and
 * a caption-tag stripper. Every ToxPopupMenu registers in one shared list, and the first one
 * creates a hidden window that is passed to TrackPopupMenu as the menu's owner. Measure, draw,
 * command, popup, select and menu-char messages reach that window, which finds the owning menu and
 * item in the list and measures or paints with a look built from the item and its parents. Item
 * setters copy inherited values down the tree by change kind: 0 all, 1 font, 2 3-D effect, 3
 * banner, 4 background, 5 colour. Multi-line captions are stored as one string with "||" between
 * the lines.
 */
#include "common/oxMenus.h"

#include "common/oxMenuPaint.h"
#include "platform/ui/Forms.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Gradient, banner, background

void TGradient::SetStartColor(TColor value) {
  // Changing either colour sets entries_ to 0, so the next Band call rebuilds the whole table
  // before reading from it.
  if (startColor_ == value) return;
  startColor_ = value;
  entries_ = 0;
  OnChange(this);
}

void TGradient::SetEndColor(TColor value) {
  if (endColor_ == value) return;
  endColor_ = value;
  entries_ = 0;
  OnChange(this);
}

// Band i: start - trunc((start - end) * i / 128) per component, so the last band stops one step
// short of the end colour.
TColor TGradient::Band(int index) {
  // The table is built lazily on first use after a change. ColorToRGB turns system colours into
  // real RGB first. With bands_ = 4, a start of 200 and an end of 0 give 200, 150, 100, 50.
  if (entries_ == 0) {
    const TColor start = ColorToRGB(startColor_), end = ColorToRGB(endColor_);
    const int s[3] = {GetRValue(start), GetGValue(start), GetBValue(start)};
    const int e[3] = {GetRValue(end), GetGValue(end), GetBValue(end)};
    for (int i = 0; i < bands_; ++i)
      for (int c = 0; c < 3; ++c)
        table_[static_cast<std::size_t>(3 * i + c)] =
            static_cast<std::uint8_t>(s[c] - (s[c] - e[c]) * i / bands_);
    entries_ = bands_;
  }
  // Indices outside the table are clamped to the first or last band, so a caller may pass any int.
  const std::size_t i = static_cast<std::size_t>(std::clamp(index, 0, bands_ - 1));
  return RGB(table_[3 * i], table_[3 * i + 1], table_[3 * i + 2]);
}

// Lists each published property with its getter and setter. The last argument, where given, is a
// value-name table or a type name.
RP_IMPLEMENT_CLASS(ToxBanner, TPersistent) {
  using T = ToxBanner;
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("Style", &T::Style, &T::SetStyle, kOxmBackStyleNames);
  c.Property("Picture", &T::Picture, &T::SetPicture);
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("Gradient", &T::Gradient, &T::SetGradient, "TColor");
  c.Property("Font3D", &T::Font3D, &T::SetFont3D, k3DEffectNames);
  c.Property("Width", &T::Width, &T::SetWidth, "Word");
  c.Property("Vertical", &T::Vertical, &T::SetVertical);
  c.Property("Caption", &T::Caption, &T::SetCaption);
  c.Property("Enabled", &T::Enabled, &T::SetEnabled);
  c.Property("AutoSize", &T::AutoSize, &T::SetAutoSize);
}

ToxBanner::ToxBanner()
    : font_(std::make_unique<TFont>()), picture_(std::make_unique<TPicture>()),
      gradient_(std::make_unique<TGradient>()) {
  // Banner text defaults to white 8-point Arial. Changes to the font or the picture made through
  // their own objects are forwarded to Changed.
  font_->SetName("Arial");
  font_->SetSize(8);
  font_->SetColor(clWhite);
  font_->OnChange = TNotifyEvent(this, [this](TObject*) { Changed(); });
  picture_->OnChange = TNotifyEvent(this, [this](TObject*) { Changed(); });
}

ToxBanner::~ToxBanner() = default;

// A source that is not a ToxBanner goes to the base Assign. Otherwise every field is copied and
// Changed fires once at the end, not once per field.
void ToxBanner::Assign(TPersistent* source) {
  auto* other = dynamic_cast<ToxBanner*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  font_->Assign(other->font_.get());
  style_ = other->style_;
  picture_->Assign(other->picture_.get());
  color_ = other->color_;
  gradient_->SetStartColor(other->Gradient());
  font3D_ = other->font3D_;
  width_ = other->width_;
  vertical_ = other->vertical_;
  caption_ = other->caption_;
  enabled_ = other->enabled_;
  autoSize_ = other->autoSize_;
  Changed();
}

// Each generated setter does nothing when the value is equal, so Changed fires only on a real
// change.
#define OX_SETTER(Class, Name, Type, field)                                                        \
  void Class::Set##Name(Type value) {                                                              \
    if (field == value) return;                                                                    \
    field = value;                                                                                 \
    Changed();                                                                                     \
  }
OX_SETTER(ToxBanner, Style, ToxmBackStyle, style_)
OX_SETTER(ToxBanner, Color, TColor, color_)
OX_SETTER(ToxBanner, Font3D, T3DEffect, font3D_)
OX_SETTER(ToxBanner, Width, int, width_)
OX_SETTER(ToxBanner, Vertical, bool, vertical_)
OX_SETTER(ToxBanner, Caption, const AnsiString&, caption_)
OX_SETTER(ToxBanner, Enabled, bool, enabled_)
#undef OX_SETTER

void ToxBanner::SetGradient(TColor value) {
  // Only the gradient's start colour is stored and compared here.
  if (Gradient() == value) return;
  gradient_->SetStartColor(value);
  Changed();
}

RP_IMPLEMENT_CLASS(ToxMenuBack, TPersistent) {
  using T = ToxMenuBack;
  c.Property("Style", &T::Style, &T::SetStyle, kOxmBackStyleNames);
  c.Property("Picture", &T::Picture, &T::SetPicture);
  c.Property("Gradient", &T::Gradient, &T::SetGradient, "TColor");
}

ToxMenuBack::ToxMenuBack()
    : picture_(std::make_unique<TPicture>()), gradient_(std::make_unique<TGradient>()) {
  // Picture edits are reported through the same OnChange as style and gradient changes.
  picture_->OnChange = TNotifyEvent(this, [this](TObject*) { OnChange(this); });
}

ToxMenuBack::~ToxMenuBack() = default;

// Like ToxBanner::Assign: a foreign source goes to the base class, and one OnChange follows the
// copy.
void ToxMenuBack::Assign(TPersistent* source) {
  auto* other = dynamic_cast<ToxMenuBack*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  style_ = other->style_;
  picture_->Assign(other->picture_.get());
  gradient_->SetStartColor(other->Gradient());
  OnChange(this);
}

void ToxMenuBack::SetStyle(ToxmBackStyle value) {
  if (style_ == value) return;
  style_ = value;
  OnChange(this);
}

void ToxMenuBack::SetGradient(TColor value) {
  if (Gradient() == value) return;
  gradient_->SetStartColor(value);
  OnChange(this);
}

ToxMenuData::ToxMenuData()
    : Font(std::make_unique<TFont>()), Banner(std::make_unique<ToxBanner>()),
      Background(std::make_unique<ToxMenuBack>()) {}

// Besides marking the look as changed, this drops the shared background and banner pictures, so
// the next paint rebuilds them from the new settings.
void ToxMenuData::SetLookChanged() {
  LookChanged = true;
  ClearOxPaintCaches();
}

// ---------------------------------------------------------------------------------------------
// Caption tags

AnsiString RemoveCaptionTags(const AnsiString& caption) {
  // Copies text outside tags and drops "<...>" tags and "<!-- ... -->" comments. For example,
  // "<b>Open</b>" gives "Open".
  AnsiString result;
  std::size_t i = 0;
  const std::size_t n = caption.size();
  while (i < n) {
    if (caption[i] != '<') {
      result += caption[i++];
      continue;
    }
    // An unclosed comment drops the rest of the caption.
    if (caption.compare(i, 4, "<!--") == 0) {
      const std::size_t end = caption.find("-->", i + 4);
      i = end == AnsiString::npos ? n : end + 3;
      continue;
    }
    // Inside a tag, a '>' within single or double quotes does not end the tag, so <a t="x>y"> is
    // removed whole. An unclosed tag drops everything after its '<'.
    ++i;
    char quote = 0;
    while (i < n) {
      const char c = caption[i];
      if (quote != 0) {
        if (c == '\\') {
          i += 3; // the backslash makes the next two characters ordinary
          continue;
        }
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        ++i;
        break;
      }
      ++i;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// The popup list of the owner-drawn menus

namespace {

// The registry of live popup menus, filled by constructors and emptied by destructors. A
// function-local static is created on first use, whatever order statics start up in.
std::vector<ToxPopupMenu*>& OxMenus() {
  static std::vector<ToxPopupMenu*> menus;
  return menus;
}

// Returns the item's menu only if it is a registered ToxPopupMenu. Null items and items of other
// menus give null.
ToxPopupMenu* MenuOfItem(TMenuItem* item) {
  TMenu* menu = item != nullptr ? item->GetParentMenu() : nullptr;
  for (ToxPopupMenu* ox : OxMenus())
    if (ox == menu) return ox;
  return nullptr;
}

// Searches every registered menu by command id and returns the first match.
TMenuItem* FindOxItem(unsigned command) {
  for (ToxPopupMenu* menu : OxMenus())
    if (TMenuItem* item = menu->FindItem(command, fkCommand)) return item;
  return nullptr;
}

class ToxPopupListWindow : public TWinControl {
public:
  ToxPopupListWindow() : TWinControl(nullptr) { SetVisible(false); }
  // No exception leaves the window procedure: it goes to the application's handler and the message
  // answers 0.
  void Dispatch(TMessage& m) override {
    try {
      HandleMessage(m);
    } catch (...) {
      Application()->HandleException(this);
      m.Result = 0;
    }
  }

private:
  void HandleMessage(TMessage& m) {
    switch (m.Msg) {
    // Menu measure requests carry no DC, so a screen DC is borrowed for text metrics. It is
    // detached from the canvas before being released.
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
      TMenuItem* item = FindOxItem(measure->itemID);
      ToxPopupMenu* menu = MenuOfItem(item);
      if (menu == nullptr || measure->CtlType != ODT_MENU) return;
      HDC dc = GetDC(nullptr);
      TCanvas canvas;
      canvas.SetHandle(dc);
      int width = 0, height = 0;
      // The item's own OnMeasureItem is used only when the menu is owner-draw and a handler is
      // assigned. It starts from the system menu font.
      if (menu->MenuOwnerDraw() && item->OnMeasureItem.Assigned()) {
        AssignSystemMenuFont(canvas.Font());
        item->MeasureItem(&canvas, width, height);
      } else {
        MeasureOxMenuItem(LookOfItem(item, menu->Data(), menu->Images()), item, &canvas, width,
                          height);
      }
      // Negative sizes from a handler are clamped to 0 before going into the unsigned fields.
      measure->itemWidth = static_cast<unsigned>(std::max(0, width));
      measure->itemHeight = static_cast<unsigned>(std::max(0, height));
      canvas.SetHandle(nullptr);
      ReleaseDC(nullptr, dc);
      m.Result = 1;
      return;
    }
    case WM_DRAWITEM: {
      auto* draw = reinterpret_cast<TDrawItemStruct*>(m.LParam);
      TMenuItem* item = FindOxItem(draw->itemID);
      ToxPopupMenu* menu = MenuOfItem(item);
      if (menu == nullptr || draw->CtlType != ODT_MENU) return;
      const bool selected = (draw->itemState & ODS_SELECTED) != 0;
      // For a user draw handler, the rectangle is first filled with the highlight or menu colour
      // and the matching text colour is set, so the handler starts from the standard look.
      if (menu->MenuOwnerDraw() && item->OnDrawItem.Assigned()) {
        TCanvas canvas;
        canvas.SetHandle(draw->hDC);
        AssignSystemMenuFont(canvas.Font());
        canvas.Brush()->SetColor(selected ? clHighlight : clMenu);
        canvas.Font()->SetColor(selected ? clHighlightText : clMenuText);
        canvas.FillRect(draw->rcItem);
        item->DrawItem(&canvas, draw->rcItem, selected);
        canvas.SetHandle(nullptr);
      } else {
        DrawOxMenuItem(LookOfItem(item, menu->Data(), menu->Images()), item, draw->hDC,
                       draw->rcItem, draw->itemState);
      }
      m.Result = 1;
      return;
    }
    case WM_COMMAND:
      // Iterates over a copy, so a menu added or removed while a command is dispatched cannot
      // invalidate the loop. The first menu that handles the command stops it.
      for (ToxPopupMenu* menu : std::vector<ToxPopupMenu*>(OxMenus()))
        if (menu->DispatchCommand(m.WParamLo())) return;
      return;
    case WM_INITMENUPOPUP:
      for (ToxPopupMenu* menu : OxMenus())
        if (menu->DispatchPopup(reinterpret_cast<HMENU>(m.WParam))) return;
      return;
    case WM_MENUSELECT: {
      TMenuItem* item = nullptr;
      // For a submenu entry the low word is a position, read as an index into that submenu's
      // items. Otherwise it is a command id, and flags of 0xFFFF mean the menu closed, which
      // clears the hint.
      if (m.WParamHi() & MF_POPUP) {
        auto* submenu = reinterpret_cast<TMenuItem*>(m.LParam);
        if (MenuOfItem(submenu) != nullptr && m.WParamLo() < submenu->Count())
          item = submenu->Items(m.WParamLo());
      } else if (m.WParamHi() != 0xFFFF) {
        item = FindOxItem(m.WParamLo());
      }
      Application()->SetHint(item != nullptr ? item->Hint() : AnsiString());
      return;
    }
    case WM_MENUCHAR:
      m.Result = MenuChar(static_cast<char>(m.WParamLo()), reinterpret_cast<HMENU>(m.LParam));
      return;
    default:
      TWinControl::Dispatch(m);
      return;
    }
  }

  // First-letter selection over the captions of the menu that shows (a submenu uses its own
  // items, not the top level's), an accelerator marker before the first letter skipped.
  LRESULT MenuChar(char typed, HMENU menu) {
    // Matches the typed key against the first letter of each visible caption, with tags removed.
    // Disabled items get an empty caption so they never match. A leading '&' is skipped unless it
    // is doubled.
    if (menu == nullptr || MenuOfItem(menu) == nullptr) return 0;
    std::vector<AnsiString> captions;
    int highlighted = -1;
    for (int i = 0; i < menu->Count(); ++i) {
      TMenuItem* item = menu->Items(i);
      if (!item->Visible()) continue;
      if (GetMenuState(menu, static_cast<unsigned>(captions.size())) & MF_HILITE)
        highlighted = static_cast<int>(captions.size());
      captions.push_back(item->Enabled() ? RemoveCaptionTags(item->Caption()) : AnsiString());
    }
    std::vector<int> matches;
    for (std::size_t i = 0; i < captions.size(); ++i) {
      const AnsiString& caption = captions[i];
      std::size_t first = 0;
      if (caption.size() > 1 && caption[0] == '&' && caption[1] != '&') first = 1;
      if (first < caption.size() && AnsiUpperChar(caption[first]) == AnsiUpperChar(typed))
        matches.push_back(static_cast<int>(i));
    }
    if (matches.empty()) return 0;
    // One match is executed at once. With several, the next match after the highlighted one is
    // selected, wrapping to the first: matches {1, 4, 6} with 4 highlighted select 6, and with 6
    // highlighted select 1.
    if (matches.size() == 1) return (MNC_EXECUTE << 16) | static_cast<unsigned>(matches.front());
    auto next = std::upper_bound(matches.begin(), matches.end(), highlighted);
    const int chosen = next != matches.end() ? *next : matches.front();
    return (MNC_SELECT << 16) | static_cast<unsigned>(chosen);
  }
};

// The shared hidden window for all ox menus, created with the first menu and freed with the last.
ToxPopupListWindow* g_oxPopupList = nullptr;

} // namespace

// Null while no ToxPopupMenu exists.
HWND oxPopupListWindow() {
  return g_oxPopupList != nullptr ? g_oxPopupList->Handle() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The popup menu

RP_IMPLEMENT_CLASS(ToxPopupMenu, TPopupMenu) {
  using T = ToxPopupMenu;
  c.Property("ImageList", &T::ImageList, &T::SetImageList);
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("Style", &T::Style, &T::SetStyle, kOxmStyleNames);
  c.Property("Options", &T::Options, &T::SetOptions, kOxmOptionsNames);
  c.Property("Color", &T::Color, &T::SetColor, "TColor");
  c.Property("Banner", &T::Banner, &T::SetBanner);
  c.Property("Caption", &T::Caption, &T::SetCaption);
  c.Property("Font3D", &T::Font3D, &T::SetFont3D, k3DEffectNames);
  c.Property("Background", &T::Background, &T::SetBackground);
  c.Property("SelectionStyle", &T::SelectionStyle, &T::SetSelectionStyle, kOxmSelectionStyleNames);
  c.Property("OwnerDraw", &T::MenuOwnerDraw, &T::SetMenuOwnerDraw);
  c.Property("Images", &T::Images, &T::SetImages);
}

// Owner drawing is on from the start and the font begins as the system menu font. Banner,
// background and font changes are sent to the items with their change kinds 3, 4 and 1.
ToxPopupMenu::ToxPopupMenu(TComponent* owner) : TPopupMenu(owner) {
  SetOwnerDraw(true);
  AssignSystemMenuFont(data_.Font.get());
  data_.Banner->OnChange = TNotifyEvent(this, [this](TObject*) { LookPartChanged(3); });
  data_.Background->OnChange = TNotifyEvent(this, [this](TObject*) { LookPartChanged(4); });
  data_.Font->OnChange = TNotifyEvent(this, [this](TObject*) { LookPartChanged(1); });
  // The first menu creates the shared message window, and each menu registers itself so the
  // message handlers can find it.
  if (g_oxPopupList == nullptr) g_oxPopupList = new ToxPopupListWindow();
  OxMenus().push_back(this);
}

ToxPopupMenu::~ToxPopupMenu() {
  auto& menus = OxMenus();
  menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
  // When the last menu goes away, the shared window is freed and the pointer set to null, so a
  // later menu creates a new one.
  if (menus.empty()) FreeAndNil(g_oxPopupList);
}

void ToxPopupMenu::Loaded() {
  TPopupMenu::Loaded();
}

void ToxPopupMenu::Notification(TComponent* component, TOperation operation) {
  TPopupMenu::Notification(component, operation);
  // When the image list component is being removed, the menu drops its reference to it.
  if (operation == opRemove && component == Images()) SetImages(nullptr);
}

// Pushes the changed part down to the items first, then marks the look as changed and clears the
// paint caches.
void ToxPopupMenu::LookPartChanged(int kind) {
  RefreshItems(kind);
  data_.SetLookChanged();
}

void ToxPopupMenu::SetFont(TFont* value) {
  data_.Font->Assign(value);
  LookPartChanged(1);
}

void ToxPopupMenu::SetStyle(ToxmStyle value) {
  data_.Style = value;
  // Only the oxmNormal style turns owner drawing off.
  SetOwnerDraw(value != oxmNormal);
  data_.SetLookChanged();
}

void ToxPopupMenu::SetOptions(ToxmOptions value) {
  data_.Options = value;
  data_.SetLookChanged();
}

// Colour and 3-D effect changes only update the items. They do not set LookChanged or clear the
// caches.
void ToxPopupMenu::SetColor(TColor value) {
  data_.Color = value;
  RefreshItems(5);
}

void ToxPopupMenu::SetFont3D(T3DEffect value) {
  data_.Font3D = value;
  RefreshItems(2);
}

void ToxPopupMenu::SetBanner(ToxBanner* value) {
  data_.Banner->Assign(value);
  data_.SetLookChanged();
}

void ToxPopupMenu::SetBackground(ToxMenuBack* value) {
  data_.Background->Assign(value);
  data_.SetLookChanged();
}

void ToxPopupMenu::RefreshItems(int kind) {
  for (int i = 0; i < Items()->Count(); ++i)
    if (auto* item = dynamic_cast<ToxMenuItem*>(Items()->Items(i))) item->Refresh(kind);
}

// OnPopup runs before the captions are read, so a handler that edits captions is reflected in the
// list of tag-free captions, kept empty for disabled items.
void ToxPopupMenu::Popup(int x, int y) {
  DoPopup(this);
  captionList_.clear();
  for (int i = 0; i < Items()->Count(); ++i) {
    TMenuItem* item = Items()->Items(i);
    captionList_.push_back(item->Enabled() ? RemoveCaptionTags(item->Caption()) : AnsiString());
  }
  data_.LookChanged = false;
  // The shared window is the tracking owner, so the menu's measure, draw and command messages
  // reach its handler.
  TrackPopupMenu(Items(), TrackFlags(), x, y, oxPopupListWindow());
}

// ---------------------------------------------------------------------------------------------
// Items

RP_IMPLEMENT_CLASS(ToxMenuItem, TMenuItem) {
  using T = ToxMenuItem;
  c.Property("SubMenuColor", &T::SubMenuColor, &T::SetSubMenuColor, "TColor");
  c.Property("Font", &T::Font, &T::SetFont);
  c.Property("Font3D", &T::Font3D, &T::SetFont3D, k3DEffectNames);
  c.Property("SubMenuFont", &T::SubMenuFont, &T::SetSubMenuFont);
  c.Property("SubMenuFont3D", &T::SubMenuFont3D, &T::SetSubMenuFont3D, k3DEffectNames);
  c.Property("SubMenuBackground", &T::SubMenuBackground, &T::SetSubMenuBackground);
  c.Property("SubMenuBanner", &T::SubMenuBanner, &T::SetSubMenuBanner);
  c.Property("ParentSubMenuColor", &T::ParentSubMenuColor, &T::SetParentSubMenuColor);
  c.Property("ParentFont", &T::ParentFont, &T::SetParentFont);
  c.Property("ParentFont3D", &T::ParentFont3D, &T::SetParentFont3D);
  c.Property("ParentSubMenuFont", &T::ParentSubMenuFont, &T::SetParentSubMenuFont);
  c.Property("ParentSubMenuFont3D", &T::ParentSubMenuFont3D, &T::SetParentSubMenuFont3D);
  c.Property("ParentSubMenuBackground", &T::ParentSubMenuBackground,
             &T::SetParentSubMenuBackground);
  c.Property("ParentSubMenuBanner", &T::ParentSubMenuBanner, &T::SetParentSubMenuBanner);
}

ToxMenuItem::ToxMenuItem(TComponent* owner)
    : TMenuItem(owner), font_(std::make_unique<TFont>()), subMenuFont_(std::make_unique<TFont>()),
      subMenuBackground_(std::make_unique<ToxMenuBack>()),
      subMenuBanner_(std::make_unique<ToxBanner>()) {
  // Both fonts start as the system menu font until they are inherited or set.
  AssignSystemMenuFont(font_.get());
  AssignSystemMenuFont(subMenuFont_.get());
}

ToxMenuItem::~ToxMenuItem() = default;

namespace {
// What an item inherits: its parent item's submenu settings, else the menu's.
struct Inherited {
  TFont* Font = nullptr;
  T3DEffect Effect = ox3Normal;
  TColor Color = clMenu;
  ToxMenuBack* Background = nullptr;
  ToxBanner* Banner = nullptr;
};
// Inherits from the parent item's submenu settings when the parent is a ToxMenuItem, else from the
// ToxPopupMenu. Returns false when neither exists.
bool InheritedOf(ToxMenuItem* item, Inherited& out) {
  if (auto* parent = dynamic_cast<ToxMenuItem*>(item->Parent())) {
    out = {parent->SubMenuFont(), parent->SubMenuFont3D(), parent->SubMenuColor(),
           parent->SubMenuBackground(), parent->SubMenuBanner()};
    return true;
  }
  if (auto* menu = dynamic_cast<ToxPopupMenu*>(item->GetParentMenu())) {
    out = {menu->Font(), menu->Font3D(), menu->Color(), menu->Background(), menu->Banner()};
    return true;
  }
  return false;
}
} // namespace

// Copies only the part named by kind, and only into fields whose Parent flag is still set. An item
// with nothing to inherit from still passes the refresh on to its children.
void ToxMenuItem::Refresh(int kind) {
  Inherited from;
  if (InheritedOf(this, from)) {
    // refreshing_ is true while the inherited values are copied in, and MenuChanged follows once
    // all of them are in.
    refreshing_ = true;
    if ((kind == 0 || kind == 1) && from.Font != nullptr) {
      if (parentFont_) font_->Assign(from.Font);
      if (parentSubMenuFont_) subMenuFont_->Assign(from.Font);
    }
    if (kind == 0 || kind == 2) {
      if (parentFont3D_) font3D_ = from.Effect;
      if (parentSubMenuFont3D_) subMenuFont3D_ = from.Effect;
    }
    if ((kind == 0 || kind == 3) && parentSubMenuBanner_ && from.Banner != nullptr)
      subMenuBanner_->Assign(from.Banner);
    if ((kind == 0 || kind == 4) && parentSubMenuBackground_ && from.Background != nullptr)
      subMenuBackground_->Assign(from.Background);
    if ((kind == 0 || kind == 5) && parentSubMenuColor_) subMenuColor_ = from.Color;
    refreshing_ = false;
    MenuChanged(false);
  }
  RefreshChildren(kind);
}

void ToxMenuItem::RefreshChildren(int kind) {
  for (int i = 0; i < Count(); ++i)
    if (auto* child = dynamic_cast<ToxMenuItem*>(Items(i))) child->Refresh(kind);
}

// An explicit value clears the matching Parent flag, so later refreshes no longer overwrite it.
// Submenu settings are then pushed to the children.
void ToxMenuItem::SetSubMenuColor(TColor value) {
  subMenuColor_ = value;
  parentSubMenuColor_ = false;
  RefreshChildren(5);
}

// Own font and effect affect only this item, so no children are refreshed.
void ToxMenuItem::SetFont(TFont* value) {
  font_->Assign(value);
  parentFont_ = false;
}

void ToxMenuItem::SetFont3D(T3DEffect value) {
  font3D_ = value;
  parentFont3D_ = false;
}

void ToxMenuItem::SetSubMenuFont(TFont* value) {
  subMenuFont_->Assign(value);
  parentSubMenuFont_ = false;
  RefreshChildren(1);
}

void ToxMenuItem::SetSubMenuFont3D(T3DEffect value) {
  subMenuFont3D_ = value;
  parentSubMenuFont3D_ = false;
  RefreshChildren(2);
}

void ToxMenuItem::SetSubMenuBackground(ToxMenuBack* value) {
  subMenuBackground_->Assign(value);
  parentSubMenuBackground_ = false;
  RefreshChildren(4);
}

void ToxMenuItem::SetSubMenuBanner(ToxBanner* value) {
  subMenuBanner_->Assign(value);
  parentSubMenuBanner_ = false;
  RefreshChildren(3);
}

// Turning a Parent flag on pulls the inherited value at once. Turning it off keeps the current
// value as the item's own.
void ToxMenuItem::SetParentSubMenuColor(bool value) {
  parentSubMenuColor_ = value;
  if (value) Refresh(5);
}

void ToxMenuItem::SetParentFont(bool value) {
  parentFont_ = value;
  if (value) Refresh(1);
}

void ToxMenuItem::SetParentFont3D(bool value) {
  parentFont3D_ = value;
  if (value) Refresh(2);
}

void ToxMenuItem::SetParentSubMenuFont(bool value) {
  parentSubMenuFont_ = value;
  if (value) Refresh(1);
}

void ToxMenuItem::SetParentSubMenuFont3D(bool value) {
  parentSubMenuFont3D_ = value;
  if (value) Refresh(2);
}

void ToxMenuItem::SetParentSubMenuBackground(bool value) {
  parentSubMenuBackground_ = value;
  if (value) Refresh(4);
}

void ToxMenuItem::SetParentSubMenuBanner(bool value) {
  parentSubMenuBanner_ = value;
  if (value) Refresh(3);
}

// The line list is created on first request and kept for the item's lifetime.
TStrings* ToxMenuItem::Lines() {
  if (!lines_) lines_ = std::make_unique<TMenuStrings>(this);
  return lines_.get();
}

// ---------------------------------------------------------------------------------------------
// Caption lines

AnsiString TCaptionStrings::ReadCaption() const {
  return control_ != nullptr ? control_->Caption() : AnsiString();
}

void TCaptionStrings::StoreCaption(const AnsiString& caption) {
  // Writing the text tells the control (the text-changed notification) when it differs.
  if (control_ != nullptr) control_->SetText(caption);
}

// Reads at most the first 255 characters and splits at each "||". "Open||Save" gives two lines and
// "a||" gives "a" and an empty line. An empty caption has no lines.
std::vector<AnsiString> TCaptionStrings::Split() const {
  AnsiString caption = ReadCaption();
  if (caption.size() > 255) caption.resize(255);
  std::vector<AnsiString> lines;
  if (caption.empty()) return lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = caption.find("||", start);
    lines.push_back(
        caption.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
    if (bar == AnsiString::npos) break;
    start = bar + 2;
  }
  return lines;
}

// Lines are joined with CR LF, and each line break then becomes "||". A break at the very end is
// dropped, so ["a", ""] is stored as "a". A lone CR or LF inside a line also becomes "||".
void TCaptionStrings::Join(const std::vector<AnsiString>& lines) {
  AnsiString text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
  AnsiString caption;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      if (i + 2 < text.size()) caption += "||";
      ++i;
    } else if (text[i] == '\n' || text[i] == '\r') {
      if (i + 1 < text.size()) caption += "||";
    } else {
      caption += text[i];
    }
  }
  StoreCaption(caption);
}

// Each read re-splits the current caption, so it always reflects edits made directly to the
// caption. An index out of range gives an empty string.
AnsiString TCaptionStrings::Get(int index) const {
  const auto lines = Split();
  if (index < 0 || index >= static_cast<int>(lines.size())) return AnsiString();
  return lines[static_cast<std::size_t>(index)];
}

int TCaptionStrings::GetCount() const {
  return static_cast<int>(Split().size());
}

void TCaptionStrings::Clear() {
  StoreCaption("");
}

// Delete and Put ignore an index out of range, while Insert clamps it, so a large index appends.
void TCaptionStrings::Delete(int index) {
  auto lines = Split();
  if (index < 0 || index >= static_cast<int>(lines.size())) return;
  lines.erase(lines.begin() + index);
  Join(lines);
}

void TCaptionStrings::Insert(int index, const AnsiString& s) {
  auto lines = Split();
  index = std::clamp(index, 0, static_cast<int>(lines.size()));
  lines.insert(lines.begin() + index, s);
  Join(lines);
}

void TCaptionStrings::Put(int index, const AnsiString& s) {
  auto lines = Split();
  if (index < 0 || index >= static_cast<int>(lines.size())) return;
  lines[static_cast<std::size_t>(index)] = s;
  Join(lines);
}
