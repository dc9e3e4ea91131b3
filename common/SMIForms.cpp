/*
 * Builds the import's GUI side: the status window that follows a run, the parameter dialog asked
 * before a run, and the user-interface object that hands both out. OpenStatusWindow creates a
 * TSMIStatusForm and wraps it in a StatusWindow. The run then calls SetRange, Refresh, Canceled
 * and Finish on that wrapper, and destroying the wrapper stops the animation and frees the form.
 * AskParameters builds a TSMIParameterDialog from the asked parameters and writes their values
 * back through TakeValues only after OK. InstallImportForms registers a single function-local
 * TSMIFormsUserInterface with the import, and UninstallImportForms removes it only while it is
 * still the installed one.
 */
#include "common/SMIForms.h"

#include "common/SB_htmlabel.h"
#include "common/UserPrompts.h"
#include "import/ImpCnst.h"
#include "platform/rtl/VariantKinds.h"
#include "platform/ui/PlaceControl.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"

RP_IMPLEMENT_CLASS(TSMIAnimation, TGraphicControl) {}
RP_IMPLEMENT_CLASS(TSMIStatusForm, TForm) {}
RP_IMPLEMENT_CLASS(TSMIParameterDialog, TForm) {}

namespace {

// AutoSize is off so the given width holds and Alignment works within it; the height is fixed at
// 13 pixels.
TLabel* PlaceLabel(TWinControl* parent, const AnsiString& name, int left, int top, int width,
                   TAlignment alignment, const AnsiString& caption) {
  auto* label = new TLabel(parent);
  label->SetName(name);
  label->SetParent(parent);
  label->SetAutoSize(false);
  label->SetAlignment(alignment);
  label->SetBounds(left, top, width, 13);
  label->SetCaption(caption);
  return label;
}

// ---- the status window's layout ----------------------------------------------------------------
constexpr int kStatusWidth = 300;
constexpr int kAnimationTop = 4;
constexpr int kAnimationHeight = 16;
constexpr int kLabelTop = 24;
constexpr int kBarTop = 40;
constexpr int kBarHeight = 12;
constexpr int kPanelTop = 57;
constexpr int kCounterRowHeight = 18;
// Three counter rows of 18 pixels plus an 8-pixel margin make 62. The full button's top is then 57
// + 62 + 8 = 127, and the full client height is 127 + 25 + 8 = 160.
constexpr int kPanelHeight = 3 * kCounterRowHeight + 8;
constexpr int kFullButtonTop = kPanelTop + kPanelHeight + 8;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kFullHeight = kFullButtonTop + kButtonHeight + 8;
// The window without the counter panel.
constexpr int kShortHeight = 88;
// The button's top once the counter panel is hidden: 55 + 25 leaves 8 pixels above the short
// height of 88.
constexpr int kShortButtonTop = 55;

// Used to close the strip left by a hidden animation.
void MoveUp(TControl* control, int by) {
  control->SetTop(control->Top() - by);
}

// ---- the parameter dialog's layout ------------------------------------------------------------
constexpr int kDialogWidth = 250;
constexpr int kFirstRowTop = 8;
constexpr int kCaptionLeft = 5;
constexpr int kCaptionWidth = 125;
constexpr int kEditorLeft = 135;
constexpr int kEditorWidth = 100;

// The item a list or combo box editor selects for a parameter's value.
int ItemIndexFor(const Variant& value, TStrings* items) {
  // A missing value selects the first item.
  if (value.IsNull() || value.IsEmpty()) return 0;
  // An integer value is taken as the item index itself, not as a text to search for.
  if (IsIntegerKind(value.Type())) return value.AsInteger();
  // Any other value is looked up by its text, and IndexOf's result is passed through unchanged
  // when no item matches.
  return items->IndexOf(VarToStr(value));
}

} // namespace

// ===== animation ================================================================================

TSMIAnimation::TSMIAnimation(TComponent* owner) : TGraphicControl(owner), timer_(new TTimer(this)) {
  SetBounds(0, 0, 120, kAnimationHeight);
  timer_->SetEnabled(false);
  // The timer starts disabled and ticks every 80 ms once SetActive turns it on; each tick runs
  // Step.
  timer_->SetInterval(80);
  timer_->SetOnTimer(TNotifyEvent(this, &TSMIAnimation::Step));
}

// The running state is the timer's own; the animation keeps no separate flag.
bool TSMIAnimation::Active() const {
  return timer_->Enabled();
}

void TSMIAnimation::SetActive(bool value) {
  timer_->SetEnabled(value);
}

// Advances one frame and wraps, so with 16 frames frame 15 goes back to 0 and the sheet jumps from
// the right folder back to the left. Invalidate then has Paint draw the new frame.
void TSMIAnimation::Step(TObject*) {
  frame_ = (frame_ + 1) % FrameCount;
  Invalidate();
}

void TSMIAnimation::Paint() {
  TCanvas* canvas = Canvas();
  const int width = Width(), height = Height();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(Rect(0, 0, width, height));
  // Two folders, the sheet on its way from the left one to the right one.
  auto folder = [&](int left) {
    canvas->Pen()->SetColor(clOlive);
    canvas->Brush()->SetColor(clYellow);
    canvas->Polygon(
        {{left, 3}, {left + 6, 3}, {left + 8, 5}, {left + 19, 5}, {left + 19, 15}, {left, 15}});
    canvas->MoveTo(left + 1, 6);
    canvas->LineTo(left + 19, 6);
  };
  folder(2);
  folder(width - 22);
  // The sheet runs from x = 24, just right of the left folder, to width - 34, which leaves its
  // 10-pixel width plus 2 pixels before the right folder at width - 22. At the status form's inner
  // width of 284, travel is 226 and frame 15 puts the sheet at 250..260.
  const int travel = width - 22 - 24 - 12;
  const int x = 24 + travel * frame_ / (FrameCount - 1);
  // The lift climbs 0..7 over the first half of the frames and falls 7..0 over the second. Divided
  // by 3, it raises the sheet by at most 2 pixels, from y = 3 to y = 1 at frames 7 and 8.
  const int lift = frame_ < FrameCount / 2 ? frame_ : FrameCount - 1 - frame_;
  const int y = 3 - lift / 3;
  canvas->Pen()->SetColor(clGray);
  canvas->Brush()->SetColor(clWhite);
  canvas->Rectangle(x, y, x + 10, y + 12);
  canvas->Pen()->SetColor(clNavy);
  // Draws lines at y+3, y+5, y+7 and y+9, four text lines inside the 12-pixel sheet.
  for (int line = y + 3; line < y + 10; line += 2) {
    canvas->MoveTo(x + 2, line);
    canvas->LineTo(x + 8, line);
  }
}

// ===== status window ============================================================================

TSMIStatusForm::TSMIStatusForm(TComponent* owner, const TDataImportBaseComponent& import)
    : TForm(owner) {
  SetBorderStyle(bsDialog);
  SetBorderIcons({biSystemMenu});
  SetPosition(poScreenCenter);
  SetCaption(STitleStatus());
  SetClientSize(kStatusWidth, kFullHeight);
  // Controls span the width less an 8-pixel margin on each side: 300 - 16 = 284. Everything is
  // laid out at full size first, and the Options below shrink it.
  const int inner = kStatusWidth - 16;

  Animation =
      Place<TSMIAnimation>(this, this, "Animation", 8, kAnimationTop, inner, kAnimationHeight);
  StatusLabel =
      PlaceLabel(this, "StatusLabel", 8, kLabelTop, inner, taLeftJustify, import.TitleStatus);
  // With ShowAccelChar off, an ampersand in a status text shows as it is instead of marking an
  // accelerator.
  StatusLabel->SetShowAccelChar(false);
  ProgressBar = Place<TProgressBar>(this, this, "ProgressBar", 8, kBarTop, inner, kBarHeight);
  // The bar starts hidden with an empty range, and SetRange shows it once a run gives a range
  // other than 0..0.
  ProgressBar->SetMax(0);
  ProgressBar->SetVisible(false);

  CounterPanel = Place<TPanel>(this, this, "CounterPanel", 8, kPanelTop, inner, kPanelHeight);
  CounterPanel->SetBevelOuter(bvLowered);
  CounterPanel->SetCaption("");
  const AnsiString captions[6] = {SStatusProcessed(), SStatusErrors(),  SStatusAdded(),
                                  SStatusUpdated(),   SStatusDeleted(), SStatusSkipped()};
  // The counters sit in two columns of three rows. For example, i = 3 (Updated) gets left 142 + 8
  // = 150 and top 4 + 18 = 22, and its value label sits at 230, 46 pixels wide and right-aligned.
  const int column = inner / 2;
  for (int i = 0; i < 6; ++i) {
    const int left = (i % 2) * column + 8, top = 4 + (i / 2) * kCounterRowHeight;
    CounterCaptions[size_t(i)] = PlaceLabel(CounterPanel, "CounterCaption" + IntToStr(i + 1), left,
                                            top, 80, taLeftJustify, captions[i]);
    CounterValues[size_t(i)] = PlaceLabel(CounterPanel, "CounterValue" + IntToStr(i + 1), left + 80,
                                          top, column - 96, taRightJustify, "0");
  }

  Button = Place<TButton>(this, this, "Button", (kStatusWidth - kButtonWidth) / 2, kFullButtonTop,
                          kButtonWidth, kButtonHeight);
  Button->SetCaption(SButtonCancel());
  Button->OnClick = TNotifyEvent(this, &TSMIStatusForm::ButtonClick);

  // Without extended statistics the window drops to 88 pixels and the button moves up to 55. The
  // panel still exists, and ShowCounters keeps writing to its hidden labels.
  if (!import.Options.Contains(soExtendedStatistic)) {
    CounterPanel->SetVisible(false);
    SetClientHeight(kShortHeight);
    Button->SetTop(kShortButtonTop);
  }
  if (import.Options.Contains(soUseAnimatedControl)) {
    Animation->SetActive(true);
  } else {
    // The animation's 16-pixel strip is removed by moving every control below it up, the hidden
    // panel included. In the short layout, for example, the button goes from 55 to 39 and the
    // height from 88 to 72.
    Animation->SetVisible(false);
    for (TControl* control :
         {static_cast<TControl*>(StatusLabel), static_cast<TControl*>(ProgressBar),
          static_cast<TControl*>(Button), static_cast<TControl*>(CounterPanel)})
      MoveUp(control, kAnimationHeight);
    // Nothing stands where the animation was: the window loses that strip too.
    SetClientHeight(ClientHeight() - kAnimationHeight);
  }
  SetActiveControl(Button);
  // Runs the form's creation event now that every control exists.
  DoCreate();
}

// One button serves two roles. During the run a press only marks the run canceled, which the
// import polls through Canceled. After ShowResult a press confirms the result and ends
// WaitForButton's loop. Nothing here closes the window.
void TSMIStatusForm::ButtonClick(TObject*) {
  if (finished_)
    confirmed_ = true;
  else
    canceled_ = true;
}

// A maximum of 0 hides the bar, so a run that reports no range shows only its status text.
void TSMIStatusForm::SetRange(int max) {
  ProgressBar->SetMin(0);
  ProgressBar->SetMax(max);
  ProgressBar->SetVisible(max != 0);
}

// The order matches the captions: processed, errors, added, updated, deleted, skipped.
void TSMIStatusForm::ShowCounters(const TSMIStatistic& statistic) {
  const int values[6] = {statistic.TotalImported, statistic.TotalErrors,  statistic.TotalAdded,
                         statistic.TotalUpdated,  statistic.TotalDeleted, statistic.TotalSkipped};
  for (size_t i = 0; i < 6; ++i)
    CounterValues[i]->SetCaption(IntToStr(values[i]));
}

void TSMIStatusForm::ShowProgress(const AnsiString& status, int position,
                                  const TSMIStatistic& statistic) {
  StatusLabel->SetCaption(status);
  ProgressBar->SetPosition(position);
  ShowCounters(statistic);
  // Lets the window repaint, and lets a Cancel click reach ButtonClick, while the run keeps the
  // thread busy between calls.
  Application()->ProcessMessages();
}

void TSMIStatusForm::ShowResult(const AnsiString& resultText, const TSMIStatistic& statistic) {
  finished_ = true;
  Animation->SetActive(false);
  ShowCounters(statistic);
  // At the end the bar stands at the processed count.
  ProgressBar->SetPosition(statistic.TotalImported);
  // A failure's text has the error's message on its second line: the label takes the bar's
  // place for it.
  const bool twoLines = resultText.find('\n') != AnsiString::npos;
  if (twoLines) {
    ProgressBar->SetVisible(false);
    StatusLabel->SetWordWrap(true);
    // The label grows down to the bar's bottom edge: from its top at 24 to 40 + 12 = 52, so 28
    // pixels. Hiding the animation shifts both controls alike, so the height stays the same.
    StatusLabel->SetHeight(ProgressBar->Top() + ProgressBar->Height() - StatusLabel->Top());
  }
  StatusLabel->SetCaption(resultText);
  // From now on a press confirms instead of canceling, because finished_ is set.
  Button->SetCaption(SButtonOK());
  Application()->ProcessMessages();
}

// A local message loop that returns once the button was pressed after the result, once the window
// is no longer visible, or once the application is terminating.
void TSMIStatusForm::WaitForButton() {
  while (!confirmed_ && Visible() && !Application()->Terminated())
    Application()->HandleMessage();
}

namespace {
// The import's handle on a status form: the form lives (owned by the application) as long as
// this object.
class StatusWindow : public TSMIStatusWindow {
public:
  explicit StatusWindow(TSMIStatusForm* form) : form_(form) {}
  // The timer is stopped before the form is hidden and freed, so the handle and its window end
  // together.
  ~StatusWindow() override {
    form_->Animation->SetActive(false);
    form_->Hide();
    delete form_;
  }
  void SetRange(int max) override { form_->SetRange(max); }
  void Refresh(const AnsiString& status, int position, const TSMIStatistic& statistic) override {
    form_->ShowProgress(status, position, statistic);
  }
  bool Canceled() const override { return form_->Canceled(); }
  void Finish(const AnsiString& resultText, const TSMIStatistic& statistic,
              bool waitForButton) override {
    form_->ShowResult(resultText, statistic);
    // Without the wait, Finish returns at once and the window closes when the handle is destroyed.
    if (waitForButton) form_->WaitForButton();
  }

private:
  TSMIStatusForm* form_;
};
} // namespace

// ===== parameter dialog =========================================================================

TSMIParameterDialog::TSMIParameterDialog(TComponent* owner,
                                         const std::vector<TSMIParameter*>& asked)
    : TForm(owner), asked_(asked) {
  SetCaption(SParameterSettings());
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBorderIcons({biSystemMenu});
  SetShowHint(true);
  SetClientWidth(kDialogWidth);
  // Rows stack downward from 8. Each row takes its editor's height plus 10, so a tall memo pushes
  // every later row down.
  int top = kFirstRowTop;
  for (size_t i = 0; i < asked_.size(); ++i) {
    TSMIParameter* parameter = asked_[i];
    const AnsiString number = IntToStr(static_cast<int>(i + 1));
    // The caption sits 4 pixels below the row's top, right-aligned in the 125 pixels left of the
    // editors at 135.
    PlaceLabel(this, "Label" + number, kCaptionLeft, top + 4, kCaptionWidth, taRightJustify,
               parameter->Caption());
    const Variant& value = parameter->Value;
    // Named and placed before the value goes in: naming a control whose text equals its old
    // name gives it the new name as text.
    auto make = [&]<class T>(T* control) {
      control->SetName("Editor" + number);
      control->SetParent(this);
      control->SetBounds(kEditorLeft, top, kEditorWidth, control->Height());
      return control;
    };
    TControl* editor = nullptr;
    // Any editor kind not listed falls to a plain edit.
    switch (parameter->ParameterEditor()) {
    case ipeMemo: {
      auto* memo = make(new TMemo(this));
      memo->SetText(VarToStr(value));
      editor = memo;
      break;
    }
    case ipeCheckBox: {
      auto* box = make(new TCheckBox(this));
      // No caption beside the box, since the row's label names it. The box is checked only for a
      // non-empty value whose text equals SBooleanTrue or which converts to true; the text test
      // comes first, so that text never reaches AsBoolean.
      box->SetCaption("");
      // A value that is no Boolean raises the conversion error here, before the run.
      box->SetChecked(!value.IsNull() && !value.IsEmpty() &&
                      (VarToStr(value) == SBooleanTrue() || value.AsBoolean()));
      editor = box;
      break;
    }
    case ipeCombobox: {
      auto* combo = make(new TComboBox(this));
      // A drop-down list allows only the listed items, never typed text.
      combo->SetStyle(csDropDownList);
      combo->Items()->Assign(parameter->ParamPromptValues());
      combo->SetItemIndex(ItemIndexFor(value, combo->Items()));
      editor = combo;
      break;
    }
    case ipeListBox: {
      auto* list = make(new TListBox(this));
      list->Items()->Assign(parameter->ParamPromptValues());
      list->SetItemIndex(ItemIndexFor(value, list->Items()));
      editor = list;
      break;
    }
    case ipeEdit:
    default: {
      auto* edit = make(new TEdit(this));
      edit->SetText(VarToStr(value));
      editor = edit;
      break;
    }
    }
    editor->SetHint(parameter->Description());
    // editors_ runs parallel to asked_ by index, and TakeValues and Editor rely on that.
    editors_.push_back(editor);
    top += editor->Height() + 10;
  }
  // The two buttons stand side by side below the last row, at 65..140 and 145..220 in the
  // 250-pixel dialog.
  OKButton = Place<TButton>(this, this, "OKButton", 65, top + 10, kButtonWidth, kButtonHeight);
  OKButton->SetCaption(SButtonOK());
  OKButton->SetDefault(true);
  // A press ends ShowModal with this result, which AskParameters tests.
  OKButton->SetModalResult(mrOk);
  CancelButton =
      Place<TButton>(this, this, "CancelButton", 145, top + 10, kButtonWidth, kButtonHeight);
  CancelButton->SetCaption(SButtonCancel());
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  // Leaves 10 pixels above the buttons, 25 for them and 10 below.
  SetClientHeight(top + 45);
  DoCreate();
}

// Each editor's kind is found by dynamic_cast, and memo and edit both fall through to Text. A
// check box yields SBooleanTrue or SBooleanFalse, and a list or combo box yields its selected
// item's string. Every parameter therefore ends up with a string Variant, whatever type its value
// had before.
void TSMIParameterDialog::TakeValues() {
  for (size_t i = 0; i < asked_.size(); ++i) {
    TControl* editor = editors_[i];
    AnsiString text;
    if (auto* box = dynamic_cast<TCheckBox*>(editor))
      text = box->Checked() ? SBooleanTrue() : SBooleanFalse();
    else if (auto* combo = dynamic_cast<TComboBox*>(editor))
      text = combo->Items()->Strings(combo->ItemIndex());
    else if (auto* list = dynamic_cast<TListBox*>(editor))
      text = list->Items()->Strings(list->ItemIndex());
    else
      text = editor->Text();
    // An editor left empty gives an empty text (the run's required check counts it as missing).
    asked_[i]->Value = Variant(text);
  }
}

// ===== the import's user interface ==============================================================

std::unique_ptr<TSMIStatusWindow>
TSMIFormsUserInterface::OpenStatusWindow(TDataImportBaseComponent& import) {
  // The form is created with the application as its owner.
  auto* form = new TSMIStatusForm(Application(), import);
  auto window = std::make_unique<StatusWindow>(form);
  // Pending messages are handled and the mouse capture released before the window shows, so no
  // other window still holds the mouse.
  Application()->ProcessMessages();
  ReleaseCapture();
  form->Show();
  return window;
}

bool TSMIFormsUserInterface::AskParameters(TDataImportBaseComponent& import,
                                           const std::vector<TSMIParameter*>& asked) {
  // The import component owns the dialog, and the unique_ptr frees it on return, also when
  // TakeValues raises.
  const std::unique_ptr<TSMIParameterDialog> dialog =
      std::make_unique<TSMIParameterDialog>(&import, asked);
  // Any close other than OK returns false and leaves every parameter's value untouched.
  if (dialog->ShowModal() != mrOk) return false;
  dialog->TakeValues();
  return true;
}

void TSMIFormsUserInterface::ShowInformation(const AnsiString& text) {
  // The text is HTML-escaped so any markup characters in it show as written.
  UserPrompts().ShowHtmlMessage(HTMLEscape(text), AnsiString(), Application()->Title());
}

void TSMIFormsUserInterface::ShowError(const AnsiString& text) {
  Application()->MessageBox(text, Application()->Title(), MB_OK | MB_ICONERROR);
}

void TSMIFormsUserInterface::SetWaitCursor(bool busy) {
  Screen()->SetCursor(busy ? crHourGlass : crDefault);
}

TComponent* TSMIFormsUserInterface::FindForm(const AnsiString& name) {
  TScreen* screen = Screen();
  // The first form whose name matches without regard to letter case is returned, and nullptr when
  // none does.
  for (int i = 0; i < screen->FormCount(); ++i)
    if (SameText(screen->Forms(i)->Name(), name)) return screen->Forms(i);
  return nullptr;
}

AnsiString TSMIFormsUserInterface::ApplicationTitle() {
  return Application()->Title();
}

namespace {
// A single instance, created on the first call and kept for the program's run, so the pointer
// handed to SetImportUserInterface stays valid.
TSMIFormsUserInterface& FormsUserInterface() {
  static TSMIFormsUserInterface ui;
  return ui;
}
} // namespace

void InstallImportForms() {
  SetImportUserInterface(&FormsUserInterface());
}

void UninstallImportForms() {
  // Clears only when this interface is still the installed one, so an interface installed since
  // then stays in place.
  if (&ImportUserInterface() == &FormsUserInterface()) SetImportUserInterface(nullptr);
}
