#include "platform/richtext/RVPaint.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVObjects.h"
#include "platform/richtext/RVPictures.h"
#include "platform/richtext/RVTypes.h"
#include "platform/ui/DeviceContext.h"

#include <QtCore/QBuffer>
#include <QtCore/QCache>
#include <QtCore/QObject>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextObjectInterface>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBreakSpace = 4; // pixels above and below a break line

class ObjectPainter : public QObject, public QTextObjectInterface {
public:
  explicit ObjectPainter(QObject* parent) : QObject(parent) {}

  // Without moc, the interface is found the way moc would answer: by its id.
  void* qt_metacast(const char* name) override {
    if (name != nullptr && std::strcmp(name, qobject_interface_iid<QTextObjectInterface*>()) == 0)
      return static_cast<QTextObjectInterface*>(this);
    return QObject::qt_metacast(name);
  }

  QSizeF intrinsicSize(QTextDocument* document, int, const QTextFormat& format) override {
    switch (format.objectType()) {
    case RVObject::Picture: {
      const double space = 2.0 * format.intProperty(RVProp::PictureSpacing);
      return PictureSize(format) + QSizeF(space, space);
    }
    case RVObject::Break: {
      const int width = std::max(1, format.intProperty(RVProp::BreakWidth));
      // The line spans the text width (less a little, so that it never wraps).
      const double available = document->textWidth() > 0 ? document->textWidth() - 1 : 100;
      return QSizeF(std::max(1.0, available), double(width) + 2 * kBreakSpace);
    }
    case RVObject::Control: {
      const int w = format.intProperty(RVProp::ControlWidth);
      const int h = format.intProperty(RVProp::ControlHeight);
      return QSizeF(w > 0 ? w : 80, h > 0 ? h : 22);
    }
    default:
      return QSizeF(0, 0);
    }
  }

  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                  const QTextFormat& format) override {
    switch (format.objectType()) {
    case RVObject::Picture: {
      const int space = format.intProperty(RVProp::PictureSpacing);
      DrawPicture(painter, rect.adjusted(space, space, -space, -space), format);
      return;
    }
    case RVObject::Break: {
      const int width = std::max(1, format.intProperty(RVProp::BreakWidth));
      const TColor colour = format.hasProperty(RVProp::BreakColor)
                                ? static_cast<TColor>(format.intProperty(RVProp::BreakColor))
                                : clNone;
      const QColor line = ui_graphics::ToQColor(colour == clNone ? clWindowText : colour);
      const QRectF bar(rect.left(), rect.top() + kBreakSpace, rect.width(), width);
      switch (static_cast<TRVBreakStyle>(format.intProperty(RVProp::BreakStyle))) {
      case rvbsRectangle:
        painter->setPen(line);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(bar.adjusted(0, 0, -1, -1));
        return;
      case rvbs3d:
        painter->fillRect(QRectF(bar.left(), bar.top(), bar.width(), 1),
                          ui_graphics::ToQColor(clBtnShadow));
        painter->fillRect(QRectF(bar.left(), bar.bottom() - 1, bar.width(), 1),
                          ui_graphics::ToQColor(clBtnHighlight));
        return;
      case rvbsLine:
        painter->fillRect(bar, line);
        return;
      }
      return;
    }
    case RVObject::Control: {
      painter->fillRect(rect, ui_graphics::ToQColor(clBtnFace));
      painter->setPen(ui_graphics::ToQColor(clBtnShadow));
      painter->drawRect(rect.adjusted(0, 0, -1, -1));
      painter->setPen(ui_graphics::ToQColor(clBtnText));
      painter->drawText(rect, Qt::AlignCenter, format.property(RVProp::ControlClass).toString());
      return;
    }
    default:
      return;
    }
  }

private:
  static QByteArray BytesOf(const QTextFormat& format) {
    return rv_pictures::BytesOf(format.property(RVProp::PictureId).toLongLong());
  }

  static QSizeF PictureSize(const QTextFormat& format) {
    const int w = format.intProperty(RVProp::PictureWidth);
    const int h = format.intProperty(RVProp::PictureHeight);
    if (w > 0 && h > 0) return QSizeF(w, h);
    const QSize natural = PictureNaturalSize(BytesOf(format));
    if (natural.isEmpty()) return QSizeF(20, 20);
    if (w > 0) return QSizeF(w, double(natural.height()) * w / natural.width());
    if (h > 0) return QSizeF(double(natural.width()) * h / natural.height(), h);
    return QSizeF(natural);
  }

  static void DrawPicture(QPainter* painter, const QRectF& rect, const QTextFormat& format) {
    const QSize shown(std::max(1, qRound(rect.width())), std::max(1, qRound(rect.height())));
    const QImage image = DisplayPicture(BytesOf(format), shown);
    if (image.isNull()) {
      painter->setPen(QColor(128, 128, 128));
      painter->drawRect(rect.adjusted(0, 0, -1, -1));
      return;
    }
    painter->drawImage(rect, image);
  }
};

} // namespace

QImage DecodedPicture(const QByteArray& bytes) {
  if (bytes.isEmpty()) return QImage();
  LimitPictureMemory();
  return QImage::fromData(bytes);
}

namespace {

// A picture's bytes are shared by every copy of its format, so their address and length tell
// the picture; the first and last bytes guard against a new picture at a freed address.
struct PictureKey {
  const char* data;
  qsizetype size;
  QByteArray head, tail;
  QSize shown;
  bool operator==(const PictureKey&) const = default;
};

size_t qHash(const PictureKey& key, size_t seed = 0) {
  return qHashMulti(seed, quintptr(key.data), key.size, key.head, key.tail, key.shown.width(),
                    key.shown.height());
}

PictureKey KeyOf(const QByteArray& bytes, const QSize& shown) {
  return {bytes.constData(), bytes.size(), bytes.left(64), bytes.right(64), shown};
}

} // namespace

QSize PictureNaturalSize(const QByteArray& bytes) {
  static QCache<PictureKey, QSize> sizes(4096);
  if (bytes.isEmpty()) return QSize();
  const PictureKey key = KeyOf(bytes, QSize());
  if (QSize* hit = sizes.object(key)) return *hit;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QSize size = reader.size();
  // What the reader would refuse to decode shows as an empty frame.
  if (!size.isValid() ||
      double(size.width()) * size.height() * 4 > double(kPictureMemoryLimitMB) * 1024 * 1024)
    size = QSize();
  sizes.insert(key, new QSize(size));
  return size;
}

QImage DisplayPicture(const QByteArray& bytes, const QSize& shown) {
  // Display copies up to 128 MB (a photograph shown at its own size fits), in kilobytes.
  static QCache<PictureKey, QImage> cache(kPictureMemoryLimitMB * 1024);
  if (bytes.isEmpty() || shown.isEmpty()) return QImage();
  const PictureKey key = KeyOf(bytes, shown);
  if (QImage* hit = cache.object(key)) return *hit;
  LimitPictureMemory();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Decoders that can (JPEG) decode straight at the smaller size.
  if (reader.size().isValid() && shown.width() < reader.size().width() &&
      shown.height() < reader.size().height())
    reader.setScaledSize(shown);
  QImage image = reader.read();
  if (!image.isNull() && image.size() != shown)
    image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  auto* kept = new QImage(image);
  cache.insert(key, kept, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  return image;
}

void InstallObjectPainter(QTextDocument* document) {
  auto* painter = new ObjectPainter(document);
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (int type : {RVObject::Picture, RVObject::Break, RVObject::Control})
    layout->registerHandler(type, painter);
}
