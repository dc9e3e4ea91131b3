#pragma once
// Script bindings of fields, field definitions, data sets, data sources and parameters, and the
// adapters through which script procedures handle data-set and field events.
#include "platform/data/DB.h"
#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"

namespace fs_idbrtti {

class TFunctions : public TfsRTTIModule {
public:
  explicit TFunctions(TfsScript* script);
};

// Referred to by UseScriptGuiUnits, so that a program that runs scripts keeps this unit (and with
// it the module's registration).
void UseUnit();

} // namespace fs_idbrtti

using TfsDatasetNotifyEvent = TfsEventAdapter<void(TDataSet* DataSet)>;
using TfsFilterRecordEvent = TfsEventAdapter<void(TDataSet* DataSet, bool& Accept)>;
using TfsFieldGetTextEvent =
    TfsEventAdapter<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
