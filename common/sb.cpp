#include "common/sb.h"

#include "common/SB_htmlabel.h"
#include "common/TFlatButtonUnit.h"
#include "common/TextRoutines.h"
#include "common/TextRoutinesWindows.h"
#include "common/MonitorPlacement.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Windows.h"

#include <cmath>
#include <memory>

RP_IMPLEMENT_CLASS(TFSB_BOX, TForm) {}

namespace {

constexpr int kClientWidth = 406;
constexpr int kClientHeight = 187;
constexpr int kPanelHeight = 35;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonTop = 5;
constexpr int kEdgeGap = 8;
constexpr int kLabelPadding = 6; // what the label adds to its text's height when it sizes itself
// The white border inside the labels, so that no text touches the box's edge or its buttons.
constexpr int kTextMargin = 4;
// The tag of "Nein": Enter on it answers No.
constexpr int kNoButtonTag = 50;
constexpr int kMaxLines = 21;

TPanel* ButtonPanel(TFSB_BOX* box, const char* name) {
  auto* panel = new TPanel(box);
  panel->SetName(name);
  panel->SetParent(box);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  panel->SetHeight(kPanelHeight);
  panel->SetAlign(alBottom);
  panel->SetVisible(false);
  return panel;
}

TFlatButton* Button(TFSB_BOX* box, TPanel* panel, const char* name, const char* caption, int left,
                    int result) {
  auto* button = new TFlatButton(box);
  button->SetName(name);
  button->SetParent(panel);
  button->SetBounds(left, kButtonTop, kButtonWidth, kButtonHeight);
  button->SetCaption(Utf8ToAnsi(caption));
  button->SetModalResult(result);
  button->SetTabStop(true);
  button->SetColor(clWhite);
  return button;
}

TSBHTM* HtmlLabel(TFSB_BOX* box, TWinControl* parent, const char* name) {
  auto* label = new TSBHTM(box);
  label->SetName(name);
  label->SetParent(parent);
  label->SetBounds(0, 0, parent->ClientWidth(), 20);
  label->SetAlign(alTop);
  label->SetAutoSizeType(asVertical);
  label->SetAutoSizing(true);
  label->SetBorderWidth(kTextMargin);
  return label;
}

// The 24 x 24 sign beside the buttons: a blue disc with a white "i" or "?".
TImage* Sign(TFSB_BOX* box, TPanel* panel, const char* name, const char* letter) {
  auto* image = new TImage(box);
  image->SetName(name);
  image->SetParent(panel);
  image->SetBounds(kEdgeGap, (kPanelHeight - 24) / 2, 24, 24);
  TBitmap* bitmap = image->Picture()->Bitmap();
  bitmap->SetSize(24, 24);
  TCanvas* canvas = bitmap->Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(Rect(0, 0, 24, 24));
  canvas->Brush()->SetColor(static_cast<TColor>(0xC0701E));
  canvas->Pen()->SetColor(static_cast<TColor>(0x8A4A10));
  canvas->Ellipse(1, 1, 23, 23);
  canvas->Font()->SetName("Arial");
  canvas->Font()->SetSize(12);
  canvas->Font()->SetStyle(TFontStyles{fsBold});
  canvas->Font()->SetColor(clWhite);
  canvas->Brush()->SetStyle(bsClear);
  const TSize size = canvas->TextExtent(letter);
  canvas->TextOut((24 - size.cx) / 2, (24 - size.cy) / 2, letter);
  return image;
}

// The label's height once laid out at its width: the same measure its paint sizes it by.
void LayOutLabel(TSBHTM* label) {
  TBitmap scratch;
  scratch.SetSize(1, 1);
  TCanvas* canvas = scratch.Canvas();
  canvas->Font()->Assign(label->Font());
  TRect area = label->ClientRect();
  InflateRect(area, -label->BorderWidth(), -label->BorderWidth());
  area.Bottom += 65535;
  THTMLRenderResult result;
  RenderHTML(canvas, label->GetHTMLString(), area, -1, -1, true, THTMLRenderSettings{}, result);
  label->SetHeight(result.YSize + kLabelPadding);
}

void SetMarkup(TSBHTM* label, const AnsiString& text) {
  label->HTMLText()->SetTextStr(FormatHtmlMessage(text));
  LayOutLabel(label);
}

} // namespace

TFSB_BOX::TFSB_BOX(TComponent* owner) : TForm(owner) {
  // A box may open while another one is still shown (a message about an opened link): like the
  // platform's forms, the second one takes a numbered name.
  AnsiString name = "FSB_BOX";
  for (int n = 1; owner != nullptr && owner->FindComponent(name) != nullptr; ++n)
    name = "FSB_BOX_" + std::to_string(n);
  SetName(name);
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetBorderWidth(2);
  SetColor(clWhite);
  SetFormStyle(fsStayOnTop);
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  SetClientSize(kClientWidth, kClientHeight);

  const int inner = kClientWidth - 2 * BorderWidth();
  const int answerLeft = inner - kEdgeGap - kButtonWidth;
  const int helpLeft = kEdgeGap + 24 + kEdgeGap;
  Pquestion = ButtonPanel(this, "Pquestion");
  IquestionIcon = Sign(this, Pquestion, "IquestionIcon", "?");
  FB_OK = Button(this, Pquestion, "FB_OK", "Ja", answerLeft - 6 - kButtonWidth, mrOk);
  FB_BREAK1 = Button(this, Pquestion, "FB_BREAK1", "Nein", answerLeft, mrCancel);
  FB_BREAK1->SetTag(kNoButtonTag);
  FBhelpQ = Button(this, Pquestion, "FBhelpQ", "Hilfe", helpLeft, mrNone);
  Pmsg = ButtonPanel(this, "Pmsg");
  ImsgIcon = Sign(this, Pmsg, "ImsgIcon", "i");
  FB_BREAK2 = Button(this, Pmsg, "FB_BREAK2", "Schließen", answerLeft, mrCancel);
  FBhelpS = Button(this, Pmsg, "FBhelpS", "Hilfe", helpLeft, mrNone);
  FP_help = ButtonPanel(this, "FP_help");
  FP_help->SetColor(clWhite);

  // The buttons take the arrow keys themselves; between "Ja" and "Nein" they move the focus.
  for (TFlatButton* answer : {FB_OK, FB_BREAK1})
    answer->OnLeftRightKeyPressed = TLeftRightKeyPressed(this, [this, answer](TObject*, bool) {
      (answer == FB_OK ? FB_BREAK1 : FB_OK)->SetFocus();
    });
  // The message's buttons consume Left and Right too; there the keys close the box as any key
  // without Shift, Ctrl or Alt does.
  for (TFlatButton* button : {FB_BREAK2, FBhelpS})
    button->OnLeftRightKeyPressed = TLeftRightKeyPressed(this, [this](TObject*, bool) {
      if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
        SetModalResult(mrCancel);
    });
  for (TFlatButton* help : {FBhelpQ, FBhelpS})
    help->OnClick = TNotifyEvent(this, [this](TObject* sender) { HelpClick(sender); });
  OnCreate = TNotifyEvent(this, [this](TObject* sender) { FormCreate(sender); });
  OnShow = TNotifyEvent(this, [this](TObject* sender) { FormShow(sender); });
  OnDeactivate = TNotifyEvent(this, [this](TObject* sender) { FormDeactivate(sender); });
  OnKeyDown = TKeyEvent(this, [this](TObject* sender, std::uint16_t& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  });
  DoCreate();
}

void TFSB_BOX::FormCreate(TObject*) {
  DefaultFormSetup(this, true);
  LinkClicked = false;
  messageLabel_ = HtmlLabel(this, this, "MessageLabel");
  helpLabel_ = HtmlLabel(this, FP_help, "HelpLabel");
  if (Screen()->Width() > 800) {
    messageLabel_->Font()->SetSize(10);
    helpLabel_->Font()->SetSize(10);
    Font()->SetSize(9);
    // Wider buttons for the larger font, still ending at the panel's right edge.
    for (TFlatButton* button : {FB_OK, FB_BREAK1, FBhelpQ, FB_BREAK2, FBhelpS}) {
      const int width = static_cast<int>(std::lround(button->Width() * 1.1));
      const bool rightEdge = button != FBhelpQ && button != FBhelpS;
      int left = button->Left();
      if (rightEdge) left -= (width - button->Width()) * (button == FB_OK ? 2 : 1);
      button->SetBounds(left, button->Top(), width, button->Height());
    }
  }
  for (TSBHTM* label : {messageLabel_, helpLabel_})
    label->OnLinkOpened = TNotifyEvent(this, [this](TObject* sender) { LinkOpened(sender); });
  for (TPanel* panel : {Pquestion, Pmsg})
    panel->SetColor(clBtnFace);
  Constraints()->SetMaxHeight(static_cast<int>(std::lround(Screen()->Height() * 0.7)));
}

TPanel* TFSB_BOX::VisibleButtonPanel() const {
  return Pquestion->Visible() ? Pquestion : Pmsg;
}

void TFSB_BOX::FormShow(TObject*) {
  SetColor(clWhite);
  LayOutLabel(messageLabel_);
  TPanel* panel = VisibleButtonPanel();
  panel->SetTop(messageLabel_->Top() + messageLabel_->Height() + 2);
  // The platform counts the border width outside the client area; here it lies inside it.
  SetClientHeight(messageLabel_->Height() + 37 + 2 * BorderWidth());
  ForceForegroundWindow(Handle());
}

void TFSB_BOX::SetUp(const AnsiString& msg, const AnsiString& helpText, const AnsiString& caption,
                     bool question) {
  FP_help->SetVisible(false);
  SetMarkup(messageLabel_, msg);
  (question ? Pquestion : Pmsg)->SetVisible(true);
  SetCaption(caption.empty() ? Application()->Title() : caption);
  (question ? FBhelpQ : FBhelpS)->SetVisible(!helpText.empty());
  HelpText = helpText;
  SetActiveControl(question ? FB_OK : FB_BREAK2);
}

void TFSB_BOX::ShowHelp(TFlatButton* pressed) {
  if (HelpText.empty()) return;
  SetMarkup(helpLabel_, HelpText);
  FP_help->SetHeight(helpLabel_->Height() + 5);
  // The help unfolds below the buttons.
  FP_help->SetTop(ClientHeight());
  SetClientHeight(ClientHeight() + FP_help->Height());
  if (pressed != nullptr) {
    // The focus leaves the button before it goes, to the answer beside it.
    if (pressed->Focused()) (pressed == FBhelpQ ? FB_OK : FB_BREAK2)->SetFocus();
    pressed->SetVisible(false);
  }
  FP_help->SetVisible(true);
}

void TFSB_BOX::HelpClick(TObject* sender) {
  ShowHelp(dynamic_cast<TFlatButton*>(sender));
}

void TFSB_BOX::LinkOpened(TObject*) {
  LinkClicked = true;
  SetModalResult(mrCancel);
}

void TFSB_BOX::FormKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
  if (key == VK_F1) {
    key = 0;
    return;
  }
  const bool plain = !shift.Contains(ssShift) && !shift.Contains(ssCtrl) && !shift.Contains(ssAlt);
  if (!Pquestion->Visible() && plain) SetModalResult(mrCancel);
  switch (key) {
  case VK_RETURN: {
    // Enter answers the button that has the focus: "Nein" says No, a "Hilfe" button unfolds the
    // help, anything else says Yes (or closes the message).
    TWinControl* focused = ActiveControl();
    if (focused == FBhelpQ || focused == FBhelpS) {
      SetModalResult(mrNone);
      ShowHelp(static_cast<TFlatButton*>(focused));
    } else {
      SetModalResult(focused != nullptr && focused->Tag() == kNoButtonTag ? mrCancel : mrOk);
    }
    key = 0;
    break;
  }
  case VK_ESCAPE:
    SetModalResult(mrCancel);
    key = 0;
    break;
  default:
    break;
  }
}

void TFSB_BOX::Dispatch(TMessage& m) {
  // Tab and the arrow keys would move the focus as dialog keys before the form's key preview
  // sees them; in a message box they close it like any other key without Shift, Ctrl or Alt.
  // The keys the preview answers itself (Enter, Escape, F1) and the shift keys go on.
  if (m.Msg == CM_CHILDKEY && !Pquestion->Visible()) {
    const int key = static_cast<int>(m.WParam);
    const bool plain =
        GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    const bool ownKey = key == VK_RETURN || key == VK_ESCAPE || key == VK_F1 || key == VK_SHIFT ||
                        key == VK_CONTROL || key == VK_MENU;
    if (plain && !ownKey) {
      SetModalResult(mrCancel);
      m.Result = 1;
      return;
    }
  }
  TForm::Dispatch(m);
}

void TFSB_BOX::FormDeactivate(TObject*) {
  // A box that is closing lets the activation go.
  if (!LinkClicked && ModalResult() == mrNone && Visible()) SetForegroundWindow(Handle());
}

AnsiString FormatHtmlMessage(const AnsiString& text) {
  AnsiString breaks = text;
  ReplaceAllText(breaks, "\r\n", "<BR>");
  ReplaceAllText(breaks, "<BR>", "\r\n");
  TStringList lines;
  lines.SetTextStr(breaks);
  AnsiString result;
  const int count = lines.Count();
  for (int i = 0; i < count; ++i) {
    if (i > 0) result += "<br>";
    result += lines[i];
    if (i == kMaxLines - 1 && i + 1 < count) {
      result += "<br>................<br>" + lines[count - 1];
      break;
    }
  }
  return result;
}

AnsiString PossibleErrorPrefix() {
  return Utf8ToAnsi("<B>Möglicher Fehler:</B><BR>");
}

TFSB_BOX* CreateMessageBox() {
  auto* box = new TFSB_BOX(Application());
  box->SetColor(clWhite);
  PlaceFormOnMonitor(box, false);
  return box;
}

void ShowHtmlMessage(const AnsiString& msg, const AnsiString& helpText, const AnsiString& caption) {
  std::unique_ptr<TFSB_BOX> box(CreateMessageBox());
  box->SetUp(msg, helpText, caption, false);
  box->ShowModal();
}

bool AskHtmlQuestion(const AnsiString& msg, const AnsiString& helpText, const AnsiString& caption) {
  std::unique_ptr<TFSB_BOX> box(CreateMessageBox());
  box->SetUp(msg, helpText, caption, true);
  return box->ShowModal() == mrOk;
}
