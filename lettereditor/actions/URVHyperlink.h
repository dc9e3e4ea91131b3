#pragma once
// The hyperlink action, the link services the controller's key handling calls, and the
// registry of the link's property dialog.
#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"

// Hyperlinks: the services the controller's key handling calls, and the link action itself.

enum TRVHyperlinkProperty {
  rvhlBold,
  rvhlItalic,
  rvhlUnderline,
  rvhlStrikeout,
  rvhlColor,
  rvhlBackColor,
  rvhlHoverColor,
  rvhlHoverBackColor,
  rvhlCursor,
  rvhlJump
};
using TRVHyperlinkProperties = TSet<TRVHyperlinkProperty>;

using TRVApplyHyperlinkToItemEvent =
    TEvent<void(TObject* Sender, TCustomRVEdit* Editor, TCustomRVData* RVData, int ItemNo,
                const AnsiString& Target)>;
using TRVGetHyperlinkTargetFromItem = TEvent<void(
    TObject* Sender, TCustomRVEdit* Editor, TCustomRVData* RVData, int ItemNo, AnsiString& Target)>;

class TrvActionInsertHyperlink : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionInsertHyperlink)
public:
  explicit TrvActionInsertHyperlink(TComponent* owner);
  TColor Color = static_cast<TColor>(16711680);
  TColor HoverColor = static_cast<TColor>(16711680);
  TColor BackColor = clNone;
  TColor HoverBackColor = clNone;
  TFontStyles Style{fsUnderline};
  int Cursor = 101;
  TRVHyperlinkProperties ValidProperties = TRVHyperlinkProperties::FromBits(1012);
  bool SetToPictures = true;
  AnsiString SpaceFiller = " ";
  TRVApplyHyperlinkToItemEvent OnApplyHyperlinkToItem;
  TRVGetHyperlinkTargetFromItem OnGetHyperlinkTargetFromItem;

  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

  bool ShowHyperlinkDialog(bool insertMode, AnsiString& text, AnsiString& target);
  bool GetSelectionTarget(TCustomRVEdit* editor, AnsiString& target);
  void ApplyHyperlink(TCustomRVEdit* editor, const AnsiString& target);
  AnsiString EncodeTarget(const AnsiString& target) const;
  int GetHyperlinkStyleNo(TCustomRVEdit* editor, int styleNo = -1);
  int GetNormalStyleNo(TCustomRVEdit* editor, int styleNo = -1);
  void DetectURL(TCustomRVEdit* editor);
  void TerminateHyperlink(TCustomRVEdit* editor);

private:
  // The reference style while links are removed (-1 otherwise).
  int referenceStyleNo_ = -1;
};

// The platform's two tests of a typed word.
bool RVIsEmailAddress(const WideString& word);
bool RVIsURL(const WideString& word);
// What the hyperlink property dialog shows and gives back.
struct TRVHyperlinkDialogData {
  bool InsertMode = true; // False: editing a selection (the text box is disabled)
  bool ReadOnlyMode = false;
  AnsiString Text;
  AnsiString Target;
  TColor TextColor = clNone, TextBackColor = clNone;
  TColor HoverTextColor = clNone, HoverTextBackColor = clNone;
};
// A property dialog of an action, registered by name ("TTRVActionPropertyHyperLink") by the
// unit that provides it: runs modally and answers True for OK. An unassigned runner when none is
// registered.
using TRVActionPropertyDialog = std::function<bool(TRVHyperlinkDialogData& data)>;
void RegisterActionPropertyClass(const AnsiString& name, TRVActionPropertyDialog dialog);
TRVActionPropertyDialog FindActionPropertyClass(const AnsiString& name);
