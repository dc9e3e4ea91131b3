// The document's item index across a typed or deleted character. Building the index walks every
// paragraph of the document; after a keystroke only the caret's paragraph (or the table around
// the caret) has changed, so the index takes that paragraph's items afresh and moves the items
// after it, which keeps the item query of every keystroke cheap on long documents.
#include "platform/richtext/RVDocument.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

TRVDocument::EditSpot TRVDocument::SpotBeforeEdit() const {
  EditSpot spot;
  if (indexGeneration_ != generation_ || cursor_.hasSelection()) return spot;
  QTextFrame* frame = cursor_.currentFrame();
  while (frame != nullptr && frame->parentFrame() != nullptr &&
         frame->parentFrame() != doc_->rootFrame())
    frame = frame->parentFrame();
  if (frame != nullptr && frame != doc_->rootFrame()) {
    spot.table = qobject_cast<QTextTable*>(frame);
    if (spot.table == nullptr) return spot;
    spot.tableStart = spot.table->firstPosition();
  }
  const QTextBlock block = cursor_.block();
  spot.indexed = true;
  spot.generation = indexGeneration_;
  spot.blockStart = block.position();
  spot.blockLength = block.length();
  spot.blockCount = doc_->blockCount();
  spot.characters = doc_->characterCount();
  return spot;
}

void TRVDocument::FollowEdit(const EditSpot& spot) {
  // Not indexed before, or indexed again meanwhile (a change handler asked): nothing to follow.
  if (!spot.indexed || indexGeneration_ != spot.generation) return;
  const int delta = doc_->characterCount() - spot.characters;
  std::vector<Item>& items = items_;
  auto firstFrom = [&](int position) {
    return std::lower_bound(items.begin(), items.end(), position,
                            [](const Item& item, int p) { return item.Start < p; });
  };
  std::vector<Item>::iterator after;
  if (spot.tableStart >= 0) {
    // A change inside a table: the table item grows or shrinks.
    if (spot.table == nullptr || spot.table->firstPosition() != spot.tableStart) return;
    auto item = firstFrom(spot.tableStart);
    if (item == items.end() || item->Table != spot.table) return;
    const int length = spot.table->lastPosition() - spot.table->firstPosition() + 1;
    if (length - item->Length != delta) return;
    item->Length = length;
    after = item + 1;
  } else {
    // A change inside one paragraph: its items are taken again.
    if (doc_->blockCount() != spot.blockCount) return;
    const QTextBlock block = doc_->findBlock(spot.blockStart);
    if (!block.isValid() || block.position() != spot.blockStart ||
        block.length() - spot.blockLength != delta)
      return;
    std::vector<Item> fresh;
    IndexBlock(block, fresh, nullptr);
    auto from = firstFrom(spot.blockStart);
    auto to = firstFrom(spot.blockStart + spot.blockLength);
    const auto at = from - items.begin();
    const auto count = static_cast<std::ptrdiff_t>(fresh.size());
    items.erase(from, to);
    items.insert(items.begin() + at, fresh.begin(), fresh.end());
    after = items.begin() + at + count;
  }
  for (; after != items.end(); ++after)
    after->Start += delta;
  indexGeneration_ = generation_;
}
