// The file dialogs' German list texts.
#include "platform/ui/FileListTexts.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtGui/QFileSystemModel>

namespace file_list_texts {

namespace {

// Built once, on the first call, and shared by every later call; the German locale groups
// thousands with a dot and writes decimals with a comma, whatever locale the process runs under.
const QLocale& German() {
  static const QLocale locale(QLocale::German, QLocale::Germany);
  return locale;
}

// Follows the order of the file-system model's columns, so a column number can be matched against
// these names directly.
enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

} // namespace

QString SizeText(qint64 bytes) {
  const QLocale& de = German();
  if (bytes < 0) return QString();
  if (bytes < 1024)
    return de.toString(bytes) + (bytes == 1 ? QStringLiteral(" Byte") : QStringLiteral(" Bytes"));
  // Rounded up: 1,025 bytes gives (1025 + 1023) / 1024 = 2 KB.
  const qint64 kb = (bytes + 1023) / 1024;
  if (kb < 10000) return de.toString(kb) + QStringLiteral(" KB");
  // The switch to MB comes at 10,238,977 bytes, the first size whose rounded-up KB reaches 10,000;
  // that size shows as "9,8 MB".
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  if (mb < 1024) return de.toString(mb, 'f', 1) + QStringLiteral(" MB");
  return de.toString(mb / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

QString TypeText(const QString& fileName, bool folder) {
  if (folder) return QStringLiteral("Dateiordner");
  static const QHash<QString, QString> names = {
      {QStringLiteral("txt"), QStringLiteral("Textdokument")},
      {QStringLiteral("log"), QStringLiteral("Textdokument")},
      {QStringLiteral("csv"), QStringLiteral("CSV-Datei")},
      {QStringLiteral("ini"), QStringLiteral("Konfigurationseinstellungen")},
      {QStringLiteral("xls"), QStringLiteral("Excel-Arbeitsmappe")},
      {QStringLiteral("xlsx"), QStringLiteral("Excel-Arbeitsmappe")},
      {QStringLiteral("rtf"), QStringLiteral("RTF-Dokument")},
      {QStringLiteral("htm"), QStringLiteral("HTML-Dokument")},
      {QStringLiteral("html"), QStringLiteral("HTML-Dokument")},
      {QStringLiteral("xml"), QStringLiteral("XML-Dokument")},
      {QStringLiteral("pdf"), QStringLiteral("PDF-Dokument")},
      {QStringLiteral("bmp"), QStringLiteral("Bitmap-Bild")},
      {QStringLiteral("jpg"), QStringLiteral("JPEG-Bild")},
      {QStringLiteral("jpeg"), QStringLiteral("JPEG-Bild")},
      {QStringLiteral("png"), QStringLiteral("PNG-Bild")},
      {QStringLiteral("gif"), QStringLiteral("GIF-Bild")},
      {QStringLiteral("zip"), QStringLiteral("ZIP-komprimierter Ordner")},
      {QStringLiteral("exe"), QStringLiteral("Anwendung")},
  };
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A leading dot names a hidden file, not an extension.
  if (dot <= 0 || dot + 1 >= fileName.size()) return QStringLiteral("Datei");
  // Lowered before the lookup, so "notes.TXT" finds "Textdokument". Only the part after the last
  // dot counts, so "a.tar.gz" looks up "gz".
  const QString extension = fileName.mid(dot + 1).toLower();
  const auto known = names.constFind(extension);
  if (known != names.constEnd()) return *known;
  // An unnamed extension is shown upper-cased, so "gz" gives "GZ-Datei".
  return extension.toUpper() + QStringLiteral("-Datei");
}

QString DateText(const QDateTime& time) {
  // An invalid time, such as an unknown modification date, gives an empty text.
  return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                        : QString();
}

QVariant GermanFileListModel::data(const QModelIndex& index, int role) const {
  // With any other source model, and for the name column, every cell passes through unchanged. So
  // do all roles except display and tooltip, which keeps icons and edit data as the source has
  // them.
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (files == nullptr || !index.isValid() || index.column() == NameColumn ||
      (role != Qt::DisplayRole && role != Qt::ToolTipRole))
    return QIdentityProxyModel::data(index, role);
  const QModelIndex source = mapToSource(index);
  switch (index.column()) {
  case SizeColumn:
    return files->isDir(source) ? QString() : SizeText(files->size(source));
  case TypeColumn:
    // The type is derived from the name in the same row, read from the name column of the source
    // index.
    return TypeText(files->fileName(source.siblingAtColumn(NameColumn)), files->isDir(source));
  case DateColumn:
    return DateText(files->lastModified(source));
  default:
    return QIdentityProxyModel::data(index, role);
  }
}

QVariant GermanFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Only horizontal display captions are replaced; other orientations, roles and sections fall
  // through to the source model.
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) switch (section) {
    case NameColumn:
      return QStringLiteral("Name");
    case SizeColumn:
      return QStringLiteral("Größe");
    case TypeColumn:
      return QStringLiteral("Typ");
    case DateColumn:
      return QStringLiteral("Änderungsdatum");
    default:
      break;
    }
  return QIdentityProxyModel::headerData(section, orientation, role);
}

} // namespace file_list_texts
