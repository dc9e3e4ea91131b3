#include "common/MonitorPlacement.h"

#include "common/uUserMode.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Windows.h"

#include <algorithm>
#include <any>

namespace {
int preferredMonitor = -1;
// Holds the library's own set-up from load (constant initialisation, before any code runs) to
// unload.
TFormSetupProc formSetupProc = &DefaultFormSetup;
struct ClearedAtUnload {
  ~ClearedAtUnload() { ClearFormSetupProc(); }
} clearedAtUnload;

// The platform keeps at most this many monitors apart; a higher "Screen" value is a stray one.
constexpr int kHighestMonitorIndex = 255;

std::vector<TRect> MonitorRects() {
  std::vector<TRect> rects;
  TScreen* screen = Screen();
  for (int i = 0; i < screen->MonitorCount(); ++i)
    rects.push_back(GetMonitorRect(i));
  return rects;
}

// Centres a size inside an area and shrinks it where it still reaches beyond the area's right
// or bottom edge. A window larger than the area would start above or left of it and keep most
// of its excess; it starts at the area's edge instead, so that it shrinks to the area.
TRect CentreInside(const TRect& area, int width, int height) {
  const int x = std::max(area.Left, area.Left + (area.Width() - width) / 2);
  const int y = std::max(area.Top, area.Top + (area.Height() - height) / 2);
  if (y + height > area.Bottom) height = area.Bottom - y;
  if (x + width > area.Right) width = area.Right - x;
  return Bounds(x, y, width, height);
}

// Pushes one coordinate back inside [low, high) for an extent of size.
int ClampInto(int position, int size, int low, int high) {
  if (position < low) position = low;
  if (position + size > high) position = std::max(low, high - size);
  return position;
}
} // namespace

// ---- geometry -------------------------------------------------------------------------------
bool IsMostlyOnMonitor(const TRect& monitor, const TRect& window) {
  const int width = std::min(monitor.Right, window.Right) - std::max(monitor.Left, window.Left);
  const int height = std::min(monitor.Bottom, window.Bottom) - std::max(monitor.Top, window.Top);
  return width > window.Width() / 2 && height > window.Height() / 2;
}

std::optional<int> ChooseTargetMonitor(int preferredIndex, const std::vector<TRect>& monitors,
                                       const std::optional<TRect>& activeWindow) {
  const int count = static_cast<int>(monitors.size());
  if (preferredIndex >= 0 && preferredIndex <= kHighestMonitorIndex && preferredIndex < count)
    return preferredIndex;
  if (!activeWindow) return std::nullopt;
  for (int i = 0; i < count; ++i)
    if (IsMostlyOnMonitor(monitors[static_cast<std::size_t>(i)], *activeWindow)) return i;
  return std::nullopt;
}

TRect PlaceRectOnMonitor(const TPlacementInput& in) {
  const TRect& m = in.Monitor;
  const int width = in.Window.Width();
  const int height = in.Window.Height();
  int x = in.Window.Left;
  int y = in.Window.Top;
  // A left edge outside the monitor is taken as relative to it (a position stored for another
  // monitor layout).
  if (in.Window.Right > m.Right || in.Window.Left < m.Left) x = in.Window.Left + m.Left;
  x = std::max(x, m.Left);
  if (in.Window.Bottom > m.Bottom) y = m.Top + m.Height() - height;
  if (in.Window.Top < m.Top) y = m.Top;
  if (in.Centre) return CentreInside(in.IsPrimary ? in.WorkArea : m, width, height);
  if (in.IsPrimary) {
    x = std::max(x, in.WorkArea.Left);
    y = std::max(y, 0); // the screen's top, not the work area's, as the library always did
    if (x + width > in.WorkArea.Right) x = std::max(0, in.WorkArea.Right - width);
    if (y + height > in.WorkArea.Bottom) y = std::max(0, in.WorkArea.Bottom - height);
  } else {
    // Taking the left as relative to a second monitor can push the window past its right edge
    // and off the desktop; keep it inside that monitor as the primary one keeps it inside the
    // work area.
    x = ClampInto(x, width, m.Left, m.Right);
    y = ClampInto(y, height, m.Top, m.Bottom);
  }
  return Bounds(x, y, width, height);
}

// ---- the library's routines -------------------------------------------------------------------
void SetPreferredMonitor(int index) {
  preferredMonitor = index;
}

int PreferredMonitor() {
  return preferredMonitor;
}

TRect GetMonitorRect(int monitorIndex) {
  TMonitor* monitor = Screen()->Monitors(monitorIndex);
  return Rect(monitor->Left(), monitor->Top(), monitor->Left() + monitor->Width(),
              monitor->Top() + monitor->Height());
}

void GetWorkArea(TRect& rect) {
  rect = PlatformServices().WorkArea();
}

std::optional<int> GetTargetMonitor(bool& isPrimary) {
  isPrimary = true;
  std::optional<TRect> active;
  TCustomForm* form = Screen()->ActiveForm();
  if (form == nullptr) form = Application()->MainForm();
  if (form != nullptr) active = form->BoundsRect();
  const std::optional<int> target = ChooseTargetMonitor(preferredMonitor, MonitorRects(), active);
  if (target) isPrimary = *target == 0;
  return target;
}

namespace {
// Steps shared by forms and plain windows: the monitor, the work area and the placement.
std::optional<TRect> PlaceOnTarget(const TRect& window, bool centre, bool requireTarget) {
  bool isPrimary = true;
  std::optional<int> target = GetTargetMonitor(isPrimary);
  TPlacementInput input;
  if (target) {
    input.Monitor = GetMonitorRect(*target);
  } else {
    if (requireTarget) return std::nullopt;
    TMonitor* monitor = Screen()->MonitorFromRect(window);
    if (monitor == nullptr) return std::nullopt;
    input.Monitor = Rect(monitor->Left(), monitor->Top(), monitor->Left() + monitor->Width(),
                         monitor->Top() + monitor->Height());
  }
  input.Window = window;
  input.IsPrimary = isPrimary;
  GetWorkArea(input.WorkArea);
  input.Centre = centre;
  return PlaceRectOnMonitor(input);
}
} // namespace

void PlaceFormOnMonitor(TCustomForm* form, bool force) {
  if (form == nullptr) return;
  if (!force && form->BorderStyle() == bsNone) return;
  const bool centre = form->Position() == poScreenCenter;
  const std::optional<TRect> placed = PlaceOnTarget(form->BoundsRect(), centre, false);
  if (!placed) return;
  // The platform would centre the form again when it shows.
  if (centre) form->SetPosition(poDesigned);
  form->SetBoundsRect(*placed);
}

std::optional<TRect> PlaceWindowOnMonitor(const TRect& window) {
  return PlaceOnTarget(window, false, true);
}

void CenterFormInWorkArea(TCustomForm* form) {
  TRect wa;
  GetWorkArea(wa);
  form->SetBounds(wa.Right / 2 - form->Width() / 2, wa.Bottom / 2 - form->Height() / 2,
                  form->Width(), form->Height());
}

int MonitorRelativePos(TCustomForm* form, int coordinate, bool horizontal) {
  const std::vector<TRect> monitors = MonitorRects();
  for (std::size_t i = 1; i < monitors.size(); ++i)
    if (IsMostlyOnMonitor(monitors[i], form->BoundsRect()))
      return coordinate - (horizontal ? monitors[i].Left : monitors[i].Top);
  return coordinate;
}

void DefaultFormSetup(TCustomForm* form, bool place) {
  form->SetHelpContext(1);
  if (place && form->BorderStyle() != bsNone) PlaceFormOnMonitor(form, false);
  TClass wrapperClass = GetClass("TColorWrapper");
  if (wrapperClass == nullptr || !wrapperClass->CanCreate()) return;
  std::unique_ptr<TObject> wrapper(wrapperClass->Create(nullptr));
  const TMethodInfo* method = wrapper->MethodAddress("SetProperties");
  if (method == nullptr) return;
  const std::any bound = method->Bind(wrapper.get());
  if (const auto* event = std::any_cast<TEvent<void(TComponent*)>>(&bound)) (*event)(form);
}

namespace {
AnsiString PlacementName(TCustomForm* form, const AnsiString& name) {
  return name.empty() ? form->Name() : name;
}

// A stored size below what the form can be (nothing, or less than its minimum) is no size the
// form ever had: it opened an invisible window and was stored again. The current size stays.
int Limited(int value, int current, int minimum, int maximum) {
  if (value <= 0 || (minimum != 0 && value < minimum)) return current;
  if (maximum != 0 && value > maximum) return maximum;
  return value;
}
} // namespace

int LoadFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& name,
                      int addDefault, int mode) {
  const AnsiString key = PlacementName(form, name);
  TRect wa;
  GetWorkArea(wa);
  const int w = form->Width(), h = form->Height();
  TPoint position{0, 0};
  switch (mode) {
  case 0:
    position = {wa.Right / 2 - w / 2, wa.Bottom / 2 - h / 2};
    break;
  case 1:
    position = {wa.Left, wa.Top};
    break;
  case 2:
    position = {wa.Right - w, wa.Top};
    break;
  case 3:
    position = {wa.Right - w, wa.Bottom - h};
    break;
  default:
    break;
  }
  const TSizeConstraints* limits = form->Constraints();
  form->SetWidth(Limited(ReadUserInteger(key + ".Width", w, folder, false), w, limits->MinWidth(),
                         limits->MaxWidth()));
  form->SetHeight(Limited(ReadUserInteger(key + ".Height", h, folder, false), h,
                          limits->MinHeight(), limits->MaxHeight()));
  if (mode != 4) {
    form->SetLeft(ReadUserInteger(key + ".Left", position.X, folder, false));
    form->SetTop(ReadUserInteger(key + ".Top", position.Y, folder, false));
  }
  const int result = ReadUserInteger(key + ".Add0", addDefault, folder, false);
  PlaceFormOnMonitor(form, false);
  return result;
}

void SaveFormPlacement(TCustomForm* form, const AnsiString& folder, const AnsiString& name, int add,
                       int flag) {
  const AnsiString key = PlacementName(form, name);
  const bool maximized = form->WindowState() == wsMaximized;
  if (maximized) {
    WriteUserInteger(key + ".Width", form->Width() - 4 * GetSystemMetrics(SM_CXEDGE), folder);
    WriteUserInteger(key + ".Height", form->Height() - 4 * GetSystemMetrics(SM_CYEDGE), folder);
  } else {
    WriteUserInteger(key + ".Width", form->Width(), folder);
    WriteUserInteger(key + ".Height", form->Height(), folder);
  }
  int left = 0, top = 0;
  if (flag == 1) {
    left = MonitorRelativePos(form, form->Left() + 50, true);
    top = MonitorRelativePos(form, form->Top() + 50, false);
  } else if (!maximized) {
    left = MonitorRelativePos(form, form->Left(), true);
    top = MonitorRelativePos(form, form->Top(), false);
  }
  WriteUserInteger(key + ".Left", left, folder);
  WriteUserInteger(key + ".Top", top, folder);
  if (add != -1) WriteUserInteger(key + ".Add0", add, folder);
}

void SetFormSetupProc(TFormSetupProc proc) {
  formSetupProc = proc;
}

void ClearFormSetupProc() {
  formSetupProc = nullptr;
}

void CallFormSetupProc(TCustomForm* form, bool place) {
  if (formSetupProc != nullptr) formSetupProc(form, place);
}
