// QString conversion, the character classes and the lazily created QApplication.
#include "platform/ui/QtBridge.h"
#include "platform/ui/Windows.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <QtWidgets/QApplication>

#include <cstdlib>
#include <set>

namespace ui_bridge {

void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      throw Exception("The process already runs a Qt application without widgets");
    return;
  }
  // A host started without any display would make Qt abort; offscreen keeps it alive.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr &&
      std::getenv("WAYLAND_DISPLAY") == nullptr)
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "rasterpreise";
  static char* argv[] = {name, nullptr};
  // Deliberately never destroyed: the host keeps calling into the library after any of our
  // calls has ended, and Qt cannot be started twice in one process.
  static QApplication* application = new QApplication(argc, argv);
  application->setQuitOnLastWindowClosed(false);
  WatchApplicationState();
}

QString ToQString(const AnsiString& text) {
  QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
  QChar* data = out.data();
  for (std::size_t i = 0; i < text.size(); ++i)
    data[i] = QChar(static_cast<char16_t>(AnsiCharToWide(text[i])));
  return out;
}

AnsiString FromQString(const QString& text) {
  // By character, not by UTF-16 unit: a character beyond the 16-bit range (an emoji) is one "?".
  return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                        static_cast<std::size_t>(text.size())));
}

namespace {
std::set<int>& KeysDown() {
  static std::set<int> keys;
  return keys;
}
} // namespace

void NoteKeyState(int virtualKey, bool down) {
  if (down)
    KeysDown().insert(virtualKey);
  else
    KeysDown().erase(virtualKey);
}

bool KeyNotedDown(int virtualKey) {
  return KeysDown().count(virtualKey) != 0;
}

} // namespace ui_bridge

bool IsCharAlphaNumericW(WideChar ch) {
  return QChar(ch).isLetterOrNumber();
}
