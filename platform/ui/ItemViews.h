#pragma once
// What the tree and list views over Qt's item views share: the control's colours on the view and
// image-list pictures as icons. Layer-internal.
#include "platform/ui/DeviceContext.h"
#include "platform/ui/Menus.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

namespace ui_views {

inline void ApplyPalette(QWidget* view, TWinControl* control) {
  QPalette palette = view->palette();
  palette.setColor(QPalette::Base, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Window, ui_graphics::ToQColor(control->Color()));
  palette.setColor(QPalette::Text, ui_graphics::ToQColor(control->Font()->Color()));
  palette.setColor(QPalette::Disabled, QPalette::Text, ui_graphics::ToQColor(clGrayText));
  palette.setColor(QPalette::Highlight, ui_graphics::ToQColor(clHighlight));
  palette.setColor(QPalette::HighlightedText, ui_graphics::ToQColor(clHighlightText));
  // An unfocused view keeps its selection visible in the button colour, as the platform's.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, ui_graphics::ToQColor(clBtnFace));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   ui_graphics::ToQColor(clWindowText));
  view->setPalette(palette);
  view->setFont(ui_graphics::ToQFont(*control->Font()));
}

// The picture at index of the list with its mask as transparency; a null pixmap without one.
inline QPixmap ImagePixmap(TCustomImageList* images, int index) {
  if (images == nullptr || index < 0 || index >= images->Count()) return {};
  TBitmap picture, mask;
  images->GetBitmap(index, &picture);
  images->GetMask(index, &mask);
  QImage image = picture.Data().image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((mask.Canvas()->Pixels(x, y) & 0xFFFFFF) != 0) image.setPixel(x, y, 0);
  return QPixmap::fromImage(image);
}

// The icon of an item: its picture, and another one while it is selected (-1: the same).
inline QIcon ImageIcon(TCustomImageList* images, int index, int selectedIndex = -1) {
  QPixmap normal = ImagePixmap(images, index);
  if (normal.isNull()) return {};
  QIcon icon(normal);
  if (selectedIndex >= 0 && selectedIndex != index) {
    QPixmap selected = ImagePixmap(images, selectedIndex);
    if (!selected.isNull()) icon.addPixmap(selected, QIcon::Selected);
  }
  return icon;
}

} // namespace ui_views
