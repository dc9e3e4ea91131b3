#pragma once
// The in-memory table: a data set whose records live in memory, made from its FieldDefs when it
// opens (or from its persistent fields when it has no definitions).
//
// Records are kept compact: each one is a single block holding its identity, a null bit per
// field, the fixed-width values and the texts and bytes packed one after the other (with
// 1-, 2- or 4-byte end offsets, whichever the record's texts need). A record of eight short
// string fields costs well under a hundred bytes, whatever Size the fields allow. Only the
// record being edited is held unpacked.
//
// Closing keeps the records; opening again with the same field layout (names, types, sizes)
// shows them again, a changed layout starts empty.
#include "platform/data/DB.h"
#include "platform/data/FieldTypes.h"

#include <memory>

class TMemTable : public TDataSet {
  RP_DECLARE_CLASS(TMemTable)
public:
  explicit TMemTable(TComponent* owner);
  ~TMemTable() override;

  // Removes every record (a pending edit is cancelled); bookmarks of the removed records become
  // invalid.
  void EmptyTable();

  bool GetFieldData(const TField* field, void* buffer) const override;
  void SetFieldData(TField* field, const void* buffer) override;
  void SetFieldText(TField* field, std::string_view text) override;
  bool SetFieldLatinText(TField* field, std::u16string_view text) override;

protected:
  void InternalOpen() override;
  void InternalClose() override;
  int ViewCount() const override;
  int ViewPosition() const override;
  void SetViewPosition(int index) override;
  void InternalRefresh() override;
  void InternalInitRecord() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  TBookmark InternalGetBookmark() const override;
  int BookmarkPosition(TBookmark bookmark) const override;
  int InternalCompareBookmarks(TBookmark a, TBookmark b) const override;
  int StoredCount() const override;
  void SetFilterCandidate(int storedIndex) override;
  int StoredToView(int storedIndex) const override;
  int ViewToStored(int viewIndex) const override;

private:
  struct Store;
  void SettleOn(int storedIndex);
  int FindStored(TBookmark bookmark) const;

  std::unique_ptr<Store> store_;
};
