#pragma once
// The platform's window and drawing interface as far as the system uses it: virtual keys, key
// state, system metrics, window handles (a windowed control's bridge), device contexts, regions,
// DrawText, DrawEdge and friends. Names and values are the platform's.
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Messages.h"
#include "platform/ui/PlatformServices.h"
#include "platform/ui/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A window: the handle of a windowed control (TWinControl::Handle). Opaque.
struct HWND__;
using HWND = HWND__*;
// A region (window shapes, clipping). Created by the Create*Rgn functions, freed by DeleteObject.
struct TRegionData;
using HRGN = TRegionData*;
using COLORREF = std::uint32_t;

// ---------------------------------------------------------------------------------------------
// Virtual keys

enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_CANCEL = 0x03,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_CLEAR = 0x0C,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_CAPITAL = 0x14,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_SELECT = 0x29,
  VK_PRINT = 0x2A,
  VK_EXECUTE = 0x2B,
  VK_SNAPSHOT = 0x2C,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_HELP = 0x2F,
  VK_LWIN = 0x5B,
  VK_RWIN = 0x5C,
  VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60,
  VK_NUMPAD1 = 0x61,
  VK_NUMPAD2 = 0x62,
  VK_NUMPAD3 = 0x63,
  VK_NUMPAD4 = 0x64,
  VK_NUMPAD5 = 0x65,
  VK_NUMPAD6 = 0x66,
  VK_NUMPAD7 = 0x67,
  VK_NUMPAD8 = 0x68,
  VK_NUMPAD9 = 0x69,
  VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B,
  VK_SEPARATOR = 0x6C,
  VK_SUBTRACT = 0x6D,
  VK_DECIMAL = 0x6E,
  VK_DIVIDE = 0x6F,
  VK_F1 = 0x70,
  VK_F2 = 0x71,
  VK_F3 = 0x72,
  VK_F4 = 0x73,
  VK_F5 = 0x74,
  VK_F6 = 0x75,
  VK_F7 = 0x76,
  VK_F8 = 0x77,
  VK_F9 = 0x78,
  VK_F10 = 0x79,
  VK_F11 = 0x7A,
  VK_F12 = 0x7B,
  VK_NUMLOCK = 0x90,
  VK_SCROLL = 0x91,
  VK_LSHIFT = 0xA0,
  VK_RSHIFT = 0xA1,
  VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3,
  VK_LMENU = 0xA4,
  VK_RMENU = 0xA5,
};

// Negative (high bit set) while the key is down, as the platform's GetKeyState.
std::int16_t GetKeyState(int virtualKey);

// ---------------------------------------------------------------------------------------------
// System metrics and parameters

enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CXCURSOR = 13,
  SM_CYCURSOR = 14,
  SM_CYMENU = 15,
  SM_CXFULLSCREEN = 16,
  SM_CYFULLSCREEN = 17,
  SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
  SM_CXDOUBLECLK = 36,
  SM_CYDOUBLECLK = 37,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXSMICON = 49,
  SM_CYSMICON = 50,
  SM_CYSMCAPTION = 51,
  SM_CXMENUCHECK = 71,
  SM_CYMENUCHECK = 72,
  SM_CXDRAG = 68,
  SM_CYDRAG = 69,
  SM_CMONITORS = 80,
  SM_CXFIXEDFRAME = SM_CXDLGFRAME,
  SM_CYFIXEDFRAME = SM_CYDLGFRAME,
  SM_CXSIZEFRAME = SM_CXFRAME,
  SM_CYSIZEFRAME = SM_CYFRAME,
};
// The platform's classic-look metrics (fixed table) and the screen sizes from the services.
int GetSystemMetrics(int index);

enum : unsigned { SPI_GETWORKAREA = 0x0030 };
// Only SPI_GETWORKAREA is served: the primary monitor's work area into *(TRect*)param.
bool SystemParametersInfo(unsigned action, unsigned uiParam, void* param, unsigned winIni);

// number * numerator / denominator rounded half away from zero; -1 for a zero denominator.
inline int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  long long d = denominator;
  const bool negative = (product < 0) != (d < 0);
  if (product < 0) product = -product;
  if (d < 0) d = -d;
  long long q = (product + d / 2) / d;
  return static_cast<int>(negative ? -q : q);
}

// ---------------------------------------------------------------------------------------------
// Device contexts (drawing)

enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};
constexpr std::uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6,
                        SRCINVERT = 0x00660046, NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009,
                        BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062, PATCOPY = 0x00F00021;

// DrawEdge.
enum : unsigned {
  BDR_RAISEDOUTER = 0x0001,
  BDR_SUNKENOUTER = 0x0002,
  BDR_RAISEDINNER = 0x0004,
  BDR_SUNKENINNER = 0x0008,
  BDR_OUTER = 0x0003,
  BDR_INNER = 0x000C,
  BDR_RAISED = 0x0005,
  BDR_SUNKEN = 0x000A,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER,
  EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER,
  EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER,
  BF_LEFT = 0x0001,
  BF_TOP = 0x0002,
  BF_RIGHT = 0x0004,
  BF_BOTTOM = 0x0008,
  BF_TOPLEFT = BF_TOP | BF_LEFT,
  BF_TOPRIGHT = BF_TOP | BF_RIGHT,
  BF_BOTTOMLEFT = BF_BOTTOM | BF_LEFT,
  BF_BOTTOMRIGHT = BF_BOTTOM | BF_RIGHT,
  BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM,
  BF_DIAGONAL = 0x0010,
  BF_MIDDLE = 0x0800,
  BF_SOFT = 0x1000,
  BF_ADJUST = 0x2000,
  BF_FLAT = 0x4000,
  BF_MONO = 0x8000,
};

int SaveDC(HDC dc);
bool RestoreDC(HDC dc, int saved);
int SetBkMode(HDC dc, int mode);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF SetTextColor(HDC dc, COLORREF color);
int SetROP2(HDC dc, int mode);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
bool MoveToEx(HDC dc, int x, int y, TPoint* previous);
bool LineTo(HDC dc, int x, int y);
// Fills the rectangle (right and bottom excluded) with a colour (system colours allowed).
void FillRect(HDC dc, const TRect& rect, TColor color);
void FrameRect(HDC dc, const TRect& rect, TColor color);
void InvertRect(HDC dc, const TRect& rect);
// Shapes with the selected pen and brush (right and bottom excluded; polylines without their
// last point).
bool Rectangle(HDC dc, int left, int top, int right, int bottom);
bool Ellipse(HDC dc, int left, int top, int right, int bottom);
bool RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
bool Polygon(HDC dc, const std::vector<TPoint>& points);
bool Polyline(HDC dc, const std::vector<TPoint>& points);
void DrawFocusRect(HDC dc, const TRect& rect);
bool DrawEdge(HDC dc, TRect& rect, unsigned edge, unsigned flags);
// Draws (or with DT_CALCRECT measures) text in the rectangle with the DC's font and text colour;
// returns the text height (with DT_VCENTER or DT_BOTTOM the offset from the rectangle's top to
// the bottom of the text). DT_MODIFYSTRING writes the shortened text to *modified when given.
int DrawText(HDC dc, const AnsiString& text, TRect& rect, unsigned format,
             AnsiString* modified = nullptr);
bool TextOut(HDC dc, int x, int y, const AnsiString& text);
bool GetTextExtentPoint32(HDC dc, const AnsiString& text, TSize& size);
bool GetTextMetrics(HDC dc, TTextMetric& metrics);
// Origin of the DC's logical coordinates (the platform's window origin).
bool SetWindowOrgEx(HDC dc, int x, int y, TPoint* previous);
bool OffsetWindowOrgEx(HDC dc, int dx, int dy, TPoint* previous);
// Clipping (logical coordinates). Results: the platform's region kinds.
enum : int { ERROR_REGION = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, TRect& rect);
bool BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            std::uint32_t rop);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, std::uint32_t rop);
// A device context drawing into a new bitmap of the given size (the platform's memory DC with a
// compatible bitmap selected); freed by DeleteDC together with its bitmap.
HDC CreateMemoryDC(int width, int height);
bool DeleteDC(HDC dc);

// Owner drawing (WM_DRAWITEM, WM_MEASUREITEM): the parent window gets them and reflects them to
// the control named in the structure as CN_DRAWITEM / CN_MEASUREITEM.
// Owner-draw control kinds, actions and item states of the platform's item structures.
enum : unsigned { ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4 };
enum : unsigned { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
enum : unsigned {
  ODS_SELECTED = 0x0001,
  ODS_GRAYED = 0x0002,
  ODS_DISABLED = 0x0004,
  ODS_CHECKED = 0x0008,
  ODS_FOCUS = 0x0010,
  ODS_DEFAULT = 0x0020,
  ODS_NOACCEL = 0x0100,
};

// A menu "handle" is the item whose children the menu shows.
class TMenuItem;
using HMENU = TMenuItem*;

// WM_DRAWITEM's LParam.
struct TDrawItemStruct {
  unsigned CtlType = 0;
  unsigned CtlID = 0;
  unsigned itemID = 0; // the item index (0xFFFFFFFF: no item, an empty list with the focus)
  unsigned itemAction = 0;
  unsigned itemState = 0;
  HWND hwndItem = nullptr;
  HMENU hwndMenu = nullptr; // ODT_MENU: the menu that holds the item (hwndItem stays empty)
  HDC hDC = nullptr;
  TRect rcItem;
  std::uintptr_t itemData = 0;
};

// WM_MEASUREITEM's LParam. There are no control ids here: hwndItem names the list (an addition
// of this layer; the parent finds the control by it).
struct TMeasureItemStruct {
  unsigned CtlType = 0;
  unsigned CtlID = 0;
  unsigned itemID = 0;
  unsigned itemWidth = 0;
  unsigned itemHeight = 0;
  std::uintptr_t itemData = 0;
  HWND hwndItem = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Regions

enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Corner width and height are the ellipse's diameters, as the platform takes them.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int cornerWidth,
                        int cornerHeight);
enum : int { ALTERNATE = 1, WINDING = 2 };
HRGN CreatePolygonRgn(const std::vector<TPoint>& points, int fillMode);
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
bool PtInRegion(HRGN region, int x, int y);
int GetRgnBox(HRGN region, TRect& box);
int OffsetRgn(HRGN region, int dx, int dy);
bool DeleteObject(HRGN region);

// ---------------------------------------------------------------------------------------------
// Windows

LRESULT SendMessage(HWND window, unsigned msg, WPARAM wParam, LPARAM lParam);
// Queued for the GUI thread's next message processing; False for a dead window.
bool PostMessage(HWND window, unsigned msg, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND window);
bool IsWindowVisible(HWND window);
bool EnableWindow(HWND window, bool enable);
HWND GetParent(HWND window);
bool GetWindowRect(HWND window, TRect& rect);
bool GetClientRect(HWND window, TRect& rect);
enum : unsigned {
  SWP_NOSIZE = 0x0001,
  SWP_NOMOVE = 0x0002,
  SWP_NOZORDER = 0x0004,
  SWP_NOREDRAW = 0x0008,
  SWP_NOACTIVATE = 0x0010,
  SWP_FRAMECHANGED = 0x0020,
  SWP_SHOWWINDOW = 0x0040,
  SWP_HIDEWINDOW = 0x0080,
  SWP_NOOWNERZORDER = 0x0200,
};
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));
// WM_WINDOWPOSCHANGED's LParam: where the window went (the platform's WINDOWPOS).
struct TWindowPos {
  HWND hwnd = nullptr;
  HWND hwndInsertAfter = nullptr;
  int x = 0, y = 0, cx = 0, cy = 0;
  unsigned flags = 0;
};
bool InvalidateRect(HWND window, const TRect* rect, bool erase);
bool UpdateWindow(HWND window);
// Dispatches the repaints that are due and nothing else (the PeekMessage loop over WM_PAINT):
// input, timers and posted messages stay queued.
void DispatchPaintMessages();
// A DC on the client area (GetDC) or on the whole window (GetWindowDC); freed by ReleaseDC.
// Window 0 (the screen) gives a scratch DC for measuring text.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// Takes ownership of the region.
int SetWindowRgn(HWND window, HRGN region, bool redraw);
HWND GetFocus();
HWND SetFocus(HWND window);
HWND GetCapture();
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND WindowFromPoint(TPoint screenPoint);

// The clipboard's text (its CF_TEXT form; empty when it holds no text), and text put onto it.
AnsiString GetClipboardText();
void SetClipboardText(const AnsiString& text);

// Mouse cursors. A cursor handle is the class library's cursor value (crArrow, crIBeam, ...).
using HCURSOR = int;
enum : int {
  IDC_ARROW = 32512,
  IDC_IBEAM = 32513,
  IDC_WAIT = 32514,
  IDC_CROSS = 32515,
  IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642,
  IDC_SIZENESW = 32643,
  IDC_SIZEWE = 32644,
  IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646,
  IDC_NO = 32648,
  IDC_HAND = 32649,
  IDC_APPSTARTING = 32650,
  IDC_HELP = 32651,
};
HCURSOR LoadCursor(std::nullptr_t instance, int cursorId);

// Window timers: WM_TIMER (WParam = id) reaches the window every interval, through the queue
// rules, until KillTimer or the window's end. An id already running for the window restarts.
std::uintptr_t SetTimer(HWND window, std::uintptr_t id, unsigned milliseconds, std::nullptr_t);
bool KillTimer(HWND window, std::uintptr_t id);

// The caret: one per program, owned by a window, drawn blinking (inverted) over the window's
// picture. A native edit draws its own text cursor, so a caret of its window is only kept.
bool CreateCaret(HWND window, std::nullptr_t bitmap, int width, int height);
bool DestroyCaret();
bool ShowCaret(HWND window);
bool HideCaret(HWND window);
bool SetCaretPos(int x, int y);
bool GetCaretPos(TPoint& point);
// The caret blinks at this interval (ms).
unsigned GetCaretBlinkTime();

// An icon of the desktop's icon set (the platform's system image list): source is an icon index
// (a number: 0 a document, 3 a closed and 4 an open folder, others a generic document) or a
// path, whose icon is looked up for an existing file or folder, else by its name and extension.
// Small icons are 16, large ones 32 pixels. False when there is no icon.
bool GetSystemIconImage(const AnsiString& source, bool large, TBitmap& icon);

// The platform's drag test: with the left button down at the screen point, waits (processing
// events) until the mouse leaves the drag rectangle (SM_CXDRAG x SM_CYDRAG around the point):
// true, or the button goes up (or a key is pressed): false.
bool DragDetect(HWND window, TPoint screenPoint);

// A drag image: a picture that follows the mouse on the desktop while something is dragged,
// its hot spot at the cursor. Begin takes a copy of the picture; Enter shows it, Move moves it
// (screen coordinates), Leave hides it, End ends the drag image.
bool BeginDragImage(const TBitmap& image, int hotSpotX, int hotSpotY);
bool DragImageEnter(HWND lockWindow, int x, int y);
bool DragImageMove(int x, int y);
bool DragImageLeave(HWND lockWindow);
void EndDragImage();
// Where the drag image shows now (screen rectangle); false while none shows.
bool DragImageRect(TRect& rect);
bool SetForegroundWindow(HWND window);
bool GetCursorPos(TPoint& point);
int MessageBox(HWND window, const AnsiString& text, const AnsiString& caption, unsigned flags);

// Whether a character is a letter or a digit, of any script (the platform's character classes).
bool IsCharAlphaNumericW(WideChar ch);
