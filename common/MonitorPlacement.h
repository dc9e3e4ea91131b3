#pragma once
// Monitor placement: the host names the monitor its order window lies on; every form of the
// library is placed on that monitor and kept inside it. Also the set-up that every form of the
// library runs when it is created, and a form's size and position in the user settings.
#include "platform/rtl/Strings.h"
#include "platform/ui/Types.h"

#include <optional>
#include <vector>

class TCustomForm;
class TComponent;

// ---- the pure geometry ----------------------------------------------------------------------
// One placement question: a window's rectangle, the monitor to place it on, whether that is the
// primary one, the desktop work area, and whether the window wants to be centred.
struct TPlacementInput {
  TRect Window;
  TRect Monitor;
  bool IsPrimary = true;
  TRect WorkArea;
  bool Centre = false;
};
// The window's new rectangle (centred windows may shrink; others keep their size).
TRect PlaceRectOnMonitor(const TPlacementInput& input);

// True when the intersection is wider than half the window and higher than half of it.
bool IsMostlyOnMonitor(const TRect& monitor, const TRect& window);
// The index of the monitor to place on, from the preferred index, else from the window the
// user works in (the first monitor, in list order, that it lies mostly on); std::nullopt when
// none qualifies.
std::optional<int> ChooseTargetMonitor(int preferredIndex, const std::vector<TRect>& monitors,
                                       const std::optional<TRect>& activeWindow);

// ---- the library's routines -----------------------------------------------------------------
void SetPreferredMonitor(int index);
int PreferredMonitor();
// The monitor index to place on (std::nullopt: none); isPrimary tells whether it is index 0.
std::optional<int> GetTargetMonitor(bool& isPrimary);
TRect GetMonitorRect(int monitorIndex);
void GetWorkArea(TRect& rect);
void PlaceFormOnMonitor(TCustomForm* form, bool force);
// The rectangle a plain window (a common dialog) is to take; std::nullopt when no target
// monitor is known and the window stays where it is.
std::optional<TRect> PlaceWindowOnMonitor(const TRect& window);
void CenterFormInWorkArea(TCustomForm* form);
int MonitorRelativePos(TCustomForm* form, int coordinate, bool horizontal);
void DefaultFormSetup(TCustomForm* form, bool place);
int LoadFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& name,
                      int addDefault, int mode);
void SaveFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& name, int add,
                       int flag);

// The library's replaceable form set-up procedure (no routine of the library calls it).
using TFormSetupProc = void (*)(TCustomForm* form, bool place);
void SetFormSetupProc(TFormSetupProc proc);
void ClearFormSetupProc();
void CallFormSetupProc(TCustomForm* form, bool place);
