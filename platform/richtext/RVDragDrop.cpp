// Drag and drop for the editor: drops of the formats the editor accepts, and its selection
// dragged out or moved within the document.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVRtf.h"
#include "platform/richtext/RVGraphics.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/QtBridge.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDropEvent>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtGui/QStyleHints>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdlib>

namespace {

// The editor whose selection is being dragged (a drop into it moves the text), and whether the
// drop landed there.
TRVEdit* g_dragSource = nullptr;
bool g_droppedIntoSource = false;

const QStringList& RtfTypes() {
  static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                 QStringLiteral("text/richtext")};
  return types;
}

QString RtfTypeOf(const QMimeData& data) {
  for (const QString& type : RtfTypes())
    if (data.hasFormat(type)) return type;
  return {};
}

enum class FileKind { None, Document, Rtf, Picture, Text };

FileKind KindOfFile(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == QLatin1String("rvf")) return FileKind::Document;
  if (ext == QLatin1String("rtf")) return FileKind::Rtf;
  if (ext == QLatin1String("txt")) return FileKind::Text;
  if (!QImageReader::imageFormat(path).isEmpty()) return FileKind::Picture;
  return FileKind::None;
}

// The dropped files, when every URL is a local file the editor can take.
bool LocalFiles(const QMimeData& data, QStringList& files) {
  if (!data.hasUrls()) return false;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile() || KindOfFile(url.toLocalFile()) == FileKind::None) return false;
    files << url.toLocalFile();
  }
  return !files.isEmpty();
}

bool WebAddresses(const QMimeData& data) {
  if (!data.hasUrls()) return false;
  for (const QUrl& url : data.urls())
    if (url.isLocalFile()) return false;
  return true;
}

// A picture file's bytes at the caret, keeping its kind; false when they are no picture.
bool InsertPictureBytes(TRVEdit& editor, const QByteArray& bytes) {
  try {
    std::unique_ptr<TGraphic> graphic =
        GraphicFromBytes(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    editor.InsertPicture(AnsiString(), graphic.get());
    return true;
  } catch (const Exception&) {
    return false;
  }
}

enum class DropKind { None, Document, Rtf, Files, Url, Picture, Text };

DropKind KindOfDrop(const TRVEdit& editor, const QMimeData& data) {
  const TRVDragDropFormats formats = editor.AcceptDragDropFormats;
  QStringList files;
  if (formats.Contains(rvddRVF) && editor.RVData().CanPasteRVF(data)) return DropKind::Document;
  if (formats.Contains(rvddRTF) && !RtfTypeOf(data).isEmpty()) return DropKind::Rtf;
  if (formats.Contains(rvddFiles) && LocalFiles(data, files)) return DropKind::Files;
  if (formats.Contains(rvddURL) && WebAddresses(data)) return DropKind::Url;
  if (formats.Contains(rvddBitmap) && data.hasImage()) return DropKind::Picture;
  if ((formats.Contains(rvddText) || formats.Contains(rvddUnicodeText)) && data.hasText() &&
      !data.hasUrls())
    return DropKind::Text;
  return DropKind::None;
}

// The editor's side of Qt's drag-and-drop events on its window.
class DropTarget : public QObject {
public:
  DropTarget(QWidget* widget, TRVEdit* editor) : QObject(widget), editor_(editor) {
    setObjectName(QStringLiteral("RVDropTarget"));
  }

  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* move = static_cast<QDragMoveEvent*>(event);
      if (editor_->CanAcceptDrop(*move->mimeData())) {
        move->setDropAction(g_dragSource == editor_ && !(move->modifiers() & Qt::ControlModifier)
                                ? Qt::MoveAction
                                : Qt::CopyAction);
        move->accept();
      } else {
        move->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QPoint global =
          static_cast<QWidget*>(parent())->mapToGlobal(drop->position().toPoint());
      const TPoint client = editor_->ScreenToClient(Point(global.x(), global.y()));
      // Within the editor the text moves, unless Ctrl asks for a copy.
      const bool move = g_dragSource == editor_ && !(drop->modifiers() & Qt::ControlModifier) &&
                        !editor_->ReadOnly();
      if (editor_->DropData(*drop->mimeData(), client.X, client.Y, move)) {
        if (g_dragSource == editor_) g_droppedIntoSource = true;
        drop->setDropAction(move ? Qt::MoveAction : Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    }
    default:
      return false;
    }
  }

private:
  TRVEdit* editor_;
};

} // namespace

bool TRVEdit::CanAcceptDrop(const QMimeData& data) const {
  return !ReadOnly() && KindOfDrop(*this, data) != DropKind::None;
}

bool TRVEdit::InsertRTF(const std::string& rtf) {
  if (ReadOnly()) return false;
  // Read into a scratch document on a copy of the sheet, then inserted in our own format, which
  // merges the styles and makes the insertion one undo step.
  TRVStyle sheet(nullptr);
  sheet.AssignStyles(*Style());
  TRVDocument scratch(&sheet);
  if (!LoadRTFFromString(scratch, rtf, RTFReadProperties.UnicodeMode)) return false;
  const QByteArray bytes = scratch.SaveRVFToBytes();
  TStringStream stream(AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  return InsertRVFFromStream(stream);
}

bool TRVEdit::DropData(const QMimeData& data, int x, int y, bool move) {
  const DropKind kind = ReadOnly() ? DropKind::None : KindOfDrop(*this, data);
  if (kind == DropKind::None) return false;
  const int target = PositionAt(x, y);
  if (target < 0) return false;
  QTextCursor& cursor = TextCursor();
  const int from = cursor.selectionStart(), to = cursor.selectionEnd();
  // A selection dropped onto itself stays where it is.
  if (move && target >= from && target <= to) return false;
  bool ok = true;
  auto endGroup = UndoGroupScope(rvutInsert);
  int at = target;
  if (move) {
    // The text goes first, so the drop point counts without it.
    DeleteSelection();
    if (target > to) at -= to - from;
  }
  cursor.setPosition(at);
  switch (kind) {
  case DropKind::Document:
    Edit([&] { ok = RVData().PasteRVF(data); });
    break;
  case DropKind::Rtf: {
    const QByteArray rtf = data.data(RtfTypeOf(data));
    ok = InsertRTF(std::string(rtf.constData(), static_cast<std::size_t>(rtf.size())));
    break;
  }
  case DropKind::Files: {
    QStringList files;
    LocalFiles(data, files);
    for (const QString& file : files) {
      QFile in(file);
      if (!in.open(QIODevice::ReadOnly)) {
        ok = false;
        continue;
      }
      const QByteArray bytes = in.readAll();
      switch (KindOfFile(file)) {
      case FileKind::Document: {
        TStringStream stream(AnsiString(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        ok = InsertRVFFromStream(stream) && ok;
        break;
      }
      case FileKind::Rtf:
        ok =
            InsertRTF(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))) && ok;
        break;
      case FileKind::Picture:
        ok = InsertPictureBytes(*this, bytes) && ok;
        break;
      case FileKind::Text:
        InsertTextW(QString::fromUtf8(bytes).toStdU16String());
        break;
      case FileKind::None:
        break;
      }
    }
    break;
  }
  case DropKind::Url: {
    QString text;
    for (const QUrl& url : data.urls())
      text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + url.toString();
    InsertTextW(text.toStdU16String());
    break;
  }
  case DropKind::Picture: {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qvariant_cast<QImage>(data.imageData()).save(&buffer, "PNG");
    ok = InsertPictureBytes(*this, png);
    break;
  }
  case DropKind::Text:
    InsertTextW(data.text().toStdU16String());
    break;
  case DropKind::None:
    break;
  }
  return ok;
}

void TRVEdit::CreateWnd() {
  TRVView::CreateWnd();
  QWidget* widget = Widget();
  if (widget == nullptr || widget->findChild<DropTarget*>(QString(), Qt::FindDirectChildrenOnly))
    return;
  widget->setAcceptDrops(true);
  widget->installEventFilter(new DropTarget(widget, this));
}

void TRVEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  dragPending_ = false;
  if (button == mbLeft && !shift.Contains(ssShift) && !shift.Contains(ssDouble) &&
      !Options.Contains(rvoDisallowDrag) && SelectionExists()) {
    // The caret position nearest the press, on the line pressed, between the selection's ends.
    const int position = PositionAt(x, y);
    const QTextCursor& c = TextCursor();
    const int start = c.selectionStart(), end = c.selectionEnd();
    const TRect at = PositionRect(position);
    const bool inside = y >= at.Top && y < at.Bottom &&
                        ((position > start && position < end) ||
                         (position == start && x >= at.Left) || (position == end && x <= at.Left));
    if (inside) {
      // A press inside the selection may start a drag: the selection stays until it is clear.
      dragPending_ = true;
      dragX_ = x;
      dragY_ = y;
      if (CanFocus() && !Focused()) SetFocus();
      return;
    }
  }
  TRVView::MouseDown(button, shift, x, y);
}

void TRVEdit::MouseMove(TShiftState shift, int x, int y) {
  if (dragPending_) {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    if (std::abs(x - dragX_) + std::abs(y - dragY_) >= distance) {
      dragPending_ = false;
      StartDrag();
    }
    return;
  }
  TRVView::MouseMove(shift, x, y);
}

void TRVEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (dragPending_ && button == mbLeft) {
    // No drag after all: the click puts the caret where it was made.
    dragPending_ = false;
    TRVView::MouseDown(button, shift, x, y);
  }
  TRVView::MouseUp(button, shift, x, y);
}

void TRVEdit::StartDrag() {
  QWidget* widget = Widget();
  if (widget == nullptr || !SelectionExists()) return;
  std::unique_ptr<QMimeData> all = RVData().SelectionToMimeData();
  auto data = std::make_unique<QMimeData>();
  const QString rvf = QString::fromLatin1(TRVDocument::RVFMimeType);
  if (all->hasFormat(rvf)) data->setData(rvf, all->data(rvf));
  data->setText(all->text());
  auto* drag = new QDrag(widget);
  drag->setMimeData(data.release());
  g_dragSource = this;
  g_droppedIntoSource = false;
  const Qt::DropActions actions =
      ReadOnly() ? Qt::DropActions(Qt::CopyAction) : (Qt::CopyAction | Qt::MoveAction);
  const Qt::DropAction done = drag->exec(actions, Qt::CopyAction);
  g_dragSource = nullptr;
  // Moved into another window: the text leaves this document (a move within it is done).
  if (done == Qt::MoveAction && !g_droppedIntoSource) DeleteSelection();
}
