#pragma once
// The bytes of the document's pictures live outside Qt's character formats. Qt keeps every
// format a document ever used until the document is cleared, so bytes inside a format would
// stay for good once a picture is replaced. A format names its picture by a number instead; the
// bytes stay alive while something holds them: the document whose text may use them (its
// anchors) and the undo steps that can bring a replaced picture back.
#include <QByteArray>
#include <QVariant>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QTextDocument;

namespace rv_pictures {

class TPicture {
public:
  TPicture(long long id, QByteArray bytes);
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;
  long long Id() const { return id_; }
  const QByteArray& Bytes() const { return bytes_; }

private:
  long long id_;
  QByteArray bytes_;
};
using TPictureRef = std::shared_ptr<const TPicture>;

// A new picture under a number of its own.
TPictureRef Make(const QByteArray& bytes);
// The picture of a number while anything holds it (else null).
TPictureRef Find(long long id);
// The bytes of a number; empty when nothing holds the picture any more.
QByteArray BytesOf(long long id);

// A picture number as a format property. Qt's format collection finds a format by a hash that
// takes the value of an int property but only the type name of a long long one: formats that
// differ in a long long alone share one hash, and each new picture's format was compared with
// every picture's before it.
QVariant IdProperty(long long id);

// The bytes of the pictures alive in this process, for the tests and benchmarks of memory use.
long long LiveBytes();

// The picture numbers that the text of a QTextDocument uses (table cells included).
std::unordered_set<long long> UsedIn(const QTextDocument* document);

// The pictures one document holds for its text. Undo steps that replace a picture share it,
// since Qt may drop them (redo cut off, history cleared) while the document lives on or after
// it is gone.
class TAnchors {
public:
  explicit TAnchors(const QTextDocument* document) : document_(document) {}
  void Hold(const TPictureRef& picture);
  // Lets go of the given pictures that the text does not use.
  void ReleaseUnused(const std::vector<long long>& ids);
  // Holds what the text uses (pictures that came in with copied text) and, with dropUnused,
  // lets go of the rest: only right when no undo step can bring text back.
  void Sweep(bool dropUnused = true);
  // Pictures that an undo step dropped; checked once the document is between edits.
  void Postpone(long long id) {
    if (document_) postponed_.push_back(id);
  }
  void CheckPostponed();
  // The document is being destroyed: nothing may look into it any more.
  void Detach() {
    document_ = nullptr;
    held_.clear();
    postponed_.clear();
  }

private:
  const QTextDocument* document_;
  std::unordered_map<long long, TPictureRef> held_;
  std::vector<long long> postponed_;
};

// Puts the replacement of picture `before` by `after` into the document's undo history (the
// open edit block): while the step lives it holds both pictures, and undoing or redoing it
// holds again the one it shows.
void RecordReplacement(QTextDocument* document, const std::shared_ptr<TAnchors>& anchors,
                       const TPictureRef& before, const TPictureRef& after);

} // namespace rv_pictures
