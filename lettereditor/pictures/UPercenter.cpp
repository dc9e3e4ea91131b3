/*
 * Keeps at most one progress window, in a file-local pointer. ShowProgress creates it on first
 * use, owned by the application, then sets the text, the bar's range and position, and lets it
 * paint. StepProgress changes the window only while it exists. CloseProgress clears the pointer
 * before releasing the window, so a later ShowProgress builds a fresh window even while the old
 * one still waits to be freed. The constructor builds the controls in code and runs its own create
 * event.
 */
#include "lettereditor/pictures/UPercenter.h"

#include "common/MonitorPlacement.h"
#include "platform/rtl/CodePages.h"
#include "platform/ui/WindowOpacity.h"
#include "platform/ui/Windows.h"

#include <algorithm>

RP_IMPLEMENT_CLASS(TFPercenter, TForm) {}

namespace {

// Null before the first ShowProgress and after each CloseProgress.
TFPercenter* progressWindow = nullptr;

} // namespace

TFPercenter::TFPercenter(TComponent* owner) : TForm(owner) {
  // A window released a moment ago may still hold the name until the events in hand are done.
  if (owner == nullptr || owner->FindComponent("FPercenter") == nullptr) SetName("FPercenter");
  SetBorderStyle(bsNone);
  SetBorderWidth(3);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetColor(static_cast<TColor>(16744576));
  SetClientSize(317, 53);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetColor(clWhite);
  Panel1->SetCaption("");
  HTMLabel1 = new TSBHTM(this);
  HTMLabel1->SetName("HTMLabel1");
  HTMLabel1->SetParent(Panel1);
  HTMLabel1->SetBounds(5, 4, 300, 16);
  // Only touches HTMLabel1, which exists by now, so it can run before the bar is made.
  SetText("-");
  FlatProgressBar = new TProgressBar(this);
  FlatProgressBar->SetName("FlatProgressBar");
  FlatProgressBar->SetParent(Panel1);
  FlatProgressBar->SetBounds(5, 24, 300, 21);
  FlatProgressBar->SetColor(static_cast<TColor>(13303807));
  FlatProgressBar->SetMin(0);
  FlatProgressBar->SetMax(100);
  OnCreate = TNotifyEvent(this, [this](TObject* sender) { FormCreate(sender); });
  // OnCreate is set first so DoCreate runs FormCreate during construction.
  DoCreate();
}

void TFPercenter::FormCreate(TObject*) {
  // Qt paints every window double-buffered already.
  PlaceFormOnMonitor(this, true);
}

void TFPercenter::SetText(const AnsiString& text) {
  HTMLabel1->HTMLText()->SetText(text);
}

AnsiString TFPercenter::Text() const {
  AnsiString text = HTMLabel1->HTMLText()->Text();
  // Drops trailing line breaks, so a stored "Bilder\r\n" reads back as "Bilder".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

int SetWindowAlpha(TWinControl* window, int alpha) {
  return SetWindowOpacity(window, alpha) ? 1 : 0;
}

TFPercenter* ProgressWindow() {
  return progressWindow;
}

void ShowProgress(const AnsiString& text, int min, int max, int position) {
  if (progressWindow == nullptr) progressWindow = new TFPercenter(Application());
  progressWindow->SetText(text);
  TProgressBar* bar = progressWindow->FlatProgressBar;
  // Raising each value to 1 makes ShowProgress(t, 0, 0, 0) give range 1..1 at position 1.
  bar->SetMin(std::max(min, 1));
  bar->SetMax(std::max(max, 1));
  bar->SetPosition(std::max(position, 1));
  progressWindow->Show();
  SetWindowAlpha(progressWindow, 230);
  // Paints now, because the caller keeps the thread busy until the next step.
  DispatchPaintMessages();
}

void StepProgress(const AnsiString& text, int position) {
  if (progressWindow == nullptr) return;
  if (!text.empty()) progressWindow->SetText(text);
  progressWindow->FlatProgressBar->SetPosition(std::max(position, 1));
  DispatchPaintMessages();
}

void CloseProgress() {
  if (progressWindow == nullptr) return;
  TFPercenter* window = progressWindow;
  // Cleared first, so any call made while the window is being released finds no window.
  progressWindow = nullptr;
  window->Release();
}
