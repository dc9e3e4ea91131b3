#pragma once
// The ruler above (or beside) a rich-text editor: a self-drawn control of the GUI layer with a
// centimetre scale, the editor's margins, the indents and tab stops of the caret's paragraph and
// the column bounds of the table the caret stands in. Dragging an indent marker gives the caret's
// paragraphs new indents (one undo step, through the style sheet's paragraph styles).
//
// The editor controller binds a ruler to the editor that becomes current (disabled while it is
// bound), lets it recompute what it shows and localises its hints once.
#include "platform/ui/Controls.h"

#include <memory>
#include <vector>

class TRVEdit;

enum TRulerOrientation { roHorizontal, roVertical };

// What a ruler shows, in client pixels of the ruler along its length.
struct TRulerState {
  int MarginStart = 0; // where the text area begins (left or top margin)
  int MarginEnd = 0;   // where it ends (right or bottom margin)
  int FirstIndent = 0; // first line's start (horizontal only)
  int LeftIndent = 0;
  int RightIndent = 0;
  std::vector<int> Tabs;
  std::vector<int> TableColumns; // the left bound of each column of the caret's table row
  bool InTable = false;
  bool operator==(const TRulerState&) const = default;
};

// The ruler's markers and where a point along the ruler hits one (pure geometry).
enum TRulerMarker { rmNone, rmFirstIndent, rmLeftIndent, rmRightIndent };
TRulerMarker RulerMarkerAt(const TRulerState& state, int x, int y, int height);

class TRVRuler : public TCustomControl {
  RP_DECLARE_CLASS(TRVRuler)
public:
  explicit TRVRuler(TComponent* owner);
  ~TRVRuler() override;

  TRulerOrientation Orientation() const { return orientation_; }
  TRVEdit* Editor() const { return editor_; }
  // Binds the ruler to an editor (nullptr unbinds); the ruler follows its caret from then on.
  void SetEditor(TRVEdit* value);

  // Recomputes what the ruler shows from the bound editor.
  void UpdateRulerIndents();
  void UpdateRulerMargins();
  void UpdateRulerTabs();
  void UpdateTableColumns();
  // All four.
  void UpdateRuler();
  // The hints of the markers in the current language (German).
  void LocalizeHints();
  const AnsiString& MarkerHint(TRulerMarker marker) const;

  const TRulerState& State() const { return state_; }

  void Notification(TComponent* component, TOperation operation) override;

protected:
  void Dispatch(TMessage& message) override;
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  // Ruler pixels where the editor's document position 0 lies along the ruler.
  int DocumentOrigin();
  void Poll();
  void ApplyIndents();
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TRulerOrientation orientation_ = roHorizontal;
  TRVEdit* editor_ = nullptr;
  TRulerState state_;
  TRulerMarker dragging_ = rmNone;
  AnsiString hints_[4];
};
