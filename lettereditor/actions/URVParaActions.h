#pragma once
// The paragraph and list actions, with the paragraph form and list gallery hooks they ask.
#include "lettereditor/actions/URVActions.h"

// Paragraph and list actions: like the text-style actions they never change a style in place;
// each selected paragraph's style is copied, changed and replaced by an equal style of the
// sheet (added when missing). The list actions choose list styles so that the sheet does not
// fill with duplicates.

class TrvActionParaStyles : public TrvAction {
  RP_DECLARE_CLASS(TrvActionParaStyles)
public:
  explicit TrvActionParaStyles(TComponent* owner);
  void PerformOnTarget(TObject* target) override;
  void ApplyToEditor(TCustomRVEdit* editor, int userData);
  // The editor's paragraph conversion handler while the action applies itself.
  void StyleConversion(TObject* sender, int paraNo, int userData, int& newParaNo);
  virtual void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData,
                           int paraNo) = 0;
};

// A paragraph value the button shows checked: set on every paragraph of a multi-cell selection
// (word wrap: on at least one), else on the caret's paragraph.
class TrvActionParaToggle : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParaToggle)
public:
  explicit TrvActionParaToggle(TComponent* owner);
  void RefreshEnabled(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  virtual bool ParaHasValue(const TParaInfo& info) const = 0;

protected:
  // Checked when any paragraph has the value instead of all.
  bool checkAny_ = false;
};

class TrvActionAlignment : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionAlignment)
public:
  TrvActionAlignment(TComponent* owner, TRVAlignment alignment);
  TRVAlignment Alignment() const { return alignment_; }
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  TRVAlignment alignment_;
};
class TrvActionAlignLeft : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignLeft)
public:
  explicit TrvActionAlignLeft(TComponent* owner);
};
class TrvActionAlignRight : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignRight)
public:
  explicit TrvActionAlignRight(TComponent* owner);
};
class TrvActionAlignCenter : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignCenter)
public:
  explicit TrvActionAlignCenter(TComponent* owner);
};
class TrvActionAlignJustify : public TrvActionAlignment {
  RP_DECLARE_CLASS(TrvActionAlignJustify)
public:
  explicit TrvActionAlignJustify(TComponent* owner);
};

class TrvActionParaBiDi : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionParaBiDi)
public:
  TrvActionParaBiDi(TComponent* owner, TRVBiDiMode mode);
  bool ParaHasValue(const TParaInfo& info) const override;
  // A changed direction swaps left and right alignment.
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  TRVBiDiMode mode_;
};
class TrvActionParaLTR : public TrvActionParaBiDi {
  RP_DECLARE_CLASS(TrvActionParaLTR)
public:
  explicit TrvActionParaLTR(TComponent* owner);
};
class TrvActionParaRTL : public TrvActionParaBiDi {
  RP_DECLARE_CLASS(TrvActionParaRTL)
public:
  explicit TrvActionParaRTL(TComponent* owner);
};

class TrvActionIndent : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionIndent)
public:
  explicit TrvActionIndent(TComponent* owner);
  int IndentStep = 24;
  // One undo group for the paragraphs, then the list levels move by ListLevelDelta.
  void PerformOnTarget(TObject* target) override;

protected:
  virtual int ListLevelDelta() const = 0;
  // The side the indent is on: the paragraph's direction, else the editor's.
  static bool RightToLeft(TCustomRVEdit* editor, const TParaInfo& info);
};
class TrvActionIndentInc : public TrvActionIndent {
  RP_DECLARE_CLASS(TrvActionIndentInc)
public:
  explicit TrvActionIndentInc(TComponent* owner);
  int IndentMax = 200;
  // An indent already above IndentMax stays: increasing never decreases.
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

protected:
  int ListLevelDelta() const override { return 1; }
};
class TrvActionIndentDec : public TrvActionIndent {
  RP_DECLARE_CLASS(TrvActionIndentDec)
public:
  explicit TrvActionIndentDec(TComponent* owner);
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

protected:
  int ListLevelDelta() const override { return -1; }
};

class TrvActionWordWrap : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionWordWrap)
public:
  explicit TrvActionWordWrap(TComponent* owner);
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
};

class TrvActionLineSpacing : public TrvActionParaToggle {
  RP_DECLARE_CLASS(TrvActionLineSpacing)
public:
  TrvActionLineSpacing(TComponent* owner, int percent);
  int LineSpacing() const { return percent_; }
  bool ParaHasValue(const TParaInfo& info) const override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;

private:
  int percent_;
};
class TrvActionLineSpacing100 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing100)
public:
  explicit TrvActionLineSpacing100(TComponent* owner);
};
class TrvActionLineSpacing150 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing150)
public:
  explicit TrvActionLineSpacing150(TComponent* owner);
};
class TrvActionLineSpacing200 : public TrvActionLineSpacing {
  RP_DECLARE_CLASS(TrvActionLineSpacing200)
public:
  explicit TrvActionLineSpacing200(TComponent* owner);
};

// What the paragraph form (TfrmRVPara) shows and gives back. Mask bits 0 first indent, 1 left
// indent, 2 right indent, 3 space before, 4 space after, 5 alignment, 6 line spacing, 7 keep
// lines together, 8 keep with next, 9 tabs; the form's border page gives bit 10 (border) and
// its background page bit 11 (background colour and padding) when they were changed.
struct TRVParaFormData {
  unsigned Mask = 0;
  TParaInfo Para;
  // The editor's margins: the left and right indents may go down to minus these.
  int LeftMargin = 5;
  int RightMargin = 5;
  TColorDialog* ColorDialog = nullptr;
};
constexpr unsigned kParaMaskTabs = 1u << 9;
constexpr unsigned kParaMaskBorder = 1u << 10;
constexpr unsigned kParaMaskBackground = 1u << 11;
extern std::function<bool(TRVParaFormData& data)> RVAShowParaForm;

class TrvActionParagraph : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParagraph)
public:
  explicit TrvActionParagraph(TComponent* owner);
  bool UserInterface = true;
  // The values to apply and which of them (see TRVParaFormData).
  unsigned Mask = 0;
  TParaInfo Values;
  std::vector<TRVTabInfo> Tabs; // tabs to add (Values.Tabs is not used)
  std::vector<int> DeletedTabs; // positions of tabs to delete
  bool DeleteAllTabs = false;
  void PerformOnTarget(TObject* target) override;
  void ProcessItem(TCustomRVData& data, int itemNo, TCustomRVEdit* editor, void* state) override;
  bool ContinueIteration(void* state) override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
  // Gathers the values the selected paragraphs share into Mask and Values.
  void GatherValues(TCustomRVEdit* editor);
};

class TrvActionParaBorder : public TrvActionParaStyles {
  RP_DECLARE_CLASS(TrvActionParaBorder)
public:
  explicit TrvActionParaBorder(TComponent* owner);
  bool UserInterface = true;
  TRVBorder Border;
  TRVBackgroundRect Background;
  // Carries nothing out.
  void PerformOnTarget(TObject* target) override;
  void ConvertPara(TCustomRVEdit* editor, TParaInfo& paraInfo, int userData, int paraNo) override;
};

// What the list gallery (TfrmRVListGallery) gives back: no list, or a list style with the number
// of the equal list of the document (-1: a new one), and where the numbering starts.
struct TRVListGalleryData {
  TRVStyle* Style = nullptr; // the editor's sheet
  // In: the list of the caret's paragraph (-1 none) and its level.
  int CurrentListNo = -1;
  bool None = false;
  TRVListInfo List;
  int ListNo = -1;
  bool UseStart = false;
  int StartFrom = 1;
};
extern std::function<bool(TRVListGalleryData& data)> RVAShowListGallery;

class TrvActionCustomParaListSwitcher;

class TrvActionParaList : public TrvAction {
  RP_DECLARE_CLASS(TrvActionParaList)
public:
  explicit TrvActionParaList(TComponent* owner);
  bool UpdateSwitchers = true;
  TrvActionCustomParaListSwitcher* BulletsSwitcher() const { return bullets_; }
  void SetBulletsSwitcher(TrvActionCustomParaListSwitcher* value);
  TrvActionCustomParaListSwitcher* NumberingSwitcher() const { return numbering_; }
  void SetNumberingSwitcher(TrvActionCustomParaListSwitcher* value);
  void PerformOnTarget(TObject* target) override;
  // What the gallery reported, carried out on the editor.
  void ApplyGalleryResult(TCustomRVEdit* editor, const TRVListGalleryData& result);
  void Notification(TComponent* component, TOperation operation) override;

private:
  void UpdateSwitcherLevels(bool numbered, const TRVListInfo& list);
  TrvActionCustomParaListSwitcher* bullets_ = nullptr;
  TrvActionCustomParaListSwitcher* numbering_ = nullptr;
};

class TrvActionCustomParaListSwitcher : public TrvAction {
  RP_DECLARE_CLASS(TrvActionCustomParaListSwitcher)
public:
  explicit TrvActionCustomParaListSwitcher(TComponent* owner);
  std::vector<TRVListLevel> ListLevels;
  virtual void InitListLevels(std::vector<TRVListLevel>& levels) = 0;
  void RefreshEnabled(TObject* target) override;
  // The list number the action applies (finding or adding the list style).
  virtual int ChooseListNo(TCustomRVEdit* editor) = 0;
  void PerformOnTarget(TObject* target) override;
  // Whether the selected paragraphs form one list of ListLevels.
  bool SelectionIsThisList(TCustomRVEdit* editor);

protected:
  // Fills ListLevels with the defaults (after construction, when the class is complete).
  void InitDefaults();
};
class TrvActionParaBullets : public TrvActionCustomParaListSwitcher {
  RP_DECLARE_CLASS(TrvActionParaBullets)
public:
  explicit TrvActionParaBullets(TComponent* owner);
  void InitListLevels(std::vector<TRVListLevel>& levels) override;
  int ChooseListNo(TCustomRVEdit* editor) override;
};
class TrvActionParaNumbering : public TrvActionCustomParaListSwitcher {
  RP_DECLARE_CLASS(TrvActionParaNumbering)
public:
  explicit TrvActionParaNumbering(TComponent* owner);
  void InitListLevels(std::vector<TRVListLevel>& levels) override;
  int ChooseListNo(TCustomRVEdit* editor) override;
};
class TrvActionsResource;
TrvParaActions CreateParaActions(TrvActionsResource* module);
