// uishots OUTDIR: renders the product's controls (and dialogs, as they come) in their main
// states offscreen to PNG files named CONTROL_STATE.png, for people to look at.
//
// What it shows is one table: a row per control and state, with the client size of the form it
// sits on and a function that builds the control on that form and puts it into that state.
// New controls and dialogs add their rows there.
#include "common/SB_htmlabel.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ListBoxes.h"
#include "platform/ui/StdCtrls.h"

#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Shot {
  const char* Control;
  const char* State;
  int Width, Height;
  std::function<void(TForm& form)> Build;
};

template <class T> T* Place(TForm& form, int left, int top, int width, int height) {
  auto* control = new T(&form);
  control->SetParent(&form);
  control->SetBounds(left, top, width, height);
  return control;
}

// An HTML label across the top of the form, sized to its markup (UTF-8 here).
TSBHTM* HtmlLabel(TForm& form, const AnsiString& markup) {
  auto* label = Place<TSBHTM>(form, 0, 0, form.ClientWidth(), 20);
  label->SetAlign(alTop);
  label->SetAutoSizeType(asVertical);
  label->SetAutoSizing(true);
  label->HTMLText()->SetTextStr(markup);
  return label;
}

const std::vector<Shot>& Shots() {
  static const std::vector<Shot> shots = {
      {"TLabel", "normal", 160, 30,
       [](TForm& form) {
         Place<TLabel>(form, 8, 8, 140, 16)->SetCaption(Utf8ToAnsi("Breite (Höhe)"));
       }},
      {"TEdit", "focused", 160, 37,
       [](TForm& form) {
         auto* edit = Place<TEdit>(form, 8, 8, 140, 21);
         edit->SetText("1000");
         edit->SetFocus();
       }},
      {"TEdit", "disabled", 160, 37,
       [](TForm& form) {
         auto* edit = Place<TEdit>(form, 8, 8, 140, 21);
         edit->SetText("1000");
         edit->SetEnabled(false);
       }},
      {"TButton", "default", 100, 41,
       [](TForm& form) {
         auto* button = Place<TButton>(form, 8, 8, 75, 25);
         button->SetCaption("OK");
         button->SetDefault(true);
       }},
      {"TPanel", "raised", 120, 60,
       [](TForm& form) { Place<TPanel>(form, 8, 8, 104, 44)->SetCaption("Panel"); }},
      {"TCheckBox", "checked", 160, 33,
       [](TForm& form) {
         auto* box = Place<TCheckBox>(form, 8, 8, 140, 17);
         box->SetCaption(Utf8ToAnsi("&Rückfrage"));
         box->SetChecked(true);
       }},
      {"TCheckBox", "unchecked", 160, 33,
       [](TForm& form) { Place<TCheckBox>(form, 8, 8, 140, 17)->SetCaption("Nicht markiert"); }},
      {"TListBox", "selected-scrolling", 160, 120,
       [](TForm& form) {
         auto* list = Place<TListBox>(form, 8, 8, 144, 104);
         for (int i = 1; i <= 12; ++i)
           list->Items()->Add("Eintrag " + std::to_string(i));
         list->SetItemIndex(2);
         list->SetFocus();
       }},
      {"TSBHTM", "text-styles", 320, 80,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi(
                             "<B>fett</B> <I>kursiv</I> <U>unterstrichen</U> <S>durchgestrichen</S>"
                             "<BR><FONT FACE=\"Courier New\" SIZE=\"4\" COLOR=\"#C00000\">Schrift "
                             "und Farbe</FONT> <FONT COLOR=\"clnavy\" BGCOLOR=\"clyellow\">"
                             "Hintergrund</FONT> <BLINK>unsichtbar</BLINK>"));
       }},
      {"TSBHTM", "paragraphs", 320, 120,
       [](TForm& form) {
         HtmlLabel(form,
                   Utf8ToAnsi("<P ALIGN=\"CENTER\">zentriert</P><P ALIGN=\"RIGHT\">rechts</P>"
                              "<P ALIGN=\"LEFT\" INDENT=\"20\">eingerückt um 20 Punkte</P>"
                              "<P INDENT=\"0\" BGCOLOR=\"clinfobk\">Absatz mit Hintergrund</P>"
                              "<HR>vor<IND X=\"120\">ab 120"));
       }},
      {"TSBHTM", "lists", 320, 90,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi("<UL><LI>erste Ebene<BR><UL><LI>zweite Ebene<BR><LI>noch eine"
                                    "</UL><BR><LI>wieder erste</UL>"));
       }},
      {"TSBHTM", "effects", 320, 90,
       [](TForm& form) {
         HtmlLabel(form,
                   Utf8ToAnsi("<HI>markiert</HI> <SHAD>Schatten</SHAD> H<SUB>2</SUB>O "
                              "m<SUP>2</SUP> <E>Fehlerwelle</E><BR>&lt;B&gt; &amp; &euro; &copy; "
                              "&sect; 3 < 4<BR><BR><BR><R \"20\">gedreht</R>"));
       }},
      {"TSBHTM", "links-and-icons", 320, 70,
       [](TForm& form) {
         HtmlLabel(form, Utf8ToAnsi("<IMG SRC=\"SSYS:3\"> Ordner, <IMG SRC=\"LSYS:brief.txt\" "
                                    "ALIGN=\"MIDDLE\"> Textdatei<BR>Mehr unter "
                                    "<A HREF=\"http://example.invalid/hilfe\">der Hilfe</A>."));
       }},
      {"TSBHTM", "message", 320, 60,
       [](TForm& form) {
         // Outside text goes into the markup escaped, as the message box puts it there.
         HtmlLabel(form, Utf8ToAnsi("<B>Möglicher Fehler:</B><BR>") +
                             HTMLEscape(Utf8ToAnsi("Die Datei <C:\\Preise & Co.xls> fehlt.")));
       }},
      {"TSBHTM", "bevels", 320, 60,
       [](TForm& form) {
         TSBHTM* label =
             HtmlLabel(form, Utf8ToAnsi("Rahmen: <B>außen erhaben</B>, innen vertieft"));
         label->SetBevelOuter(bvRaised);
         label->SetBevelInner(bvLowered);
         label->SetBorderWidth(2);
       }},
  };
  return shots;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uishots OUTDIR\n");
    return 2;
  }
  const AnsiString folder = IncludeTrailingPathDelimiter(FromNativePath(argv[1]));
  if (!ForceDirectories(folder)) {
    std::fprintf(stderr, "uishots: cannot create %s\n", argv[1]);
    return 1;
  }
  int failures = 0;
  for (const Shot& shot : Shots()) {
    const AnsiString file = folder + shot.Control + "_" + shot.State + ".png";
    try {
      TForm form(nullptr);
      form.SetBorderStyle(bsNone);
      form.SetClientSize(shot.Width, shot.Height);
      form.Show();
      shot.Build(form);
      Application()->ProcessMessages();
      TBitmap picture;
      GrabWindow(&form, picture);
      if (!SaveBitmapToPng(picture, file)) throw Exception("cannot write " + file);
      form.Hide();
    } catch (const Exception& e) {
      std::fprintf(stderr, "uishots: %s %s: %s\n", shot.Control, shot.State, e.Message().c_str());
      ++failures;
    }
  }
  std::printf("uishots: %zu pictures in %s\n", Shots().size() - failures, argv[1]);
  return failures == 0 ? 0 : 1;
}
