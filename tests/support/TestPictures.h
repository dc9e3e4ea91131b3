#pragma once
// Picture files for tests, made in memory.
#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtGui/QColor>
#include <QtGui/QImage>

// The bytes of a PNG file of one colour.
inline QByteArray PngBytes(int width, int height, QColor colour = Qt::darkCyan) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}
