#include "platform/richtext/RVPaint.h"

#include "platform/richtext/RVGraphics.h"
#include "platform/richtext/RVTypes.h"
#include "platform/ui/DeviceContext.h"

#include <QtCore/QCache>
#include <QtCore/QObject>
#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QTextDocument>
#include <QtGui/QTextObjectInterface>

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
      const int w = format.intProperty(RVProp::PictureWidth);
      const int h = format.intProperty(RVProp::PictureHeight);
      if (w > 0 && h > 0) return QSizeF(w, h);
      const QImage image = DecodedPicture(format.property(RVProp::PictureBytes).toByteArray());
      if (image.isNull()) return QSizeF(20, 20);
      if (w > 0) return QSizeF(w, double(image.height()) * w / std::max(1, image.width()));
      if (h > 0) return QSizeF(double(image.width()) * h / std::max(1, image.height()), h);
      return QSizeF(image.size());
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
      const QImage image = DecodedPicture(format.property(RVProp::PictureBytes).toByteArray());
      if (image.isNull()) {
        painter->setPen(QColor(128, 128, 128));
        painter->drawRect(rect.adjusted(0, 0, -1, -1));
        return;
      }
      painter->drawImage(rect, image);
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
};

} // namespace

QImage DecodedPicture(const QByteArray& bytes) {
  // Up to 64 MB of decoded pixels stay cached, the most recently used first.
  static QCache<QByteArray, QImage> cache(64 * 1024);
  if (bytes.isEmpty()) return QImage();
  if (QImage* hit = cache.object(bytes)) return *hit;
  LimitPictureMemory();
  auto* image = new QImage(QImage::fromData(bytes));
  const QImage result = *image;
  const qsizetype cost = std::max<qsizetype>(1, image->sizeInBytes() / 1024);
  cache.insert(bytes, image, cost);
  return result;
}

void InstallObjectPainter(QTextDocument* document) {
  auto* painter = new ObjectPainter(document);
  QAbstractTextDocumentLayout* layout = document->documentLayout();
  for (int type : {RVObject::Picture, RVObject::Break, RVObject::Control})
    layout->registerHandler(type, painter);
}
