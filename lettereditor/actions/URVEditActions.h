#pragma once
// The editing actions (undo, redo, clipboard, select all, character case) and the text-style
// actions (font, bold and the other toggles, text direction, size steps), with the font form
// hooks they ask.
#include "lettereditor/actions/URVActions.h"

// Editing actions

class TrvCustomEditAction : public TrvAction {
  RP_DECLARE_CLASS(TrvCustomEditAction)
public:
  explicit TrvCustomEditAction(TComponent* owner);
  bool AcceptsTarget(TObject* target) override;
  void RefreshEnabled(TObject* target) override;

protected:
  // The plain edit box the action serves, when it serves one (not a rich-text editor).
  TObject* PlainTarget(TObject* target) const;
};

class TrvActionUndo : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionUndo)
public:
  explicit TrvActionUndo(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionRedo : public TrvAction {
  RP_DECLARE_CLASS(TrvActionRedo)
public:
  explicit TrvActionRedo(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCut : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionCut)
public:
  explicit TrvActionCut(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCopy : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionCopy)
public:
  explicit TrvActionCopy(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionPaste : public TrvCustomEditAction {
  RP_DECLARE_CLASS(TrvActionPaste)
public:
  explicit TrvActionPaste(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// Paste in a format chosen from those on the clipboard (the pack's list form).
class TrvActionPasteSpecial : public TrvActionPaste {
  RP_DECLARE_CLASS(TrvActionPasteSpecial)
public:
  explicit TrvActionPasteSpecial(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionSelectAll : public TrvAction {
  RP_DECLARE_CLASS(TrvActionSelectAll)
public:
  explicit TrvActionSelectAll(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
};

class TrvActionCharCase : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCharCase)
public:
  explicit TrvActionCharCase(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void PerformOnTarget(TObject* target) override;
};

// Text-style actions: they never change a style in place; the editor asks, style by style,
// which style the selected text gets, and the action finds an equal style or adds one.

class TrvActionTextStyles : public TrvAction {
  RP_DECLARE_CLASS(TrvActionTextStyles)
public:
  explicit TrvActionTextStyles(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
  // The one way the family changes text.
  void ApplyToEditor(TCustomRVEdit* editor, int userData);
  // The editor's style conversion handler while the action applies itself.
  void StyleConversion(TObject* sender, int styleNo, int userData, bool appliedToText,
                       int& newStyleNo);
  // Changes the copy of a style the way the action means.
  virtual void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData,
                           int styleNo) = 0;

protected:
  // The style that stands for a changed copy: the events' choice, an equal one, or a new one.
  int FindOrAddStyle(TRVStyle* style, TFontInfo& info, int preferStyleNo, int nextStyleNo,
                     bool setNext);
};

// A style check of the toggles: whether a text style has the action's value.
class TrvActionFontToggle : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontToggle)
public:
  explicit TrvActionFontToggle(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  virtual bool StyleHasValue(const TFontInfo& info) const = 0;
};

class TrvActionFontStyle : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionFontStyle)
public:
  TrvActionFontStyle(TComponent* owner, TFontStyle fontStyle);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TFontStyle fontStyle_;
};

class TrvActionFontBold : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontBold)
public:
  explicit TrvActionFontBold(TComponent* owner);
};
class TrvActionFontItalic : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontItalic)
public:
  explicit TrvActionFontItalic(TComponent* owner);
};
class TrvActionFontUnderline : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontUnderline)
public:
  explicit TrvActionFontUnderline(TComponent* owner);
};
class TrvActionFontStrikeout : public TrvActionFontStyle {
  RP_DECLARE_CLASS(TrvActionFontStrikeout)
public:
  explicit TrvActionFontStrikeout(TComponent* owner);
};

class TrvActionFontStyleEx : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionFontStyleEx)
public:
  TrvActionFontStyleEx(TComponent* owner, TRVFontStyle styleEx);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TRVFontStyle styleEx_;
};

class TrvActionFontOverline : public TrvActionFontStyleEx {
  RP_DECLARE_CLASS(TrvActionFontOverline)
public:
  explicit TrvActionFontOverline(TComponent* owner);
};
class TrvActionFontAllCaps : public TrvActionFontStyleEx {
  RP_DECLARE_CLASS(TrvActionFontAllCaps)
public:
  explicit TrvActionFontAllCaps(TComponent* owner);
};

class TrvActionTextBiDi : public TrvActionFontToggle {
  RP_DECLARE_CLASS(TrvActionTextBiDi)
public:
  TrvActionTextBiDi(TComponent* owner, TRVBiDiMode mode);
  bool StyleHasValue(const TFontInfo& info) const override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  TRVBiDiMode mode_;
};

class TrvActionTextLTR : public TrvActionTextBiDi {
  RP_DECLARE_CLASS(TrvActionTextLTR)
public:
  explicit TrvActionTextLTR(TComponent* owner);
};
class TrvActionTextRTL : public TrvActionTextBiDi {
  RP_DECLARE_CLASS(TrvActionTextRTL)
public:
  explicit TrvActionTextRTL(TComponent* owner);
};

class TrvActionFonts : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFonts)
public:
  explicit TrvActionFonts(TComponent* owner);
  ~TrvActionFonts() override;
  bool UserInterface = true;
  // The font to apply.
  TFont* Font() const { return font_.get(); }
  void PerformOnTarget(TObject* target) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;

private:
  std::unique_ptr<TFont> font_;
};

// What the extended font form shows and gives back: mask bits 0 font name, 1 size, 2 charset,
// 3 bold, 4 italic, 5 underline, 6 strike-out, 7 overline, 8 all capitals, 9 vertical shift,
// 10 colour, 11 character scale, 12 character spacing.
struct TRVFontFormData {
  unsigned Mask = 0;
  TFontInfo Font;
  AnsiString PreviewText;
  TColorDialog* ColorDialog = nullptr;
};
// The extended font form (TfrmRVFont) as the pack's form unit installs it: shows data, and on
// OK writes the determined values and their mask back and answers True.
extern std::function<bool(TRVFontFormData& data)> RVAShowFontForm;
// The list form (TfrmRVList): title, label, entries; the chosen index on OK.
extern std::function<bool(const AnsiString& title, const AnsiString& label,
                          const std::vector<AnsiString>& items, int& index)>
    RVAShowListForm;

constexpr unsigned kFontMaskAll = (1u << 13) - 1;

class TrvActionFontEx : public TrvActionFonts {
  RP_DECLARE_CLASS(TrvActionFontEx)
public:
  explicit TrvActionFontEx(TComponent* owner);
  // The values and mask to apply (the form fills them).
  TRVFontFormData Values;
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
  // Gathers the properties the selected text shares into Values.
  void GatherValues(TCustomRVEdit* editor);
};

class TrvActionFontShrinkGrow : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontShrinkGrow)
public:
  explicit TrvActionFontShrinkGrow(TComponent* owner);
  int Percent = 10;
};

class TrvActionFontGrow : public TrvActionFontShrinkGrow {
  RP_DECLARE_CLASS(TrvActionFontGrow)
public:
  explicit TrvActionFontGrow(TComponent* owner);
  int MaxSize = 100;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontShrink : public TrvActionFontShrinkGrow {
  RP_DECLARE_CLASS(TrvActionFontShrink)
public:
  explicit TrvActionFontShrink(TComponent* owner);
  int MinSize = 1;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontGrowOnePoint : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontGrowOnePoint)
public:
  explicit TrvActionFontGrowOnePoint(TComponent* owner);
  int MaxSize = 100;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

class TrvActionFontShrinkOnePoint : public TrvActionTextStyles {
  RP_DECLARE_CLASS(TrvActionFontShrinkOnePoint)
public:
  explicit TrvActionFontShrinkOnePoint(TComponent* owner);
  int MinSize = 1;
  void ConvertFont(TCustomRVEdit* editor, TFontInfo& styleInfo, int userData, int styleNo) override;
};

// The size steps as pure functions (sizes in points; a negative size is kept negative).
int GrowFontSize(int size, int percent, int maxSize);
int ShrinkFontSize(int size, int percent, int minSize);
int GrowFontSizeOnePoint(int size, int maxSize);
int ShrinkFontSizeOnePoint(int size, int minSize);
