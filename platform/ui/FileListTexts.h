#pragma once
// The file dialogs' list in the system's language: sizes, type names and dates as the rest of the
// product writes them, whatever locale the process runs under.
#include <QtCore/QDateTime>
#include <QtCore/QIdentityProxyModel>
#include <QtCore/QString>

namespace file_list_texts {

// "0 Bytes", "1 Byte", "1.023 Bytes", "12 KB", "1.024 KB", "1,5 MB", "2,0 GB": whole bytes below
// one KB, whole KB (rounded up, as a file of 1 byte takes a KB's place) below 10,000 KB, then
// one decimal of MB, from 1,024 MB of GB.
QString SizeText(qint64 bytes);
// A German name for the kind of file, from its extension: "Textdokument", "Excel-Arbeitsmappe",
// "Dateiordner" for folders, "XYZ-Datei" for extensions without a name of their own, "Datei"
// without an extension.
QString TypeText(const QString& fileName, bool folder);
// dd.MM.yyyy HH:mm in local time.
QString DateText(const QDateTime& time);

// Sits between a file-system model and a file dialog's views and writes the size, type and date
// columns (and the column captions) in German; everything else is the source model's.
class GermanFileListModel final : public QIdentityProxyModel {
public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
};

} // namespace file_list_texts
