/*
 * Reads the letter editor's settings, each under the caller's prefix, and limits picture
 * dimensions and table column width to their ranges after reading.
 */
#include "lettereditor/EditorPreferences.h"

#include "common/uUserMode.h"

#include <algorithm>

const char* const PictureDimXKey = "TSetupDlg.LetterEditor.Pictures.Dim.X";
const char* const PictureDimYKey = "TSetupDlg.LetterEditor.Pictures.Dim.Y";
const char* const PicturesSharpenKey = "TSetupDlg.LetterEditor.Pictures.Sharpen";
const char* const TablesDefaultColWidthKey = "TSetupDlg.LetterEditor.Tables.DefaultColWidth";
const char* const TablesBorderlessKey = "TSetupDlg.LetterEditor.Tables.Borderless";

void ClampPictureDim(TPictureDim& size) {
  // Each side is limited separately: a stored 1500 becomes 1000, and -5 becomes 0.
  size.X = std::clamp(size.X, 0, 1000);
  size.Y = std::clamp(size.Y, 0, 1000);
}

void ReadPictureDim(const AnsiString& prefix, int defaultX, int defaultY, TPictureDim& size) {
  size.X = ReadUserInteger(prefix + PictureDimXKey, defaultX);
  size.Y = ReadUserInteger(prefix + PictureDimYKey, defaultY);
  ClampPictureDim(size);
}

bool ReadPicturesSharpen(const AnsiString& prefix) {
  return ReadUserBool(prefix + PicturesSharpenKey, true);
}

int ReadTableDefaultColWidth(const AnsiString& prefix) {
  // The clamp only changes the returned value: a stored 20 gives 50, 800 gives 500, and a missing
  // key gives 300.
  return std::min(500, std::max(50, ReadUserInteger(prefix + TablesDefaultColWidthKey, 300)));
}

bool ReadTablesBorderless(const AnsiString& prefix) {
  return ReadUserBool(prefix + TablesBorderlessKey, false);
}
