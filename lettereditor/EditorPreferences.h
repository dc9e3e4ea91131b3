#pragma once
// The letter editor's few user preferences in the user settings store ("UserMode.INI", section
// "MODE", beside the host): how large an inserted picture may be before it is shrunk, whether
// shrunk pictures are sharpened, and how new tables look. Every read writes a missing key back
// with its default, so the file shows each setting after its first use. Values outside their
// range stay in the file as the user wrote them and are limited only where they are used.
#include "platform/rtl/Strings.h"

struct TPictureDim {
  int X = 0;
  int Y = 0;
};

// Keys, as they stand in the file (after the caller's prefix).
extern const char* const PictureDimXKey;
extern const char* const PictureDimYKey;
extern const char* const PicturesSharpenKey;
extern const char* const TablesDefaultColWidthKey;
extern const char* const TablesBorderlessKey;

// Largest picture width and height left unshrunk, each limited to 0..1000.
void ReadPictureDim(const AnsiString& prefix, int defaultX, int defaultY, TPictureDim& size);
void ClampPictureDim(TPictureDim& size);
bool ReadPicturesSharpen(const AnsiString& prefix);
// The best width of every cell of a new table: 50..500, 300 by default.
int ReadTableDefaultColWidth(const AnsiString& prefix);
bool ReadTablesBorderless(const AnsiString& prefix);
