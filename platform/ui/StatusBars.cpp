// The status bar over the native status bar, its panels as native labels.
#include "platform/ui/StatusBars.h"

#include "platform/ui/DeviceContext.h"
#include "platform/ui/NativeBridge.h"
#include "platform/ui/Published.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QStatusBar>

#include <vector>

namespace {

// The native status bar holding the labels that CreateWnd builds; builtWidths lets CreateWnd
// rebuild the labels only when the panel count or a width changes.
class StatusBridge final : public ui_bridge::NativeBridge<QStatusBar> {
public:
  using NativeBridge<QStatusBar>::NativeBridge;
  // The simple text and the panels in the order they stand.
  QLabel* simple = nullptr;
  std::vector<QLabel*> panels;
  // What the row was built for: the panel count and widths (texts change without a rebuild).
  std::vector<int> builtWidths;
  bool NativeMessage(TMessage& m) override { return m.Msg == WM_PAINT; }

  // Each label is a child of the bar, so Qt frees it with the bar; CreateWnd deletes the old
  // labels itself when it rebuilds the row.
  QLabel* NewLabel() {
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    // The bar takes the clicks; the labels only show.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
  }
};

// Any alignment but right and centre shows on the left; text is always centred vertically.
Qt::Alignment QtAlignment(TAlignment alignment) {
  switch (alignment) {
  case taRightJustify:
    return Qt::AlignRight | Qt::AlignVCenter;
  case taCenter:
    return Qt::AlignHCenter | Qt::AlignVCenter;
  default:
    return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Panels

RP_IMPLEMENT_CLASS(TStatusPanel, TCollectionItem) {
  c.Property("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment, kAlignmentNames);
  c.Property("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel, kStatusPanelBevelNames);
  c.Property("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle, kStatusPanelStyleNames);
  c.Property("Text", &TStatusPanel::Text, &TStatusPanel::SetText);
  c.Property("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
}

TStatusPanel::TStatusPanel(TCollection* collection) : TCollectionItem(collection) {
  // The collection heard of the item before it was one: the bar shows it now.
  Changed(true);
}

// Other sources go to the base Assign.
void TStatusPanel::Assign(TPersistent* source) {
  if (auto* panel = dynamic_cast<TStatusPanel*>(source)) {
    text_ = panel->text_;
    width_ = panel->width_;
    alignment_ = panel->alignment_;
    bevel_ = panel->bevel_;
    style_ = panel->style_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

// The panel's text, or the base name when the text is empty.
AnsiString TStatusPanel::DisplayName() const {
  return text_.empty() ? TCollectionItem::DisplayName() : text_;
}

// Each setter returns early on an unchanged value, so setting the same value causes no update of
// the bar.
void TStatusPanel::SetText(const AnsiString& value) {
  if (text_ == value) return;
  text_ = value;
  Changed(false);
}

void TStatusPanel::SetWidth(int value) {
  if (width_ == value) return;
  width_ = value;
  Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value) {
  if (bevel_ == value) return;
  bevel_ = value;
  Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value) {
  if (style_ == value) return;
  style_ = value;
  Changed(false);
}

RP_IMPLEMENT_CLASS(TStatusPanels, TCollection) {}

TStatusPanels::TStatusPanels(TStatusBar* statusBar)
    : TCollection(TStatusPanel::StaticClass()), statusBar_(statusBar) {}

// The bar, or null once the bar's destructor has run.
TPersistent* TStatusPanels::GetOwner() const {
  return statusBar_;
}

// Any item change reaches the bar, which reapplies its window and repaints; after the bar is gone,
// nothing happens.
void TStatusPanels::Update(TCollectionItem*) {
  if (statusBar_ != nullptr) statusBar_->PanelsChanged();
}

// ---------------------------------------------------------------------------------------------
// Status bar

RP_IMPLEMENT_CLASS(TStatusBar, TWinControl) {
  ui_published::Geometry(c);
  ui_published::Look(c);
  ui_published::MouseEvents(c);
  c.Property("Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
  c.Property("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel);
  c.Property("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
  c.Property("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip);
  c.Property("Canvas", &TStatusBar::Canvas);
  c.template Event<void(TStatusBar*, TStatusPanel*, const TRect&)>("OnDrawPanel", "TDrawPanelEvent",
                                                                   &TStatusBar::OnDrawPanel);
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner), panels_(std::make_unique<TStatusPanels>(this)),
      canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl(this);
  SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
  SetBounds(0, 0, 150, 19);
  SetAlign(alBottom);
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
}

// The collection outlives this body, being a member destroyed after it, so the back pointer is
// cleared to keep panel changes during that teardown away from the bar.
TStatusBar::~TStatusBar() {
  panels_->statusBar_ = nullptr;
}

TCanvas* TStatusBar::Canvas() const {
  return canvas_.get();
}

QWidget* TStatusBar::CreateWindowWidget(QWidget* parentWidget) {
  return new StatusBridge(this, parentWidget);
}

void TStatusBar::CreateWnd() {
  auto* bar = static_cast<StatusBridge*>(Widget());
  bar->FillBackground(Color(), Font()->Color());
  bar->setFont(ui_graphics::ToQFont(*Font()));
  bar->setSizeGripEnabled(sizeGrip_);
  // A panel still being made is in the collection already; it comes once it is complete.
  std::vector<TStatusPanel*> panels;
  // Panels and bar->panels are matched by index below, so the labels follow the order of the
  // complete panels.
  for (int i = 0; i < panels_->Count(); ++i)
    if (auto* panel = dynamic_cast<TStatusPanel*>(panels_->TCollection::Items(i)))
      panels.push_back(panel);
  std::vector<int> widths;
  for (TStatusPanel* panel : panels)
    widths.push_back(panel->Width());
  // Only the row's shape forces a rebuild; texts, alignments and bevels are set on the existing
  // labels. Example: widths {100, 50} give a fixed 100 px label and a last label of at least 50 px
  // that stretches.
  if (bar->simple == nullptr || widths != bar->builtWidths) {
    // The row's shape changed: build it again (the last panel takes the rest of the bar).
    delete bar->simple;
    for (QLabel* label : bar->panels)
      delete label;
    bar->panels.clear();
    bar->simple = bar->NewLabel();
    // The simple label stretches, so in simple mode it fills the row while the panel labels are
    // hidden.
    bar->addWidget(bar->simple, 1);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      QLabel* label = bar->NewLabel();
      const bool last = i + 1 == widths.size();
      if (last)
        label->setMinimumWidth(std::max(0, widths[i]));
      else
        label->setFixedWidth(std::max(0, widths[i]));
      bar->addWidget(label, last ? 1 : 0);
      bar->panels.push_back(label);
    }
    bar->builtWidths = widths;
  }
  // Simple mode shows only the simple label; otherwise only the panel labels show.
  bar->simple->setText(ui_bridge::ToQString(simpleText_));
  bar->simple->setVisible(simplePanel_);
  for (std::size_t i = 0; i < bar->panels.size(); ++i) {
    TStatusPanel* panel = panels[i];
    QLabel* label = bar->panels[i];
    // An owner-drawn panel keeps its bevel; what lies inside is the program's to draw.
    label->setText(panel->Style() == psOwnerDraw ? QString() : ui_bridge::ToQString(panel->Text()));
    label->setAlignment(QtAlignment(panel->Alignment()));
    label->setFrameStyle(panel->Bevel() == pbNone     ? QFrame::NoFrame
                         : panel->Bevel() == pbRaised ? (QFrame::Panel | QFrame::Raised)
                                                      : (QFrame::Panel | QFrame::Sunken));
    label->setVisible(!simplePanel_);
  }
}

void TStatusBar::Dispatch(TMessage& m) {
  TWinControl::Dispatch(m);
  // Colour and font reach the native bar only when CreateWnd runs, so their changes go through
  // PanelsChanged.
  if (m.Msg == CM_COLORCHANGED || m.Msg == CM_FONTCHANGED) PanelsChanged();
}

void TStatusBar::PanelsChanged() {
  ReapplyWindow();
  Invalidate();
}

// Only owner-drawn panels outside simple mode are painted here, each clipped to its rectangle
// inside the bevel; saving and restoring the DC keeps a handler's clip and drawing state from
// reaching the next panel.
void TStatusBar::PaintWindow(HDC dc) {
  TWinControl::PaintWindow(dc);
  if (simplePanel_) return;
  for (int i = 0; i < panels_->Count(); ++i) {
    auto* panel = dynamic_cast<TStatusPanel*>(panels_->TCollection::Items(i));
    if (panel == nullptr || panel->Style() != psOwnerDraw) continue;
    TRect rect = PanelRect(i);
    if (panel->Bevel() != pbNone) InflateRect(rect, -1, -1);
    // A panel left empty after removing the bevel is skipped.
    if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
    // Any handle the canvas held before is released before it borrows dc.
    canvas_->FreeHandle();
    canvas_->SetHandle(dc);
    canvas_->Font()->Assign(Font());
    canvas_->Brush()->SetColor(Color());
    canvas_->Brush()->SetStyle(bsSolid);
    DrawPanel(panel, rect);
    canvas_->SetHandle(nullptr);
    RestoreDC(dc, saved);
  }
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect) {
  OnDrawPanel(this, panel, rect);
}

void TStatusBar::SetSimplePanel(bool value) {
  if (simplePanel_ == value) return;
  simplePanel_ = value;
  PanelsChanged();
}

void TStatusBar::SetSimpleText(const AnsiString& value) {
  if (simpleText_ == value) return;
  simpleText_ = value;
  PanelsChanged();
}

void TStatusBar::SetSizeGrip(bool value) {
  if (sizeGrip_ == value) return;
  sizeGrip_ = value;
  PanelsChanged();
}

TRect TStatusBar::PanelRect(int index) {
  if (index < 0 || index >= panels_->Count()) return Rect(0, 0, 0, 0);
  auto* bar = static_cast<StatusBridge*>(Widget());
  if (bar != nullptr && static_cast<std::size_t>(index) < bar->panels.size()) {
    bar->layout()->activate();
    return ui_bridge::FromQRect(bar->panels[static_cast<std::size_t>(index)]->geometry());
  }
  // Without a window: the panels side by side from the left, the last one to the right edge.
  int left = 0;
  for (int i = 0; i < index; ++i)
    left += panels_->Items(i)->Width();
  const int right = index + 1 == panels_->Count() ? Width() : left + panels_->Items(index)->Width();
  return Rect(left, 0, right, Height());
}
