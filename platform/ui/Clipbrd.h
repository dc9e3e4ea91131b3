#pragma once
// The clipboard's picture format (the platform's bitmap format); its text lives in Windows.h.
// A picture of another kind goes onto the clipboard as the bitmap it draws.
#include "platform/ui/Graphics.h"

// True while the clipboard holds a picture.
bool ClipboardHasPicture();
void SetClipboardPicture(TGraphic* graphic);
// Reads the clipboard's picture into bitmap; False (bitmap untouched) when it holds none.
bool GetClipboardPicture(TBitmap& bitmap);
