// Icons of the desktop's icon set, for pictures that name a file or an icon index.
#include "platform/rtl/Files.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/QtBridge.h"
#include "platform/ui/Windows.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileIconProvider>
#include <QtWidgets/QStyle>

#include <cctype>

namespace {

QIcon IconOf(const AnsiString& source) {
  // Only a source made entirely of digits counts as an icon index; anything else, the empty string
  // included, is treated as a path.
  bool number = !source.empty();
  for (char c : source)
    if (!std::isdigit(static_cast<unsigned char>(c))) number = false;
  QFileIconProvider provider;
  if (number) {
    // Only the first six digits are read, so std::stoi cannot overflow int; indices 3 and 4 get
    // the folder icon and every other number the plain file icon.
    const int index = std::stoi(source.substr(0, 6));
    if (index == 3 || index == 4) return provider.icon(QFileIconProvider::Folder);
    return provider.icon(QFileIconProvider::File);
  }
  const QString path = QString::fromStdString(ToNativePath(source));
  QFileInfo info(path);
  if (info.exists()) return provider.icon(info);
  // By the name alone: the icon of the type its extension stands for.
  QMimeDatabase types;
  QMimeType type = types.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
  if (!themed.isNull()) return themed;
  return provider.icon(QFileIconProvider::File);
}

} // namespace

bool GetSystemIconImage(const AnsiString& source, bool large, TBitmap& icon) {
  ui_bridge::EnsureApplication();
  QIcon qicon = IconOf(source);
  // Large asks for a 32-pixel square icon, small for 16; a null icon or an empty pixmap falls back
  // to the style's standard file icon.
  const int size = large ? 32 : 16;
  QImage image;
  if (!qicon.isNull()) image = qicon.pixmap(size, size).toImage();
  if (image.isNull()) {
    QStyle* style = QApplication::style();
    image = style->standardIcon(QStyle::SP_FileIcon).pixmap(size, size).toImage();
  }
  if (image.isNull()) return false;
  // A pixmap can come back at a different size than asked, so it is scaled to exactly size by size
  // before it replaces the bitmap's image as 32-bit premultiplied ARGB.
  if (image.size() != QSize(size, size))
    image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  icon.SetPixelFormat(pf32bit);
  icon.Data().image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return true;
}
