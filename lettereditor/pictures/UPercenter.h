#pragma once
// The progress window of long picture work: a small borderless, semi-transparent window on top
// with an HTML text and a progress bar. At most one exists.
#include "common/SB_htmlabel.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"

class TFPercenter : public TForm {
  RP_DECLARE_CLASS(TFPercenter)
public:
  explicit TFPercenter(TComponent* owner);

  TPanel* Panel1;
  TSBHTM* HTMLabel1;
  TProgressBar* FlatProgressBar;

  // The label's text (HTML).
  void SetText(const AnsiString& text);
  AnsiString Text() const;

private:
  void FormCreate(TObject* sender);
};

// Makes the window semi-transparent (alpha 0..255); 0 when the window system cannot.
int SetWindowAlpha(TWinControl* window, int alpha);
// Shows the window (made when none exists) with the text and the bar's range and position (each
// at least 1), at alpha 230, and lets it paint.
void ShowProgress(const AnsiString& text, int min, int max, int position);
// Updates the shown window: the text unless empty, the position (at least 1).
void StepProgress(const AnsiString& text, int position);
// Releases the window (freed once the events in hand are handled).
void CloseProgress();
// The window while one exists.
TFPercenter* ProgressWindow();
