#pragma once
// A private X server (Xvfb) with a window manager (openbox) for the tests that drive windows as a
// person does: by X-level input (XTest) and by the pixels the server shows. Started once per
// test program, before the program's Qt application exists (it sets DISPLAY and the xcb
// platform); the server goes when the program ends, however it ends.
#include "platform/rtl/Types.h"

#include <QtGui/QImage>

#include <string>

struct _XDisplay;

class TXSession {
public:
  // Starts the server on a free display number, or says why it could not (Ok() false).
  static TXSession& Start();

  bool Ok() const { return display_ != nullptr; }
  const std::string& Error() const { return error_; }

  void MoveTo(int x, int y);
  // Clicks and returns once the click reached the program (when it runs a Qt application).
  void Click(int x, int y, int button = 1);
  // Presses a key combination: names of X key symbols joined by "+" ("ctrl+a", "Return",
  // "shift+End"); "ctrl", "shift" and "alt" stand for the left keys.
  void Keys(const std::string& combination);
  // Types the characters (ASCII) one key at a time.
  void Type(const std::string& text);
  // Returns once the server has taken everything sent so far.
  void Sync();
  // The screen's pixels in a rectangle (screen coordinates).
  QImage Grab(const TRect& rect);

private:
  TXSession() = default;
  bool Launch();
  void Key(unsigned keySymbol, bool press);

  _XDisplay* display_ = nullptr;
  std::string error_;
};
