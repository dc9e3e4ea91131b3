// Menus: the item model, image lists, the menu windows and the menu loop.
#include "platform/ui/Menus.h"

#include "platform/ui/ActnList.h"

#include "platform/ui/Forms.h"
#include "platform/ui/Help.h"
#include "platform/rtl/CodePages.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <map>

namespace ui_hooks {
// Called after each window of the menu loop is shown, with the item whose children that window
// lists and the window itself; while it is left empty, nothing is called.
std::function<void(HMENU menu, TWinControl* window)> MenuOpened;
} // namespace ui_hooks

namespace {

// Source of every item's command id. It starts at 1 and only counts up, so a command of 0 can
// stand for "nothing chosen" in MenuLoop::Chosen and in TrackPopupMenu's result.
unsigned g_nextCommand = 1;

// Text metrics of the standard look.
constexpr int FrameWidth = 3;
// Height a separator asks for in MeasureStandard; DrawStandard draws its two lines around the
// middle of it.
constexpr int SeparatorHeight = 8;

// Only visible children count. An item whose children are all hidden therefore measures, draws and
// executes as a plain command, with no arrow and with its shortcut shown.
bool HasSubmenu(const TMenuItem* item) {
  for (int i = 0; i < item->Count(); ++i)
    if (item->Items(i)->Visible()) return true;
  return false;
}

// Width of the column left of the caption; MeasureStandard keeps the same room on the right. It is
// the check mark size plus 5, widened to the image width plus 6 when the item's menu has an image
// list. Example: a 13-pixel check and 16-pixel images give max(18, 22) = 22.
int CheckColumn(TMenuItem* item) {
  int column = GetSystemMetrics(SM_CXMENUCHECK) + 5;
  TMenu* menu = item->GetParentMenu();
  if (menu != nullptr && menu->Images() != nullptr)
    column = std::max(column, menu->Images()->Width() + 6);
  return column;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Marks, fonts, shortcuts

bool DrawFrameControl(HDC dc, const TRect& rect, unsigned kind, unsigned state) {
  // Only the menu kind is drawn. The glyph is black on a white square, which is what DrawMenuMark
  // relies on when it picks out the black pixels.
  if (kind != DFC_MENU) return false;
  FillRect(dc, rect, clWhite);
  const COLORREF black = 0;
  const int cx = rect.Left + rect.Width() / 2, cy = rect.Top + rect.Height() / 2;
  if (state & DFCS_MENUCHECK) {
    // The platform's tick: seven columns, three pixels thick, falling then rising.
    const int left = cx - 3, top = cy - 3;
    for (int i = 0; i < 7; ++i) {
      // Columns 0 to 2 start 2, 3 and 4 rows below top; columns 3 to 6 start 3, 2, 1 and 0 rows
      // below it. The tick reaches its lowest point at the third column and then climbs to the top
      // row.
      const int y = i < 3 ? top + 2 + i : top + 4 - (i - 2);
      for (int t = 0; t < 3; ++t)
        SetPixel(dc, left + i, y + t, black);
    }
    return true;
  }
  if (state & DFCS_MENUBULLET) {
    // A 6 by 6 block around the centre keeps the pixels whose doubled offsets (2x+1, 2y+1) fall
    // within a radius of sqrt 26. Example: at x = -3 only y = -1 and y = 0 pass (25 + 1 = 26), so
    // the edges are rounded and the corners (25 + 25) fall away.
    for (int y = -3; y <= 2; ++y)
      for (int x = -3; x <= 2; ++x)
        if ((2 * x + 1) * (2 * x + 1) + (2 * y + 1) * (2 * y + 1) <= 26)
          SetPixel(dc, cx + x, cy + y, black);
    return true;
  }
  // The submenu arrow: a triangle pointing right, four columns wide and seven rows high.
  for (int i = 0; i < 4; ++i)
    for (int y = -3 + i; y <= 3 - i; ++y)
      SetPixel(dc, cx - 2 + i, cy + y, black);
  return true;
}

// Renders the black-on-white glyph into an off-screen bitmap of the rectangle's size, then copies
// only its black pixels onto the target in the wanted colour. The background under the mark stays
// as it was, and one glyph serves every colour used: text, highlight text, grey and the embossed
// highlight.
void DrawMenuMark(HDC dc, const TRect& rect, unsigned mark, TColor colour) {
  TBitmap glyph;
  glyph.SetSize(rect.Width(), rect.Height());
  TRect local = Rect(0, 0, rect.Width(), rect.Height());
  DrawFrameControl(glyph.Canvas()->Handle(), local, DFC_MENU, mark);
  const COLORREF ink = ColorToRGB(colour);
  for (int y = 0; y < rect.Height(); ++y)
    for (int x = 0; x < rect.Width(); ++x)
      if (glyph.PixelRGB(x, y) == 0) SetPixel(dc, rect.Left + x, rect.Top + y, ink);
}

// A fixed font, not read from the system. The menu windows and the item drawing all measure and
// draw with it, so the widths Layout computes match what Paint draws.
TLogFont MenuFontMetric() {
  TLogFont font;
  font.Height = -11;
  font.Weight = 400;
  font.FaceName = "MS Sans Serif";
  return font;
}

// A weight of 700 or more maps to bold and anything lower to normal. Only the face name, height
// and styles carry over.
void AssignLogFont(TFont* font, const TLogFont& logFont) {
  font->SetName(logFont.FaceName);
  font->SetHeight(logFont.Height);
  TFontStyles style;
  if (logFont.Weight >= 700) style.Include(fsBold);
  if (logFont.Italic) style.Include(fsItalic);
  if (logFont.Underline) style.Include(fsUnderline);
  if (logFont.StrikeOut) style.Include(fsStrikeOut);
  font->SetStyle(style);
}

TShortCut ShortCut(std::uint16_t key, TShiftState shift) {
  // A key with any bit in the high byte cannot share the word with the modifier bits, so it yields
  // 0, the value that means no shortcut.
  if ((key & 0xFF00) != 0) return 0;
  // The key stays in the low byte and each held modifier ORs in its bit. Example: 'S' with Ctrl
  // gives 'S' | scCtrl.
  TShortCut result = key;
  if (shift.Contains(ssShift)) result |= scShift;
  if (shift.Contains(ssCtrl)) result |= scCtrl;
  if (shift.Contains(ssAlt)) result |= scAlt;
  return result;
}

AnsiString ShortCutToText(TShortCut shortCut) {
  // Names for the keys that are neither digits, letters nor F1 to F12. Any key outside these
  // groups gets no text at all.
  static const std::map<int, const char*> names = {
      {VK_BACK, "R\xFC"
                "ck"},
      {VK_TAB, "Tab"},
      {VK_ESCAPE, "Esc"},
      {VK_RETURN, "Eingabe"},
      {VK_SPACE, "Leer"},
      {VK_PRIOR, "Bild auf"},
      {VK_NEXT, "Bild ab"},
      {VK_END, "Ende"},
      {VK_HOME, "Pos1"},
      {VK_LEFT, "Links"},
      {VK_UP, "Auf"},
      {VK_RIGHT, "Rechts"},
      {VK_DOWN, "Ab"},
      {VK_INSERT, "Einfg"},
      {VK_DELETE, "Entf"},
  };
  // Only the low byte is the key; the modifier bits sit above it.
  const int key = shortCut & 0xFF;
  AnsiString name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
    name = AnsiString(1, static_cast<char>(key));
  else if (key >= VK_F1 && key <= VK_F12)
    name = "F" + std::to_string(key - VK_F1 + 1);
  else if (auto it = names.find(key); it != names.end())
    name = it->second;
  else
    return "";
  // Prefixes join in a fixed order, Shift then Ctrl then Alt, ahead of the key name. A key without
  // a name has already returned empty, so a shortcut never shows as a bare prefix.
  AnsiString prefix;
  if (shortCut & scShift) prefix += "Umsch+";
  if (shortCut & scCtrl) prefix += "Strg+";
  if (shortCut & scAlt) prefix += "Alt+";
  return prefix + name;
}

// Removes mnemonic markers: "&&" becomes one '&', "&x" becomes "x", and a lone '&' at the end is
// dropped. Example: "Save && &Quit" gives "Save & Quit".
AnsiString StripHotkey(const AnsiString& caption) {
  AnsiString result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') result += '&';
      if (i + 1 < caption.size())
        ++i;
      else
        break;
      if (caption[i] == '&') continue;
    }
    result += caption[i];
  }
  return result;
}

// Returns the character after the first single '&', stepping over "&&" pairs. It gives 0 when
// there is none or when the '&' is the last character. Example: "A&&B &Copy" gives 'C'.
char GetHotkey(const AnsiString& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Image lists

RP_IMPLEMENT_CLASS(TCustomImageList, TComponent) {}

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}
TCustomImageList::~TCustomImageList() = default;

// Runs the pending draw functions queued by AddDeferred, in the order they were added; with
// nothing pending it returns at once.
void TCustomImageList::Load() const {
  if (deferred_.empty()) return;
  // Taken out first: the drawing adds through Count.
  const auto deferred = std::move(deferred_);
  deferred_.clear();
  // The pending count drops to 0 before the draws run. Each draw adds real images, so an index
  // computed as images_.size() plus deferredCount_, as AddDeferred does, must not count them
  // twice.
  const_cast<TCustomImageList*>(this)->deferredCount_ = 0;
  for (const auto& draw : deferred)
    draw(const_cast<TCustomImageList&>(*this));
}

// Reserves count indices to be filled later and returns the first of them. Example: with 3 images
// stored and 2 pending, a call with count 4 returns 5 and leaves 6 pending.
int TCustomImageList::AddDeferred(int count, std::function<void(TCustomImageList&)> draw) {
  const int first = static_cast<int>(images_.size()) + deferredCount_;
  deferred_.push_back(std::move(draw));
  deferredCount_ += count;
  return first;
}

// Every stored strip has the old size, so a new width (and, below, a new height) clears the whole
// list, pending draws included.
void TCustomImageList::SetWidth(int value) {
  if (value == width_) return;
  width_ = value;
  Clear();
}

void TCustomImageList::SetHeight(int value) {
  if (value == height_) return;
  height_ = value;
  Clear();
}

// Cuts the image into strips of the list width, one entry per strip, and returns the index of the
// first. Example with width 16: a 48-wide image gives three entries, a 40-wide one gives two and
// drops its last 8 columns, and a 10-wide one gives a single entry.
int TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  // The index is taken before the empty check; an empty or null image returns -1 and adds nothing.
  const int first = Count();
  if (image == nullptr || image->Empty()) return -1;
  for (int left = 0; left + width_ <= std::max(image->Width(), width_); left += width_) {
    Entry entry;
    entry.Image = std::make_unique<TBitmap>();
    entry.Image->SetSize(width_, height_);
    entry.Image->Canvas()->CopyRect(Rect(0, 0, width_, height_), image->Canvas(),
                                    Bounds(left, 0, width_, height_));
    // Without a mask every pixel is opaque. With one, a pixel is opaque unless the mask is white
    // there, and pixels beyond the mask's size count as transparent.
    entry.Opaque.assign(static_cast<std::size_t>(width_ * height_), true);
    if (mask != nullptr && !mask->Empty())
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          entry.Opaque[static_cast<std::size_t>(y * width_ + x)] =
              x + left < mask->Width() && y < mask->Height() &&
              mask->PixelRGB(x + left, y) != 0xFFFFFFu;
    images_.push_back(std::move(entry));
    if (image->Width() < width_) break;
  }
  Changed();
  return first;
}

// Builds a mask that is white where a pixel equals the mask colour and black elsewhere, then hands
// it to Add. Pixels of exactly that colour become transparent.
int TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (image == nullptr || image->Empty()) return -1;
  TBitmap mask;
  mask.SetSize(image->Width(), image->Height());
  const TColor rgb = ColorToRGB(maskColor);
  // Packs the colour as 0xRRGGBB to match what PixelRGB returns, the same layout Draw unpacks with
  // its shifts.
  const std::uint32_t key = (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
  for (int y = 0; y < image->Height(); ++y)
    for (int x = 0; x < image->Width(); ++x)
      mask.Canvas()->SetPixel(x, y, image->PixelRGB(x, y) == key ? clWhite : clBlack);
  return Add(image, &mask);
}

void TCustomImageList::Clear() {
  deferred_.clear();
  deferredCount_ = 0;
  images_.clear();
  Changed();
}

// Copies pixel by pixel. Transparent pixels leave the target untouched, and an index out of range
// draws nothing.
void TCustomImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) {
  if (index < 0 || index >= Count()) return;
  const Entry& entry = images_[static_cast<std::size_t>(index)];
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  auto opaque = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < width_ && py < height_ &&
           entry.Opaque[static_cast<std::size_t>(py * width_ + px)];
  };
  if (enabled) {
    for (int py = 0; py < height_; ++py)
      for (int px = 0; px < width_; ++px)
        if (opaque(px, py)) {
          const std::uint32_t rgb = entry.Image->PixelRGB(px, py);
          SetPixel(dc, x + px, y + py, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    return;
  }
  // Disabled: the picture in greys by its brightness, lightened halfway toward the button face,
  // so its lines and fillings still show (an emboss of every opaque pixel makes a filled picture
  // a plain block).
  const COLORREF face = ColorToRGB(clBtnFace);
  // Brightness weighs red, green and blue at 30, 59 and 11 percent. Example: with a face of grey
  // 192, a black pixel becomes 96 and a white one (255 + 192) / 2 = 223.
  const int faceGrey = (GetRValue(face) * 30 + GetGValue(face) * 59 + GetBValue(face) * 11) / 100;
  for (int py = 0; py < height_; ++py)
    for (int px = 0; px < width_; ++px)
      if (opaque(px, py)) {
        const std::uint32_t rgb = entry.Image->PixelRGB(px, py);
        const int brightness =
            (int((rgb >> 16) & 0xFF) * 30 + int((rgb >> 8) & 0xFF) * 59 + int(rgb & 0xFF) * 11) /
            100;
        const auto grey = static_cast<std::uint8_t>((brightness + faceGrey) / 2);
        SetPixel(dc, x + px, y + py, RGB(grey, grey, grey));
      }
}

// Transparent parts of the image come out white, since the bitmap is filled white before the image
// is drawn over it.
void TCustomImageList::GetBitmap(int index, TBitmap* image) {
  image->SetSize(width_, height_);
  image->Canvas()->Brush()->SetColor(clWhite);
  image->Canvas()->FillRect(Rect(0, 0, width_, height_));
  Draw(image->Canvas(), 0, 0, index, true);
}

// Writes black for opaque and white for transparent, the convention Add reads masks in, so a
// GetBitmap and GetMask pair can be added back. With an index out of range the mask is sized but
// left unpainted.
void TCustomImageList::GetMask(int index, TBitmap* mask) {
  mask->SetSize(width_, height_);
  if (index < 0 || index >= Count()) return;
  const Entry& entry = images_[static_cast<std::size_t>(index)];
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      mask->Canvas()->SetPixel(
          x, y, entry.Opaque[static_cast<std::size_t>(y * width_ + x)] ? clBlack : clWhite);
}

// Width and Height are published through the setters, so setting them from stored properties
// clears the list like any other size change.
RP_IMPLEMENT_CLASS(TImageList, TCustomImageList) {
  c.Property("Width", &TImageList::Width, &TImageList::SetWidth);
  c.Property("Height", &TImageList::Height, &TImageList::SetHeight);
}

TImageList::TImageList(TComponent* owner) : TCustomImageList(owner) {}

// ---------------------------------------------------------------------------------------------
// Menu items

RP_IMPLEMENT_CLASS(TMenuItem, TComponent) {
  c.Property("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck);
  c.Property("Break", &TMenuItem::Break, &TMenuItem::SetBreak, kMenuBreakNames);
  c.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption, "TCaption");
  c.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked);
  c.Property("Default", &TMenuItem::Default, &TMenuItem::SetDefault);
  c.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled);
  c.Property("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex);
  c.Property("HelpContext", &TMenuItem::HelpContext, &TMenuItem::SetHelpContext);
  c.Property("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
  c.Property("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex, "TImageIndex");
  c.Property("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem);
  c.Property("ShortCut", &TMenuItem::ShortCut, &TMenuItem::SetShortCut, "TShortCut");
  c.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible);
  c.template Event<void(TObject*)>("OnClick", "TNotifyEvent", &TMenuItem::OnClick);
}

// Each item takes the next command id when it is created; ids are unique within the process and
// never handed out twice.
TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(g_nextCommand++) {}

// Detaches from the parent first. Children are deleted from the back, and each child's destructor
// removes it from items_; that removal is what shortens the vector and ends the loop.
TMenuItem::~TMenuItem() {
  if (parent_ != nullptr) parent_->Remove(this);
  while (!items_.empty())
    delete items_.back();
}

// Each setter returns early when nothing changes, so no change is reported. Caption, visibility,
// default, break, shortcut, image and the child list report with rebuild true; checked, enabled
// and radio changes report with false.
void TMenuItem::SetCaption(const AnsiString& value) {
  if (caption_ == value) return;
  caption_ = value;
  MenuChanged(true);
}

void TMenuItem::SetChecked(bool value) {
  if (checked_ == value) return;
  checked_ = value;
  // Checking a radio item unchecks the radio siblings with the same group index. The siblings are
  // changed directly, so only this item reports a change.
  if (value && radioItem_) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  MenuChanged(false);
}

void TMenuItem::SetVisible(bool value) {
  if (visible_ == value) return;
  visible_ = value;
  MenuChanged(true);
}

void TMenuItem::SetDefault(bool value) {
  if (default_ == value) return;
  // One default per submenu: all siblings, this item included, are cleared before the flag is set.
  if (value && parent_ != nullptr)
    for (TMenuItem* sibling : parent_->items_)
      sibling->default_ = false;
  default_ = value;
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool value) {
  if (radioItem_ == value) return;
  radioItem_ = value;
  // Turning a checked item into a radio item also unchecks the other radio items of its group.
  if (checked_ && radioItem_) TurnSiblingsOff();
  MenuChanged(false);
}

void TMenuItem::TurnSiblingsOff() {
  if (parent_ == nullptr) return;
  for (TMenuItem* sibling : parent_->items_)
    if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
      sibling->checked_ = false;
}

void TMenuItem::SetBreak(TMenuBreak value) {
  if (break_ == value) return;
  break_ = value;
  MenuChanged(true);
}

void TMenuItem::SetShortCut(TShortCut value) {
  if (shortCut_ == value) return;
  shortCut_ = value;
  MenuChanged(true);
}

void TMenuItem::SetImageIndex(int value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  MenuChanged(true);
}

TBitmap* TMenuItem::Bitmap() {
  // Created on first request and owned by the item.
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return bitmap_.get();
}

TMenuItem* TMenuItem::Items(int index) const {
  // An index out of range throws EListError rather than returning null.
  if (index < 0 || index >= Count())
    throw EListError(Utf8ToAnsi("Der Index der Liste überschreitet das Maximum (") +
                     std::to_string(index) + ")");
  return items_[static_cast<std::size_t>(index)];
}

// Position in the parent's full child list, hidden items counted; -1 for a root or a detached
// item.
int TMenuItem::MenuIndex() const {
  return parent_ != nullptr ? parent_->IndexOf(this) : -1;
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) {
  Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  if (item == nullptr) return;
  // An item has one parent, so inserting one that already has a parent throws; it must be removed
  // first. The index is clamped to 0..Count, so -5 inserts first and a value past the end appends.
  if (item->parent_ != nullptr) throw Exception(Utf8ToAnsi("Menüeintrag wurde zweimal eingefügt"));
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  MenuChanged(true);
}

// Detaches without deleting; an item that is not a child is ignored.
void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  MenuChanged(true);
}

// Deletes every child, relying on each child's destructor to remove itself from items_.
void TMenuItem::Clear() {
  while (!items_.empty())
    delete items_.back();
}

// Climbs to the root and answers with the root's menu. A tree not attached to a TMenu gets null,
// and its changes report nowhere.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* item = this;
  while (item->parent_ != nullptr)
    item = item->parent_;
  return item->menu_;
}

namespace {
// Forwards each property the linked action pushes to the item's own setter. An action change thus
// goes through the same change checks and reports as setting the item directly.
class TMenuActionLink : public TBasicActionLink {
public:
  explicit TMenuActionLink(TMenuItem* item) : TBasicActionLink(item), item_(item) {}
  void SetCaption(const AnsiString& value) override { item_->SetCaption(value); }
  void SetHint(const AnsiString& value) override { item_->SetHint(value); }
  void SetEnabled(bool value) override { item_->SetEnabled(value); }
  void SetChecked(bool value) override { item_->SetChecked(value); }
  void SetVisible(bool value) override { item_->SetVisible(value); }
  void SetImageIndex(int value) override { item_->SetImageIndex(value); }
  void SetShortCut(TShortCut value) override { item_->SetShortCut(value); }
  void SetHelpContext(int value) override { item_->SetHelpContext(value); }

private:
  TMenuItem* item_;
};
} // namespace

TBasicAction* TMenuItem::Action() const {
  return actionLink_ != nullptr ? actionLink_->Action() : nullptr;
}

// Null drops the link. Otherwise one link is created and reused for later actions.
void TMenuItem::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    return;
  }
  if (actionLink_ == nullptr) actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(value);
}

void TMenuItem::InitiateAction() {
  if (actionLink_ != nullptr) actionLink_->Update();
}

// Refreshes this item's action, then every descendant's, depth first. The menus call it before a
// menu shows, so the items reflect their actions' state.
void TMenuItem::InitiateActions() {
  InitiateAction();
  // An update may rebuild the tree below: walk by index.
  for (int i = 0; i < Count(); ++i)
    Items(i)->InitiateActions();
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // AutoCheck toggles the check, except that a checked radio item stays checked. Clicking the
  // current choice of a group thus never leaves the group empty.
  if (autoCheck_ && !(radioItem_ && checked_)) SetChecked(!checked_);
  // When ClickThroughAction reports the click as handled, OnClick is not called here.
  if (ClickThroughAction(actionLink_.get(), OnClick, this)) return;
  OnClick(this);
}

// Reports to the menu at the root; items outside any menu report nothing.
void TMenuItem::MenuChanged(bool rebuild) {
  if (TMenu* menu = GetParentMenu()) menu->MenuChanged(this, this, rebuild);
}

// An assigned OnMeasureItem replaces the standard measurement entirely. Width and height arrive
// holding the values of the measure request.
void TMenuItem::MeasureItem(TCanvas* canvas, int& width, int& height) {
  if (OnMeasureItem.Assigned())
    OnMeasureItem(this, canvas, width, height);
  else
    MeasureStandard(canvas, width, height);
}

void TMenuItem::DrawItem(TCanvas* canvas, TRect rect, bool selected) {
  if (OnDrawItem.Assigned())
    OnDrawItem(this, canvas, rect, selected);
  else
    DrawStandard(canvas, rect, selected);
}

// Width is both check columns, the caption and any shortcut. Example: column 22, caption 40 and
// shortcut text 30 give 44 + 40 + 45 = 129. A separator is 0 wide, so it never widens its column.
void TMenuItem::MeasureStandard(TCanvas* canvas, int& width, int& height) {
  if (IsLine()) {
    width = 0;
    height = SeparatorHeight;
    return;
  }
  AssignLogFont(canvas->Font(), MenuFontMetric());
  // Default items are measured bold, as DrawStandard draws them, so the bold caption fits.
  if (default_) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  canvas->RequiredState({csHandleValid, csFontValid});
  TRect text = Rect(0, 0, 0, 0);
  const AnsiString caption = caption_;
  DrawText(canvas->Handle(), caption, text, DT_CALCRECT | DT_SINGLELINE);
  int shortcutWidth = 0;
  // An item with a visible submenu shows an arrow instead of a shortcut, so no shortcut room is
  // reserved. The 15 is the gap between caption and shortcut.
  if (shortCut_ != 0 && !HasSubmenu(this))
    shortcutWidth = canvas->TextWidth(ShortCutToText(shortCut_)) + 15;
  const int column = CheckColumn(this);
  width = column * 2 + text.Width() + shortcutWidth;
  // At least 18 pixels, or the text height plus 6, and raised to the image height plus 4 when the
  // menu has an image list.
  height = std::max(text.Height() + 6, 18);
  TMenu* menu = GetParentMenu();
  if (menu != nullptr && menu->Images() != nullptr)
    height = std::max(height, menu->Images()->Height() + 4);
}

void TMenuItem::DrawStandard(TCanvas* canvas, TRect rect, bool selected) {
  canvas->RequiredState({csHandleValid});
  HDC dc = canvas->Handle();
  if (IsLine()) {
    // A shadow line over a highlight line, inset one pixel and centred, makes an etched groove.
    FillRect(dc, rect, clMenu);
    const int y = rect.Top + rect.Height() / 2 - 1;
    FillRect(dc, Rect(rect.Left + 1, y, rect.Right - 1, y + 1), clBtnShadow);
    FillRect(dc, Rect(rect.Left + 1, y + 1, rect.Right - 1, y + 2), clBtnHighlight);
    return;
  }
  FillRect(dc, rect, selected ? clHighlight : clMenu);
  const TColor textColour = selected ? clHighlightText : clMenuText;
  const int column = CheckColumn(this);
  TMenu* menu = GetParentMenu();
  // An image is drawn only for a valid index. Otherwise the check mark path is used, so an item
  // with an out-of-range ImageIndex still shows its check state.
  const bool image = menu != nullptr && menu->Images() != nullptr && imageIndex_ >= 0 &&
                     imageIndex_ < menu->Images()->Count();
  if (image) {
    TCustomImageList* images = menu->Images();
    images->Draw(canvas, rect.Left + (column - images->Width()) / 2,
                 rect.Top + (rect.Height() - images->Height()) / 2, imageIndex_, enabled_);
    // A checked item with an image shows its check as a sunken frame one pixel around the image
    // instead of a mark.
    if (checked_) {
      TRect box = Bounds(rect.Left + (column - images->Width()) / 2 - 1,
                         rect.Top + (rect.Height() - images->Height()) / 2 - 1, images->Width() + 2,
                         images->Height() + 2);
      DrawEdge(dc, box, BDR_SUNKENOUTER, BF_RECT);
    }
  } else if (checked_) {
    const int size = GetSystemMetrics(SM_CXMENUCHECK);
    const TRect mark =
        Bounds(rect.Left + (column - size) / 2, rect.Top + (rect.Height() - size) / 2, size, size);
    const unsigned kind = radioItem_ ? DFCS_MENUBULLET : DFCS_MENUCHECK;
    // Disabled and not highlighted: a highlight copy one pixel down and right, under a shadow
    // copy, gives the embossed look. On the highlight bar only the shadow copy is drawn.
    if (!enabled_ && !selected) {
      TRect shifted = mark;
      OffsetRect(shifted, 1, 1);
      DrawMenuMark(dc, shifted, kind, clBtnHighlight);
    }
    DrawMenuMark(dc, mark, kind, enabled_ ? textColour : clBtnShadow);
  }
  AssignLogFont(canvas->Font(), MenuFontMetric());
  if (default_) canvas->Font()->SetStyle(canvas->Font()->Style() + TFontStyles{fsBold});
  canvas->Brush()->SetStyle(bsClear);
  // The text runs between the two check columns. The caption is left-aligned and the shortcut
  // right-aligned in the same rectangle, so the shortcut ends one column from the right edge.
  TRect text = Rect(rect.Left + column, rect.Top, rect.Right - column, rect.Bottom);
  const AnsiString shortcut =
      shortCut_ != 0 && !HasSubmenu(this) ? ShortCutToText(shortCut_) : AnsiString();
  auto drawTexts = [&](TColor colour, int offset) {
    canvas->Font()->SetColor(colour);
    canvas->RequiredState({csHandleValid, csFontValid, csBrushValid});
    TRect r = text;
    OffsetRect(r, offset, offset);
    DrawText(dc, caption_, r, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    if (!shortcut.empty()) {
      r = text;
      OffsetRect(r, offset, offset);
      DrawText(dc, shortcut, r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
  };
  if (!enabled_) {
    if (!selected) drawTexts(clBtnHighlight, 1);
    drawTexts(clBtnShadow, 0);
  } else {
    drawTexts(textColour, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// Menus

RP_IMPLEMENT_CLASS(TMenu, TComponent) {}

// The root item has no component owner and is owned by the menu through the unique_ptr. SetMenu
// ties the tree to this menu, so GetParentMenu and change reports reach it.
TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(std::make_unique<TMenuItem>(nullptr)) {
  items_->SetMenu(this);
}

// Reset in the body: deleting the items makes each removal report through MenuChanged to OnChange,
// and this way that happens before any member of the menu is destroyed.
TMenu::~TMenu() {
  items_.reset();
}

// Free notification lets Notification clear the pointer when the list is destroyed. Any
// assignment, even of the same list, reports a rebuild.
void TMenu::SetImages(TCustomImageList* value) {
  if (images_ != nullptr) images_->RemoveFreeNotification(this);
  images_ = value;
  if (images_ != nullptr) images_->FreeNotification(this);
  MenuChanged(this, nullptr, true);
}

void TMenu::SetOwnerDraw(bool value) {
  if (ownerDraw_ == value) return;
  ownerDraw_ = value;
  MenuChanged(this, nullptr, true);
}

void TMenu::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == images_) images_ = nullptr;
}

// The changed item and the rebuild flag are ignored here; every change fires OnChange.
void TMenu::MenuChanged(TObject*, TMenuItem*, bool) {
  OnChange(this);
}

namespace {
// Searches depth first, checking each child before its own children; the first match wins. For
// fkHandle the handle is the item pointer itself, and only an item with children matches, since a
// childless item opens no menu. fkShortCut never matches 0, so items without a shortcut are not
// found by a zero key.
TMenuItem* FindIn(TMenuItem* item, std::uintptr_t value, TFindItemKind kind) {
  for (int i = 0; i < item->Count(); ++i) {
    TMenuItem* child = item->Items(i);
    switch (kind) {
    case fkCommand:
      if (child->Command() == value) return child;
      break;
    case fkHandle:
      if (reinterpret_cast<std::uintptr_t>(child) == value && child->Count() > 0) return child;
      break;
    case fkShortCut:
      if (child->ShortCut() == value && child->ShortCut() != 0) return child;
      break;
    }
    if (TMenuItem* found = FindIn(child, value, kind)) return found;
  }
  return nullptr;
}
} // namespace

TMenuItem* TMenu::FindItem(std::uintptr_t value, TFindItemKind kind) const {
  // The root is the handle of a popup menu's top level (Popup passes Items()), so it is matched
  // here; FindIn looks only at children.
  if (kind == fkHandle && reinterpret_cast<std::uintptr_t>(items_.get()) == value)
    return items_.get();
  return FindIn(items_.get(), value, kind);
}

bool TMenu::DispatchCommand(unsigned command) {
  TMenuItem* item = FindItem(command, fkCommand);
  if (item == nullptr) return false;
  item->Click();
  return true;
}

// A submenu about to open clicks its item, so a submenu item's OnClick runs each time its submenu
// opens; the root is never clicked. The result says whether the handle belongs to this menu.
bool TMenu::DispatchPopup(HMENU submenu) {
  TMenuItem* item = FindItem(reinterpret_cast<std::uintptr_t>(submenu), fkHandle);
  if (item == nullptr) return false;
  if (item != items_.get()) item->Click();
  return true;
}

bool TMenu::IsShortCut(std::uint16_t key, TShiftState shift) {
  TMenuItem* item = FindItem(::ShortCut(key, shift), fkShortCut);
  // A disabled item's shortcut is not claimed, so the key goes on to other handling.
  if (item == nullptr || !item->Enabled()) return false;
  item->Click();
  return true;
}

RP_IMPLEMENT_CLASS(TMainMenu, TMenu) {}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

// ---------------------------------------------------------------------------------------------
// The popup list: one hidden window that owns the popup menus while they show.

namespace {

// Every live popup menu in creation order; constructors add to it and destructors remove from it.
std::vector<TPopupMenu*>& PopupMenus() {
  static std::vector<TPopupMenu*> menus;
  return menus;
}

// A hidden window given to the loop as owner for popup menus. It passes each notification to the
// first registered menu that owns the command or handle.
class TPopupListWindow : public TWinControl {
public:
  TPopupListWindow() : TWinControl(nullptr) { SetVisible(false); }
  bool HiddenOwner() const override { return true; }
  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
    case WM_COMMAND:
      // Iterates over a copy, because a click handler may create or destroy popup menus and so
      // change the registry.
      for (TPopupMenu* menu : std::vector<TPopupMenu*>(PopupMenus()))
        if (menu->DispatchCommand(static_cast<unsigned>(m.WParamLo()))) return;
      return;
    case WM_INITMENUPOPUP:
      for (TPopupMenu* menu : PopupMenus())
        if (menu->DispatchPopup(reinterpret_cast<HMENU>(m.WParam))) return;
      return;
    case WM_MENUSELECT: {
      TMenuItem* item = nullptr;
      for (TPopupMenu* menu : PopupMenus()) {
        // For a submenu item, lParam is the handle of the menu that holds it and the low word its
        // position; the child at that position is taken. Plain items are found by command id.
        const bool popup = (m.WParamHi() & MF_POPUP) != 0;
        item = popup ? menu->FindItem(static_cast<std::uintptr_t>(m.LParam), fkHandle)
                     : menu->FindItem(m.WParamLo(), fkCommand);
        if (popup && item != nullptr && m.WParamLo() < item->Count())
          item = item->Items(m.WParamLo());
        if (item != nullptr) break;
      }
      // With no item found, the hint is cleared. This includes the closing WM_MENUSELECT that
      // TrackPopupMenu sends with handle 0.
      Application()->SetHint(item != nullptr ? item->Hint() : AnsiString());
      return;
    }
    case WM_HELP:
      m.Result = ShowMenuItemHelp(*reinterpret_cast<const THelpInfo*>(m.LParam)) ? 1 : 0;
      return;
    case WM_MEASUREITEM:
    case WM_DRAWITEM: {
      // Owner-drawn items are identified by command id. The first popup menu that owns the id
      // measures or draws the item, and a result of 1 tells the loop it was answered.
      const unsigned command = OwnerDrawnMenuCommand(m);
      for (TPopupMenu* menu : PopupMenus()) {
        TMenuItem* item = menu->FindItem(command, fkCommand);
        if (item == nullptr) continue;
        AnswerOwnerDrawnMenuItem(item, m);
        m.Result = 1;
        return;
      }
      return;
    }
    default:
      TWinControl::Dispatch(m);
      return;
    }
  }
};

TPopupListWindow* g_popupList = nullptr;

} // namespace

bool ShowMenuItemHelp(const THelpInfo& info) {
  // Only help for menu items is handled. The command id is tried first and the submenu handle
  // second, across every registered popup menu.
  if (info.iContextType != HELPINFO_MENUITEM) return false;
  TMenuItem* item = nullptr;
  for (TPopupMenu* menu : PopupMenus()) {
    if (info.iCtrlId != 0) item = menu->FindItem(info.iCtrlId, fkCommand);
    if (item == nullptr && info.hItemHandle != nullptr)
      item = menu->FindItem(reinterpret_cast<std::uintptr_t>(info.hItemHandle), fkHandle);
    if (item != nullptr) break;
  }
  if (item == nullptr) return false;
  // A form with the help button in its title asks for the short popup kind of help.
  const TCustomForm* form = Screen()->ActiveForm();
  if (form != nullptr && form->BorderIcons().Contains(biHelp))
    return ApplicationHelpCommand(HELP_CONTEXTPOPUP, item->HelpContext());
  return ApplicationHelpContext(item->HelpContext());
}

namespace {} // namespace

HWND PopupListWindow() {
  // Created on first use and reused for every later popup.
  if (g_popupList == nullptr) g_popupList = new TPopupListWindow();
  return g_popupList->Handle();
}

RP_IMPLEMENT_CLASS(TPopupMenu, TMenu) {
  c.Property("Images", &TPopupMenu::Images, &TPopupMenu::SetImages);
  c.Property("OwnerDraw", &TPopupMenu::OwnerDraw, &TPopupMenu::SetOwnerDraw);
  c.Property("Alignment", &TPopupMenu::Alignment, &TPopupMenu::SetAlignment, kPopupAlignmentNames);
  c.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup);
  c.Property("TrackButton", &TPopupMenu::TrackButton, &TPopupMenu::SetTrackButton,
             kTrackButtonNames);
  c.template Event<void(TObject*)>("OnPopup", "TNotifyEvent", &TPopupMenu::OnPopup);
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {
  PopupMenus().push_back(this);
}

TPopupMenu::~TPopupMenu() {
  auto& menus = PopupMenus();
  menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
}

// Maps the Alignment and TrackButton properties to the TPM flags passed to TrackPopupMenu.
unsigned TPopupMenu::TrackFlags() const {
  static const unsigned alignments[] = {TPM_LEFTALIGN, TPM_RIGHTALIGN, TPM_CENTERALIGN};
  static const unsigned buttons[] = {TPM_RIGHTBUTTON, TPM_LEFTBUTTON};
  return alignments[alignment_] | buttons[trackButton_];
}

// DoPopup runs before the action refresh, so both the handler's changes and the actions' state
// show. The loop then runs here until the menu closes; the chosen command arrives afterwards as
// WM_COMMAND posted to the popup list window.
void TPopupMenu::Popup(int x, int y) {
  DoPopup(this);
  Items()->InitiateActions();
  popupPoint_ = Point(x, y);
  TrackPopupMenu(Items(), TrackFlags(), x, y, PopupListWindow());
}

void TPopupMenu::PopupFor(TControl* control, TPoint screenPoint) {
  // The component is recorded before the menu opens, so handlers run during the loop can read it.
  SetPopupComponent(control);
  Popup(screenPoint.X, screenPoint.Y);
}

// ---------------------------------------------------------------------------------------------
// Menu windows and the menu loop

namespace {

class TMenuWindow;

// State of one running menu. Owner receives the notifications, and Flags are those passed to
// TrackPopupMenu. Windows is a stack with one window per open level: 0 is the top menu and each
// later window a submenu of the one before. Done ends the wait, and Chosen holds the picked
// command (0 for none).
struct MenuLoop {
  HWND Owner = nullptr;
  unsigned Flags = 0;
  bool Done = false;
  unsigned Chosen = 0;
  std::vector<std::unique_ptr<TMenuWindow>> Windows;

  void Open(HMENU menu, int x, int y, unsigned align, int parentLeft);
  void CloseFrom(std::size_t level);
  std::size_t LevelAt(TPoint screen) const;
  void Mouse(TMenuWindow* window, const TMessage& m);
  void Select(std::size_t level, int index, bool byMouse);
  void Execute(std::size_t level, int index);
  void Key(int virtualKey);
  void Char(char c);
  void Help(TMenuItem* item);
  void Filter(TMsg& msg);
};

// Set only while TrackPopupMenu runs. Nested calls refuse while it is set, and EndMenu and the
// lookup functions reach the running loop through it.
MenuLoop* g_loop = nullptr;

// The window of one open menu. It lays out its item's visible children, paints them and passes
// mouse input to the loop. Entry positions count visible items only, so they differ from child
// indexes when some items are hidden.
class TMenuWindow : public TCustomControl {
public:
  struct Entry {
    TMenuItem* Item;
    TRect Rect;
  };
  TMenuWindow(MenuLoop* loop, HMENU menu) : TCustomControl(nullptr), loop_(loop), menu_(menu) {
    SetVisible(false);
    SetColor(clMenu);
    TMenu* owner = menu->GetParentMenu();
    // Menus with images are owner-drawn too, so images reach the screen through the owner's
    // answers to WM_MEASUREITEM and WM_DRAWITEM.
    ownerDraw_ = owner != nullptr && (owner->OwnerDraw() || owner->Images() != nullptr);
  }
  HMENU Menu() const { return menu_; }
  const std::vector<Entry>& Entries() const { return entries_; }
  int Selected() const { return selected_; }
  void SetSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    Invalidate();
  }
  bool OwnerDrawn() const { return ownerDraw_; }

  // Measures the items (through the owner for owner-drawn ones) and places them in columns.
  TSize Layout() {
    // Example: two items 20 high, 80 and 100 wide, with no break, sit at y = 3 and 23. Their
    // column is 100 wide and x ends at 103, so the window is 106 by 46; an empty menu gives 6 by
    // 6.
    entries_.clear();
    HDC dc = GetDC(nullptr);
    TCanvas canvas;
    canvas.SetHandle(dc);
    int x = FrameWidth, y = FrameWidth, columnWidth = 0, height = 0;
    std::size_t columnStart = 0;
    auto closeColumn = [&] {
      for (std::size_t i = columnStart; i < entries_.size(); ++i)
        entries_[i].Rect.Right = entries_[i].Rect.Left + columnWidth;
      x += columnWidth;
      columnWidth = 0;
      columnStart = entries_.size();
    };
    for (int i = 0; i < menu_->Count(); ++i) {
      TMenuItem* item = menu_->Items(i);
      if (!item->Visible()) continue;
      int w = 0, h = 0;
      if (ownerDraw_) {
        TMeasureItemStruct measure;
        measure.CtlType = ODT_MENU;
        measure.itemID = item->Command();
        measure.itemData = reinterpret_cast<std::uintptr_t>(item);
        SendMessage(loop_->Owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
        // The system adds room for its check mark to what the owner asked for.
        w = static_cast<int>(measure.itemWidth) + GetSystemMetrics(SM_CXMENUCHECK);
        h = static_cast<int>(measure.itemHeight);
      } else {
        item->MeasureStandard(&canvas, w, h);
      }
      // A break starts a new column back at the top, except before the first shown entry; a bar
      // break leaves 2 more pixels between columns.
      if (item->Break() != mbNone && !entries_.empty()) {
        closeColumn();
        if (item->Break() == mbBarBreak) x += 2;
        y = FrameWidth;
      }
      entries_.push_back({item, Bounds(x, y, 0, h)});
      columnWidth = std::max(columnWidth, w);
      y += h;
      height = std::max(height, y);
    }
    closeColumn();
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    return TSize{x + FrameWidth, std::max(height, FrameWidth) + FrameWidth};
  }

  int ItemAt(TPoint p) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (PtInRect(entries_[i].Rect, p)) return static_cast<int>(i);
    return -1;
  }

  void Dispatch(TMessage& m) override {
    switch (m.Msg) {
    // Paint fills the whole client area itself, so the background erase is skipped.
    case WM_ERASEBKGND:
      m.Result = 1;
      return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      loop_->Mouse(this, m);
      return;
    // Presses do nothing here. Filter sees them first and ends the loop for one outside the menus;
    // selection and execution happen on release, through Mouse.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      return;
    default:
      TCustomControl::Dispatch(m);
      return;
    }
  }

protected:
  bool DesktopWindow() const override { return true; }

  void Paint() override {
    TCanvas* canvas = Canvas();
    canvas->RequiredState({csHandleValid});
    HDC dc = canvas->Handle();
    TRect frame = ClientRect();
    FillRect(dc, frame, clMenu);
    DrawEdge(dc, frame, EDGE_RAISED, BF_RECT);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& entry = entries_[i];
      TMenuItem* item = entry.Item;
      const bool selected = static_cast<int>(i) == selected_;
      // Each item is drawn between SaveDC and RestoreDC, so a font, colour or clip set while
      // drawing one item does not carry into the next item or the arrow.
      const int saved = SaveDC(dc);
      if (ownerDraw_) {
        TDrawItemStruct draw;
        draw.CtlType = ODT_MENU;
        draw.itemID = item->Command();
        draw.itemAction = ODA_DRAWENTIRE;
        draw.itemState =
            (selected ? ODS_SELECTED : 0u) | (item->Enabled() ? 0u : ODS_GRAYED | ODS_DISABLED) |
            (item->Checked() ? ODS_CHECKED : 0u) | (item->Default() ? ODS_DEFAULT : 0u);
        draw.hwndMenu = menu_;
        draw.hDC = dc;
        draw.rcItem = entry.Rect;
        draw.itemData = reinterpret_cast<std::uintptr_t>(item);
        SendMessage(loop_->Owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
      } else {
        TCanvas itemCanvas;
        itemCanvas.SetHandle(dc);
        item->DrawStandard(&itemCanvas, entry.Rect, selected);
        itemCanvas.SetHandle(nullptr);
      }
      RestoreDC(dc, saved);
      // The window draws the arrow after the item itself, so owner-drawn items with a submenu get
      // one too.
      if (HasSubmenu(item)) {
        const int size = GetSystemMetrics(SM_CXMENUCHECK);
        const TRect arrow = Bounds(entry.Rect.Right - size - 2,
                                   entry.Rect.Top + (entry.Rect.Height() - size) / 2, size, size);
        DrawMenuMark(dc, arrow, DFCS_MENUARROW,
                     !item->Enabled() ? clGrayText
                     : selected       ? clHighlightText
                                      : clMenuText);
      }
    }
  }

private:
  MenuLoop* loop_;
  HMENU menu_;
  bool ownerDraw_ = false;
  std::vector<Entry> entries_;
  int selected_ = -1;
};

// Only separators are skipped. Disabled items can still be highlighted by the keys, though Execute
// refuses them.
bool Selectable(const TMenuItem* item) {
  return !item->IsLine();
}

// Qt gives no mouse input to a window outside the family of a modal window, so a menu window
// stands with the form it is shown for (its owner's, else the modal or active one) rather than
// with the hidden popup list that owns it for the messages.
void KeepWithForm(QWidget* menuWidget, HWND owner) {
  if (menuWidget == nullptr) return;
  QWidget* form = nullptr;
  if (TCustomForm* ownerForm = GetParentForm(FindControl(owner)); ownerForm != nullptr)
    form = ownerForm->Widget();
  if (form == nullptr) form = QApplication::activeModalWidget();
  if (form == nullptr && Screen()->ActiveForm() != nullptr) form = Screen()->ActiveForm()->Widget();
  if (form == nullptr || menuWidget->parentWidget() == form) return;
  // The current window flags are passed along, so the widget keeps its kind of window instead of
  // becoming a plain child of the form.
  menuWidget->setParent(form, menuWidget->windowFlags());
}

void MenuLoop::Open(HMENU menu, int x, int y, unsigned align, int parentLeft) {
  // The menu's position in its parent goes with WM_INITMENUPOPUP; the top menu reports 0.
  const int index = menu->Parent() != nullptr ? menu->MenuIndex() : 0;
  if (!(Flags & TPM_NONOTIFY))
    SendMessage(Owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MakeLParam(index, 0));
  // The owner's handler for the notification may end the loop, for example through EndMenu; then
  // no window is shown.
  if (Done) return;
  auto window = std::make_unique<TMenuWindow>(this, menu);
  window->SetParent(FindControl(PopupListWindow()));
  const TSize size = window->Layout();
  // Alignment moves the anchor point. Example: TPM_RIGHTALIGN at x = 500 with a width of 120 puts
  // the left edge at 380.
  if (align & TPM_RIGHTALIGN)
    x -= size.cx;
  else if (align & TPM_CENTERALIGN)
    x -= size.cx / 2;
  if (align & TPM_BOTTOMALIGN)
    y -= size.cy;
  else if (align & TPM_VCENTERALIGN)
    y -= size.cy / 2;
  const TRect area = PlatformServices().WorkArea();
  // A submenu that would run past the right edge flips to the left of its parent window; the top
  // menu is pushed flush against the edge instead. Example: work area right 1024, submenu at 1000
  // and 150 wide, parent left 880 → x = 730.
  if (x + size.cx > area.Right) x = parentLeft >= 0 ? parentLeft - size.cx : area.Right - size.cx;
  if (y + size.cy > area.Bottom) y = area.Bottom - size.cy;
  // The left and top clamps come last, so a menu larger than the work area starts at its left and
  // top edges.
  x = std::max(x, area.Left);
  y = std::max(y, area.Top);
  window->SetBounds(x, y, size.cx, size.cy);
  window->HandleNeeded();
  KeepWithForm(window->Widget(), Owner);
  window->SetVisible(true);
  TMenuWindow* shown = window.get();
  Windows.push_back(std::move(window));
  // The menu takes the mouse, as the platform's menu loop does: the window that was pressed to
  // open it would otherwise keep getting the moves and the release.
  if (Windows.size() == 1) SetCapture(shown->Handle());
  if (ui_hooks::MenuOpened) ui_hooks::MenuOpened(menu, shown);
}

void MenuLoop::CloseFrom(std::size_t level) {
  // Only the first window takes the capture, so it is released only when the whole stack closes
  // and that window still holds it.
  if (level == 0 && !Windows.empty() && GetCapture() == Windows.front()->Handle()) ReleaseCapture();
  while (Windows.size() > level) {
    // Windows are hidden before they are destroyed, deepest first.
    Windows.back()->SetVisible(false);
    Windows.pop_back();
  }
}

// The innermost menu window at a screen point (Windows.size() when none is).
std::size_t MenuLoop::LevelAt(TPoint screen) const {
  // Searches from the deepest window down, since a submenu may overlap its parent.
  for (std::size_t i = Windows.size(); i-- > 0;)
    if (PtInRect(Windows[i]->BoundsRect(), screen)) return i;
  return Windows.size();
}

// The menu holding the capture hears the mouse over every menu window; the point decides which
// menu and item it is meant for.
void MenuLoop::Mouse(TMenuWindow* window, const TMessage& m) {
  // A right-button release is ignored unless the loop was started with TPM_RIGHTBUTTON.
  if (m.Msg == WM_RBUTTONUP && !(Flags & TPM_RIGHTBUTTON)) return;
  const TPoint screen = window->ClientToScreen(Point(m.XPos(), m.YPos()));
  const std::size_t level = LevelAt(screen);
  if (level >= Windows.size()) return;
  TMenuWindow* under = Windows[level].get();
  const int index = under->ItemAt(under->ScreenToClient(screen));
  // A point on the frame, off every entry, changes nothing.
  if (index < 0) return;
  if (m.Msg == WM_MOUSEMOVE)
    Select(level, index, true);
  else
    Execute(level, index);
}

void MenuLoop::Select(std::size_t level, int index, bool byMouse) {
  if (level >= Windows.size()) return;
  TMenuWindow* window = Windows[level].get();
  if (index < 0 || index >= static_cast<int>(window->Entries().size())) return;
  TMenuItem* item = window->Entries()[static_cast<std::size_t>(index)].Item;
  // Selecting the same entry again does nothing, except a mouse move onto a submenu item whose
  // submenu is not open; that case falls through and opens it.
  if (window->Selected() == index && (!byMouse || Windows.size() > level + 1 || !HasSubmenu(item)))
    return;
  window->SetSelected(index);
  // Moving inside this menu closes the submenus that a sibling opened.
  if (byMouse || Windows.size() > level + 1) CloseFrom(level + 1);
  const bool popup = HasSubmenu(item);
  unsigned flags =
      MF_HILITE | (popup ? MF_POPUP : 0u) | (item->Enabled() ? 0u : MF_GRAYED | MF_DISABLED) |
      (item->Checked() ? MF_CHECKED : 0u) | (window->OwnerDrawn() ? MF_OWNERDRAW : 0u) |
      (item->IsLine() ? MF_SEPARATOR : 0u) | (byMouse ? MF_MOUSESELECT : 0u);
  // Submenu items are reported by their position in the window and plain items by command id;
  // lParam carries the handle of the menu that holds them.
  const unsigned id = popup ? static_cast<unsigned>(index) : item->Command();
  SendMessage(Owner, WM_MENUSELECT, MakeWParam(static_cast<int>(id), static_cast<int>(flags)),
              reinterpret_cast<LPARAM>(window->Menu()));
  // Only the mouse opens a submenu on selection. Keys open one through Right or Return, which go
  // to Execute.
  if (byMouse && popup && item->Enabled()) {
    const TRect r = window->Entries()[static_cast<std::size_t>(index)].Rect;
    // Placed at the item's right edge and raised by the frame width, so the submenu's first entry
    // lines up with the item.
    const TPoint at = window->ClientToScreen(Point(r.Right, r.Top - FrameWidth));
    Open(item, at.X, at.Y, TPM_LEFTALIGN, window->Left());
  }
}

void MenuLoop::Execute(std::size_t level, int index) {
  if (level >= Windows.size()) return;
  TMenuWindow* window = Windows[level].get();
  if (index < 0 || index >= static_cast<int>(window->Entries().size())) return;
  TMenuItem* item = window->Entries()[static_cast<std::size_t>(index)].Item;
  if (HasSubmenu(item)) {
    if (!item->Enabled()) return;
    // If the submenu is already open it stays open, and the selection just moves to its first
    // entry.
    if (Windows.size() <= level + 1) {
      window->SetSelected(index);
      const TRect r = window->Entries()[static_cast<std::size_t>(index)].Rect;
      const TPoint at = window->ClientToScreen(Point(r.Right, r.Top - FrameWidth));
      Open(item, at.X, at.Y, TPM_LEFTALIGN, window->Left());
    }
    // Key acts on the deepest window, which after Open is the new submenu. If Open stopped early
    // because the loop ended, the stack did not grow and nothing is selected.
    if (Windows.size() > level + 1) Key(VK_HOME);
    return;
  }
  // Separators and disabled items do not end the loop.
  if (!Selectable(item) || !item->Enabled()) return;
  Chosen = item->Command();
  Done = true;
}

void MenuLoop::Key(int virtualKey) {
  if (Windows.empty()) return;
  const std::size_t level = Windows.size() - 1;
  TMenuWindow* window = Windows.back().get();
  const int count = static_cast<int>(window->Entries().size());
  // Walks from the given position in a direction, wrapping, to the next entry that is not a
  // separator. Example: 5 entries, from 0 going up gives ((-1 % 5) + 5) % 5 = 4. Starting from -1
  // or from count makes the first step land on the first or the last entry.
  auto step = [&](int from, int direction) {
    for (int n = 1; n <= count; ++n) {
      const int i = ((from + direction * n) % count + count) % count;
      if (Selectable(window->Entries()[static_cast<std::size_t>(i)].Item)) return i;
    }
    // -1 when every entry is a separator or the menu is empty, and Select ignores -1. With no
    // entries the loop never runs, so the modulo by zero is not reached.
    return -1;
  };
  switch (virtualKey) {
  case VK_HOME:
    Select(level, step(-1, 1), false);
    return;
  case VK_DOWN:
    Select(level, step(window->Selected() < 0 ? -1 : window->Selected(), 1), false);
    return;
  case VK_UP:
    Select(level, step(window->Selected() < 0 ? count : window->Selected(), -1), false);
    return;
  case VK_RIGHT:
    if (window->Selected() >= 0 &&
        HasSubmenu(window->Entries()[static_cast<std::size_t>(window->Selected())].Item))
      Execute(level, window->Selected());
    return;
  case VK_LEFT:
    // Left closes only submenus; on the top menu it is left for others to handle, such as a menu
    // bar.
    if (Windows.size() > 1) CloseFrom(level);
    return;
  case VK_ESCAPE:
    if (Windows.size() > 1)
      CloseFrom(level);
    else
      Done = true;
    return;
  case VK_RETURN:
    if (window->Selected() >= 0) Execute(level, window->Selected());
    return;
  case VK_F1:
    if (window->Selected() >= 0)
      Help(window->Entries()[static_cast<std::size_t>(window->Selected())].Item);
    return;
  default:
    return;
  }
}

// Submenu items are identified by handle and plain items by command id, matching the lookup order
// in ShowMenuItemHelp.
void MenuLoop::Help(TMenuItem* item) {
  THelpInfo info;
  if (HasSubmenu(item))
    info.hItemHandle = item->Handle();
  else
    info.iCtrlId = item->Command();
  GetCursorPos(info.MousePos);
  SendMessage(Owner, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void MenuLoop::Char(char c) {
  // Control characters are ignored.
  if (Windows.empty() || static_cast<unsigned char>(c) < 32) return;
  const std::size_t level = Windows.size() - 1;
  TMenuWindow* window = Windows.back().get();
  // Mnemonics of string items; owner-drawn items show no text the system could read.
  std::vector<int> matches;
  if (!window->OwnerDrawn())
    for (std::size_t i = 0; i < window->Entries().size(); ++i) {
      const char hotkey = GetHotkey(window->Entries()[i].Item->Caption());
      if (hotkey != 0 && AnsiUpperChar(hotkey) == AnsiUpperChar(c))
        matches.push_back(static_cast<int>(i));
    }
  // A single match is selected and executed: it opens a submenu or chooses a command.
  if (matches.size() == 1) {
    Select(level, matches.front(), false);
    Execute(level, matches.front());
    return;
  }
  if (matches.size() > 1) {
    // Several matches cycle to the next one after the current selection, wrapping to the first.
    // Example: matches {1, 4, 6} with 4 selected go to 6, and with 6 selected back to 1.
    auto next = std::upper_bound(matches.begin(), matches.end(), window->Selected());
    Select(level, next != matches.end() ? *next : matches.front(), false);
    return;
  }
  // Without a match the owner decides: the high word of the answer is the action and the low word
  // the entry position.
  const LRESULT answer =
      SendMessage(Owner, WM_MENUCHAR, MakeWParam(static_cast<unsigned char>(c), MF_POPUP),
                  reinterpret_cast<LPARAM>(window->Menu()));
  const int index = static_cast<int>(answer & 0xFFFF);
  switch ((answer >> 16) & 0xFFFF) {
  case MNC_EXECUTE:
    Select(level, index, false);
    Execute(level, index);
    return;
  case MNC_SELECT:
    Select(level, index, false);
    return;
  case MNC_CLOSE:
    Done = true;
    return;
  default:
    // Any other answer, such as an ignore, beeps and leaves the menu as it was.
    PlatformServices().MessageBeep(0);
    return;
  }
}

// The loop sees every queued message first: keys and characters are the menu's, a press
// outside the menu windows ends the loop (and is not passed on, as the platform swallows it).
void MenuLoop::Filter(TMsg& msg) {
  switch (msg.message) {
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN:
    Key(static_cast<int>(msg.wParam));
    // Turning the message into WM_NULL makes it a no-op, so the focused control never sees keys
    // meant for the menu.
    msg.message = WM_NULL;
    return;
  case WM_CHAR:
  case WM_SYSCHAR:
    Char(static_cast<char>(msg.wParam));
    msg.message = WM_NULL;
    return;
  case WM_KEYUP:
  case WM_SYSKEYUP:
    // Key releases are swallowed too, so no control receives a release without its press.
    msg.message = WM_NULL;
    return;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
  case WM_MBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
  case WM_RBUTTONDBLCLK:
  case WM_NCLBUTTONDOWN:
  case WM_NCRBUTTONDOWN: {
    TWinControl* target = FindControl(msg.hwnd);
    const bool menuWindow = std::any_of(Windows.begin(), Windows.end(),
                                        [&](const auto& w) { return w.get() == target; });
    // With the capture the press comes to a menu window wherever it was; its point tells.
    const bool client = msg.message != WM_NCLBUTTONDOWN && msg.message != WM_NCRBUTTONDOWN;
    // The coordinates are read as signed 16-bit values: under the capture, a point left of or
    // above the window comes as a negative offset.
    const TPoint at = Point(static_cast<short>(msg.lParam & 0xFFFF),
                            static_cast<short>((msg.lParam >> 16) & 0xFFFF));
    // Non-client press coordinates are already screen coordinates; client ones are converted
    // through the window they came to. A press delivered to any other window counts as outside.
    const bool inside =
        menuWindow && LevelAt(client ? target->ClientToScreen(at) : at) < Windows.size();
    // A press inside passes on unchanged; the menu windows ignore presses and act on the release.
    if (!inside) {
      Done = true;
      msg.message = WM_NULL;
    }
    return;
  }
  default:
    return;
  }
}

} // namespace

unsigned OwnerDrawnMenuCommand(const TMessage& m) {
  // Both structs carry the item's command in itemID; the message decides which one lParam points
  // to.
  return m.Msg == WM_MEASUREITEM ? reinterpret_cast<TMeasureItemStruct*>(m.LParam)->itemID
                                 : reinterpret_cast<TDrawItemStruct*>(m.LParam)->itemID;
}

void AnswerOwnerDrawnMenuItem(TMenuItem* item, TMessage& m) {
  TCanvas canvas;
  if (m.Msg == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<TMeasureItemStruct*>(m.LParam);
    // Measured on a screen DC. Negative answers are clamped to 0, since the struct holds unsigned
    // values.
    HDC dc = GetDC(nullptr);
    canvas.SetHandle(dc);
    int width = static_cast<int>(measure->itemWidth);
    int height = static_cast<int>(measure->itemHeight);
    item->MeasureItem(&canvas, width, height);
    measure->itemWidth = static_cast<unsigned>(std::max(0, width));
    measure->itemHeight = static_cast<unsigned>(std::max(0, height));
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
  } else {
    auto* draw = reinterpret_cast<TDrawItemStruct*>(m.LParam);
    // The DC belongs to the sender, so its state is saved around the drawing and restored
    // afterwards.
    const int saved = SaveDC(draw->hDC);
    canvas.SetHandle(draw->hDC);
    item->DrawItem(&canvas, draw->rcItem, (draw->itemState & ODS_SELECTED) != 0);
    canvas.SetHandle(nullptr);
    RestoreDC(draw->hDC, saved);
  }
}

int TrackPopupMenu(HMENU menu, unsigned flags, int x, int y, HWND owner) {
  // A null menu, or a loop already running, returns 0 without opening anything.
  if (menu == nullptr || g_loop != nullptr) return 0;
  MenuLoop loop;
  loop.Owner = owner;
  loop.Flags = flags;
  g_loop = &loop;
  SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  // The filter is in place before the first window opens, so even the first key already goes to
  // the menu.
  const int filter = Application()->AddMessageFilter([&loop](TMsg& msg) { loop.Filter(msg); });
  try {
    loop.Open(menu, x, y, flags, -1);
    // Pumps messages until the loop is done, every window has closed, or the application
    // terminates. Timers, painting and the owner's handlers keep running meanwhile.
    while (!loop.Done && !loop.Windows.empty() && !Application()->Terminated())
      Application()->HandleMessage();
  } catch (...) {
    Application()->RemoveMessageFilter(filter);
    loop.CloseFrom(0);
    g_loop = nullptr;
    throw;
  }
  Application()->RemoveMessageFilter(filter);
  loop.CloseFrom(0);
  g_loop = nullptr;
  // Flags 0xFFFF with handle 0 tell the owner the menu closed; the dispatchers here find no item
  // for it and clear the hint.
  SendMessage(owner, WM_MENUSELECT, MakeWParam(0, 0xFFFF), 0);
  SendMessage(owner, WM_EXITMENULOOP, 1, 0);
  // With TPM_RETURNCMD the command is returned (0 for none) and nothing is posted.
  if (flags & TPM_RETURNCMD) return static_cast<int>(loop.Chosen);
  if (loop.Chosen == 0) return 0;
  // Posted rather than sent, so the click runs after this function and the loop have returned.
  PostMessage(owner, WM_COMMAND, loop.Chosen, 0);
  return 1;
}

void EndMenu() {
  // Only the flag is set. The loop sees it after the message being handled, and TrackPopupMenu
  // closes the windows.
  if (g_loop != nullptr) g_loop->Done = true;
}

bool MenuLoopActive() {
  return g_loop != nullptr;
}

std::vector<TWinControl*> OpenMenuWindows() {
  // A snapshot of the open windows, top menu first; empty when no loop runs.
  std::vector<TWinControl*> result;
  if (g_loop != nullptr)
    for (auto& w : g_loop->Windows)
      result.push_back(w.get());
  return result;
}

TWinControl* FindMenuWindow(HMENU menu) {
  // Matches the menu handle of each open window; null when that menu is not open.
  if (g_loop != nullptr)
    for (auto& w : g_loop->Windows)
      if (w->Menu() == menu) return w.get();
  return nullptr;
}

// The index is a position among the visible entries of the open window, and the rectangle is
// converted to screen coordinates.
bool GetMenuItemRect(HMENU menu, unsigned index, TRect& rect) {
  auto* window = static_cast<TMenuWindow*>(FindMenuWindow(menu));
  if (window == nullptr || index >= window->Entries().size()) return false;
  rect = window->Entries()[index].Rect;
  const TPoint origin = window->ClientToScreen(Point(0, 0));
  OffsetRect(rect, origin.X, origin.Y);
  return true;
}

unsigned GetMenuState(HMENU menu, unsigned position) {
  auto* window = static_cast<TMenuWindow*>(FindMenuWindow(menu));
  // Flags for a position among the visible entries. A menu that is not open, or a position out of
  // range, yields no flags at all, the same answer as an enabled plain item that is not
  // highlighted.
  if (window == nullptr || position >= window->Entries().size()) return 0;
  const TMenuItem* item = window->Entries()[position].Item;
  return (window->Selected() == static_cast<int>(position) ? MF_HILITE : 0u) |
         (item->Enabled() ? 0u : MF_GRAYED) | (item->Checked() ? MF_CHECKED : 0u) |
         (HasSubmenu(item) ? MF_POPUP : 0u) | (item->IsLine() ? MF_SEPARATOR : 0u);
}
