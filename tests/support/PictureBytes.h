#pragma once
// A picture's file bytes as the document model keeps them, for tests that put pictures into
// documents.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// A w x h PNG filled with one colour.
inline QByteArray PngBytes(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
