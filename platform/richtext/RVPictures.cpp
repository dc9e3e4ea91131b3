#include "platform/richtext/RVPictures.h"

#include "platform/richtext/RVTypes.h"

#include <QAbstractUndoItem>
#include <QTextBlock>
#include <QTextDocument>

#include <atomic>
#include <limits>
#include <mutex>

namespace rv_pictures {

namespace {

// Every picture by its number, for the painters and the printed copies of a document (which
// share the numbers but hold nothing). Painting may happen on a printing thread.
struct Registry {
  std::mutex mutex;
  std::unordered_map<long long, std::weak_ptr<const TPicture>> pictures;
  long long nextId = 1;
  long long liveCount = 0;
  long long liveBytes = 0;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry; // outlives the documents destroyed at exit
  return *registry;
}

} // namespace

TPicture::TPicture(long long id, QByteArray bytes) : id_(id), bytes_(std::move(bytes)) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  ++r.liveCount;
  r.liveBytes += bytes_.size();
}

TPicture::~TPicture() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  --r.liveCount;
  r.liveBytes -= bytes_.size();
  auto it = r.pictures.find(id_);
  if (it != r.pictures.end() && it->second.expired()) r.pictures.erase(it);
}

TPictureRef Make(const QByteArray& bytes) {
  Registry& r = TheRegistry();
  long long id;
  {
    std::lock_guard lock(r.mutex);
    id = r.nextId++;
  }
  auto picture = std::make_shared<const TPicture>(id, bytes);
  std::lock_guard lock(r.mutex);
  r.pictures[id] = picture;
  return picture;
}

TPictureRef Find(long long id) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.pictures.find(id);
  return it == r.pictures.end() ? nullptr : it->second.lock();
}

QVariant IdProperty(long long id) {
  if (id >= std::numeric_limits<int>::min() && id <= std::numeric_limits<int>::max())
    return QVariant(static_cast<int>(id));
  return QVariant(id);
}

QByteArray BytesOf(long long id) {
  const TPictureRef picture = Find(id);
  return picture ? picture->Bytes() : QByteArray();
}

long long LiveBytes() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.liveBytes;
}

std::unordered_set<long long> UsedIn(const QTextDocument* document) {
  std::unordered_set<long long> ids;
  // Only picture formats can name a picture, and a document has few formats: the fragments are
  // looked at only when one of them exists.
  bool any = false;
  for (const QTextFormat& f : document->allFormats())
    any = any || f.objectType() == RVObject::Picture;
  if (!any) return ids;
  for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
    for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (f.objectType() == RVObject::Picture)
        ids.insert(f.property(RVProp::PictureId).toLongLong());
    }
  return ids;
}

void TAnchors::Hold(const TPictureRef& picture) {
  if (document_ && picture) held_.emplace(picture->Id(), picture);
}

void TAnchors::ReleaseUnused(const std::vector<long long>& ids) {
  if (!document_ || ids.empty()) return;
  const std::unordered_set<long long> used = UsedIn(document_);
  for (long long id : ids)
    if (!used.contains(id)) held_.erase(id);
}

void TAnchors::Sweep(bool dropUnused) {
  if (!document_) return;
  std::unordered_map<long long, TPictureRef> kept;
  if (dropUnused)
    postponed_.clear();
  else
    kept = held_;
  for (long long id : UsedIn(document_)) {
    auto it = held_.find(id);
    TPictureRef picture = it != held_.end() ? it->second : Find(id);
    if (picture) kept.emplace(id, std::move(picture));
  }
  held_ = std::move(kept);
}

void TAnchors::CheckPostponed() {
  if (postponed_.empty()) return;
  std::vector<long long> ids;
  ids.swap(postponed_);
  ReleaseUnused(ids);
}

namespace {

class ReplacementStep : public QAbstractUndoItem {
public:
  ReplacementStep(std::shared_ptr<TAnchors> anchors, TPictureRef before, TPictureRef after)
      : anchors_(std::move(anchors)), before_(std::move(before)), after_(std::move(after)) {}
  // Qt drops a step when the history is cleared or a new edit cuts off the redo steps. The
  // picture it put in is then unused unless the text still shows it; the check waits until the
  // document is between edits (this runs in the middle of one).
  ~ReplacementStep() override {
    if (after_) anchors_->Postpone(after_->Id());
  }
  void undo() override { anchors_->Hold(before_); }
  void redo() override { anchors_->Hold(after_); }

private:
  std::shared_ptr<TAnchors> anchors_;
  TPictureRef before_, after_;
};

} // namespace

void RecordReplacement(QTextDocument* document, const std::shared_ptr<TAnchors>& anchors,
                       const TPictureRef& before, const TPictureRef& after) {
  if (!document->isUndoRedoEnabled()) return;
  document->appendUndoItem(new ReplacementStep(anchors, before, after));
}

} // namespace rv_pictures
