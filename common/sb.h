#pragma once
// The HTML message box: one small always-on-top box through which the library shows every
// message ("Schließen") and asks every yes/no question ("Ja", "Nein"). Its texts are small HTML
// fragments or plain text with CR LF line breaks; an optional second text unfolds below the
// buttons when the user presses "Hilfe". Texts longer than 21 lines are shortened, keeping the
// last line.
#include "platform/rtl/Strings.h"
#include "platform/ui/Forms.h"

class TSBHTM;
class TPanel;
class TImage;
class TFlatButton;

class TFSB_BOX : public TForm {
  RP_DECLARE_CLASS(TFSB_BOX)
public:
  explicit TFSB_BOX(TComponent* owner);

  // The message (at the top) and the help text (on FP_help, shown once unfolded).
  TSBHTM* MessageLabel() const { return messageLabel_; }
  TSBHTM* HelpLabel() const { return helpLabel_; }

  TPanel* Pquestion;
  TImage* IquestionIcon;
  TFlatButton* FB_OK;     // "Ja"
  TFlatButton* FB_BREAK1; // "Nein"
  TFlatButton* FBhelpQ;
  TPanel* Pmsg;
  TImage* ImsgIcon;
  TFlatButton* FB_BREAK2; // "Schließen"
  TFlatButton* FBhelpS;
  TPanel* FP_help;

  AnsiString HelpText;
  bool LinkClicked = false;

  // Fills the box for a message ("Schließen") or a question ("Ja", "Nein") and puts the focus on
  // its first answer; an empty caption takes the application's title.
  void SetUp(const AnsiString& msg, const AnsiString& helpText, const AnsiString& caption,
             bool question);
  // Unfolds the help text below the buttons (what both "Hilfe" buttons do).
  void ShowHelp(TFlatButton* pressed);

protected:
  void Dispatch(TMessage& message) override;

private:
  void FormCreate(TObject* sender);
  void FormShow(TObject* sender);
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  void FormDeactivate(TObject* sender);
  void HelpClick(TObject* sender);
  void LinkOpened(TObject* sender);
  TPanel* VisibleButtonPanel() const;

  TSBHTM* messageLabel_ = nullptr;
  TSBHTM* helpLabel_ = nullptr;
};

// The markup the box shows for a text: CR LF and "<BR>" (any letter case) both break lines, and
// after 21 lines a dotted line and the last line stand for the rest.
AnsiString FormatHtmlMessage(const AnsiString& text);
// "<B>Möglicher Fehler:</B><BR>", put before exception texts.
AnsiString PossibleErrorPrefix();
// A new box owned by the application object, placed on the chosen monitor.
TFSB_BOX* CreateMessageBox();

// Shows the message with "Schließen"; returns when the box is closed. An empty caption shows the
// application's title.
void ShowHtmlMessage(const AnsiString& msg, const AnsiString& helpText = {},
                     const AnsiString& caption = {});
// Asks with "Ja" and "Nein": True when the user answered "Ja".
bool AskHtmlQuestion(const AnsiString& msg, const AnsiString& helpText = {},
                     const AnsiString& caption = {});
