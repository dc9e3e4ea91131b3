#pragma once
// The adapters that connect control events to script procedures. Each passes the event's
// arguments in order (objects as references, enumerations and sets as integers, characters as
// one-character strings) and reads var arguments back after the procedure ran.
#include "platform/ui/Controls.h"
#include "platform/ui/Forms.h"
#include "script/fs_iclasses.h"

#include <cstdint>

// TfsNotifyEvent (Sender) is the engine's own, in fs_iclasses.
using TfsMouseEvent =
    TfsEventAdapter<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TfsMouseMoveEvent = TfsEventAdapter<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TfsKeyEvent = TfsEventAdapter<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TfsKeyPressEvent = TfsEventAdapter<void(TObject* Sender, char& Key)>;
using TfsCloseEvent = TfsEventAdapter<void(TObject* Sender, TCloseAction& Action)>;
using TfsCloseQueryEvent = TfsEventAdapter<void(TObject* Sender, bool& CanClose)>;
using TfsCanResizeEvent =
    TfsEventAdapter<void(TObject* Sender, int& NewWidth, int& NewHeight, bool& Resize)>;
