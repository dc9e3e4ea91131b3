#pragma once
// The records of a data set as texts, first to last, null fields as "<null>": what the import
// tests compare.
#include "platform/data/DB.h"

#include <vector>

using Records = std::vector<std::vector<AnsiString>>;

inline Records TableRecords(TDataSet* table) {
  Records records;
  if (!table->Active()) return records;
  for (table->First(); !table->Eof(); table->Next()) {
    std::vector<AnsiString> record;
    for (int k = 0; k < table->FieldCount(); ++k) {
      TField* field = table->Fields()->Fields(k);
      record.push_back(field->IsNull() ? AnsiString("<null>") : field->AsString());
    }
    records.push_back(record);
  }
  return records;
}
