/*
 * Reads and replaces the clipboard's plain text through Qt's clipboard, making sure the Qt
 * application exists before each access.
 */
#include "platform/ui/QtBridge.h"
#include "platform/ui/Windows.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

AnsiString GetClipboardText() {
  ui_bridge::EnsureApplication();
  return ui_bridge::FromQString(QGuiApplication::clipboard()->text());
}

void SetClipboardText(const AnsiString& text) {
  ui_bridge::EnsureApplication();
  QGuiApplication::clipboard()->setText(ui_bridge::ToQString(text));
}
