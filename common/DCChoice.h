#pragma once
// The choice edit family: the single-line text field of the system's own forms (flat frame,
// embedded button, check glyph, cue text, moves to the next control, validation on exit with
// an error balloon, edit mask, dragging text between fields) and the combo box built on it.
#include "platform/rtl/Events.h"
#include "platform/ui/Controls.h"

#include <cstdint>

// Frame style (property DrawStyle). The platform already has a TControlStyle (the set of
// control style flags), so this unit's frame-style type carries the unit's prefix.
enum TDCControlStyle { fcsNormal, fsFlat, fsNone, fsSingle };
// Kind of the embedded button.
enum TChoiceBtnStyle { btsForm, btsCombo, btsEllipsis, btsCustom };
// Whether the embedded button acts as a drop-down button.
enum TEventStyle { esNormal, esDropDown };

// Focus moves between fields: the handler may change where the focus goes or refuse the move.
// The flat button uses the same type.
using TSelectNext = TEvent<void(TWinControl*& SourceControl, TWinControl*& DestControl,
                                std::uint16_t CharCode, bool& Accept)>;
using TKillFocusEvent = TEvent<void(TObject* Sender, bool& StayOnControl)>;
using TGetErrorHint = TEvent<void(TObject* Sender, int ErrorCode, AnsiString& ErrorHint)>;
// Dragging selected text between choice edits.
using TDragOverDataEvent =
    TEvent<void(bool& Accept, TControl*& AControl, AnsiString& Data, const TPoint& ScreenPoints)>;
using TDragDropDataEvent = TDragOverDataEvent;
using TDragOverCancelEvent = TEvent<void(TControl*& AControl)>;

// Messages of the family (application range).
enum : unsigned {
  DCM_ERRORHINT = 0x65C, // wParam 0 hides the error balloon, 1 shows it (lParam: error code)
  DCM_POPUP = 0x65D,     // wParam 0 closes, 1 opens the combo box's drop-down list
  DCM_QUERYERROR = 0x65E // to the parent form and parent on exit: non-zero lets the focus go
};

// Error codes of the exit validation.
enum : int { DCERR_EMPTYNOTALLOWED = 60673, DCERR_NOTINLIST = 60674, DCERR_MASKMISMATCH = 60693 };
