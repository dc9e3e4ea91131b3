#pragma once
// The insert actions besides links and files: a picture, a horizontal line, a symbol and page
// breaks.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVFileActions.h"

// Insert, object, background and display actions (URVInsertActions.cpp, URVObjectActions.cpp)

class TrvActionInsertPicture : public TrvActionCustomIO {
  RP_DECLARE_CLASS(TrvActionInsertPicture)
public:
  explicit TrvActionInsertPicture(TComponent* owner);
  // Kept for the published interface; the file dialog is the program's remembered picture dialog.
  AnsiString Filter;
  AnsiString DefaultExt = "bmp";
  TRVVAlign VAlign = rvvaBaseline;
  bool StoreFileName = false;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  // Inserts the picture file at the caret; false (with the loading error shown) on failure.
  bool InsertPictureFile(TCustomRVEdit* editor, const AnsiString& fileName);
};

class TrvActionInsertHLine : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertHLine)
public:
  explicit TrvActionInsertHLine(TComponent* owner);
  TColor Color = clWindowText;
  int Width = 1;
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

enum TRVInsertSymbolType { rvisBoth, rvisUnicode, rvisSingleByte };

class TrvActionInsertSymbol : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertSymbol)
public:
  explicit TrvActionInsertSymbol(TComponent* owner);
  TRVInsertSymbolType SymbolType = rvisBoth;
  bool AlwaysInsertUnicode = false;
  bool DisplayUnicodeBlocks = true;
  void RefreshEnabled(TObject* target) override;
};

class TrvActionInsertPageBreak : public TrvAction {
  RP_DECLARE_CLASS(TrvActionInsertPageBreak)
public:
  explicit TrvActionInsertPageBreak(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionRemovePageBreak : public TrvAction {
  RP_DECLARE_CLASS(TrvActionRemovePageBreak)
public:
  explicit TrvActionRemovePageBreak(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};
