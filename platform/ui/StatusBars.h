#pragma once
// The status bar: a row of text panels at the bottom of a form, or one simple text across it.
#include "platform/rtl/Collections.h"
#include "platform/ui/Controls.h"

#include <memory>

enum TStatusPanelStyle { psText, psOwnerDraw };
inline constexpr TEnumNames<TStatusPanelStyle> kStatusPanelStyleNames{"TStatusPanelStyle",
                                                                      "psText, psOwnerDraw"};
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };
inline constexpr TEnumNames<TStatusPanelBevel> kStatusPanelBevelNames{
    "TStatusPanelBevel", "pbNone, pbLowered, pbRaised"};

class TStatusBar;
class TControlCanvas;

class TStatusPanel : public TCollectionItem {
  RP_DECLARE_CLASS(TStatusPanel)
public:
  explicit TStatusPanel(TCollection* collection);
  void Assign(TPersistent* source) override;
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& value);
  int Width() const { return width_; }
  void SetWidth(int value);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel value);
  TStatusPanelStyle Style() const { return style_; }
  void SetStyle(TStatusPanelStyle value);
  AnsiString DisplayName() const override;

private:
  AnsiString text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TCollection {
  RP_DECLARE_CLASS(TStatusPanels)
public:
  explicit TStatusPanels(TStatusBar* statusBar);
  TStatusPanel* Add() { return AddItem<TStatusPanel>(); }
  TStatusPanel* Items(int index) const { return ItemAs<TStatusPanel>(index); }
  TStatusPanel* operator[](int index) const { return Items(index); }
  TPersistent* GetOwner() const override;

protected:
  void Update(TCollectionItem* item) override;

private:
  friend class TStatusBar;
  TStatusBar* statusBar_;
};

using TDrawPanelEvent = TEvent<void(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect)>;

class TStatusBar : public TWinControl {
  RP_DECLARE_CLASS(TStatusBar)
public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* Panels() const { return panels_.get(); }
  void SetPanels(TStatusPanels* value) { panels_->Assign(value); }
  // One text across the whole bar instead of the panels.
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool value);
  const AnsiString& SimpleText() const { return simpleText_; }
  void SetSimpleText(const AnsiString& value);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool value);
  // The rectangle of a panel in client coordinates (the last one reaches the right edge).
  TRect PanelRect(int index);
  // The canvas an owner-drawn panel is drawn on (valid inside OnDrawPanel).
  TCanvas* Canvas() const;
  void Dispatch(TMessage& message) override;

  // Draws the panels whose Style is psOwnerDraw; Rect lies inside the panel's bevel.
  TDrawPanelEvent OnDrawPanel;

protected:
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;
  void CreateWnd() override;
  void PaintWindow(HDC dc) override;
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

private:
  friend class TStatusPanels;
  void PanelsChanged();
  std::unique_ptr<TStatusPanels> panels_;
  std::unique_ptr<TControlCanvas> canvas_;
  AnsiString simpleText_;
  bool simplePanel_ = false;
  bool sizeGrip_ = true;
};
