/*
 * Installs the pack's concrete forms behind the editor actions' std::function hooks, so the
 * actions can open dialogs without including the form classes. Each lambda builds its form on the
 * stack with the control panel's dialog font, copies the caller's data in and runs ShowModal. On
 * anything but OK it answers false and leaves the caller's data untouched. On OK it copies the
 * form's values back (or applies them) and answers true. InstallPackForms ends by calling
 * InstallObjectForms, which also registers the link and table property pages; until these run, the
 * hooks are empty.
 */
#include "lettereditor/actions/URVPackForms.h"

#include "lettereditor/actions/URVActions.h"
#include "lettereditor/actions/URVEditActions.h"
#include "lettereditor/actions/URVParaActions.h"
#include "lettereditor/actions/URVColorActions.h"
#include "lettereditor/actions/URVObjectActions.h"
#include "platform/rvpack/RVFillColorForm.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVListForm.h"
#include "platform/rvpack/RVListGalleryForm.h"
#include "platform/rvpack/RVParaForm.h"
// The object forms and the link dialog.
#include "common/RememberedFileDialogs.h"
#include "lettereditor/actions/URVActionPropertyHyperLink.h"
#include "platform/rvpack/RVBackForm.h"
#include "platform/rvpack/RVItemPropForm.h"
#include "platform/rvpack/RVTableForms.h"

void InstallPackForms() {
  RVAShowFontForm = [](TRVFontFormData& data) {
    TfrmRVFont form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = data.ColorDialog;
    // The form's property bits are the action's mask bits.
    form.SetValues({TRVFontFormProperties::FromBits(data.Mask & kFontMaskAll), data.Font});
    form.SetPreviewText(data.PreviewText);
    if (form.ShowModal() != mrOk) return false;
    const TRVFontFormValues values = form.Values();
    data.Mask = static_cast<unsigned>(values.Mask.Bits());
    data.Font = values.Font;
    return true;
  };
  RVAShowListForm = [](const AnsiString& title, const AnsiString& label,
                       const std::vector<AnsiString>& items, int& index) {
    TfrmRVList form(nullptr, RVAControlPanelValues().DialogFontName);
    form.SetTexts(title, label);
    // Each entry's code is its vector index, so the code the form reports can be stored directly
    // into index.
    for (std::size_t i = 0; i < items.size(); ++i)
      form.AddItem(items[i], static_cast<int>(i));
    // A negative code means nothing was chosen; it counts as a cancel and index keeps its old
    // value.
    if (form.ShowModal() != mrOk || form.ChosenCode() < 0) return false;
    index = form.ChosenCode();
    return true;
  };
  RVAShowParaForm = [](TRVParaFormData& data) {
    TfrmRVPara form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = data.ColorDialog;
    form.SetValues({data.Mask, data.Para, data.LeftMargin, data.RightMargin});
    if (form.ShowModal() != mrOk) return false;
    const TRVParaFormValues values = form.Values();
    data.Mask = values.Mask;
    data.Para = values.Para;
    return true;
  };
  RVAShowListGallery = [](TRVListGalleryData& data) {
    TfrmRVListGallery form(nullptr, RVAControlPanelValues().DialogFontName);
    // current is false without a sheet or with an out-of-range number, e.g. CurrentListNo 5 on a
    // sheet of 5 list styles, and the gallery then opens with no list preselected.
    const bool current = data.Style != nullptr && data.CurrentListNo >= 0 &&
                         data.CurrentListNo < data.Style->ListStyleCount();
    form.ChooseList(current ? &data.Style->ListStyles(data.CurrentListNo) : nullptr);
    if (form.ShowModal() != mrOk) return false;
    // ChosenList fills data.List and answers false when no list was picked; ApplyGalleryResult
    // turns that into removing lists. Levels are compared after WithinLimits, so they meet the
    // stored style in the same form.
    data.None = !form.ChosenList(data.List);
    // The caret's own list when it is the one chosen, so that its numbering goes on.
    data.ListNo =
        current && !data.None &&
                data.Style->ListStyles(data.CurrentListNo).Levels == WithinLimits(data.List).Levels
            ? data.CurrentListNo
            : -1;
    // The start values are returned even for bullet lists; ApplyGalleryResult ignores them there.
    data.UseStart = form.UseStart();
    data.StartFrom = form.StartFrom();
    return true;
  };
  RVAShowFillColorForm = [](TRVFillColorFormData& data) {
    TfrmRVFillColor form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = data.ColorDialog;
    for (const auto& [text, code] : data.Entries)
      form.AddTarget(text, code);
    // A negative Selected keeps the form's own starting target, and an unchosen colour is not
    // pushed into the form.
    if (data.Selected >= 0) form.SetTargetIndex(data.Selected);
    if (data.ColorChosen) form.SetChosenColor(data.Color);
    // Padding travels as Left, Top, Right, Bottom in both directions, and the TRect below is
    // rebuilt in that same order.
    const int padding[4] = {data.Padding.Left, data.Padding.Top, data.Padding.Right,
                            data.Padding.Bottom};
    const bool sides[4] = {data.PaddingSides.Left, data.PaddingSides.Top, data.PaddingSides.Right,
                           data.PaddingSides.Bottom};
    form.SetPadding(padding, sides);
    if (form.ShowModal() != mrOk) return false;
    data.Selected = form.TargetIndex();
    data.ColorChosen = form.ColorChosen();
    data.Color = form.ChosenColor();
    int newPadding[4];
    bool newSides[4];
    form.GetPadding(newPadding, newSides);
    data.Padding = TRect{newPadding[0], newPadding[1], newPadding[2], newPadding[3]};
    data.PaddingSides = {newSides[0], newSides[1], newSides[2], newSides[3]};
    return true;
  };
  InstallObjectForms();
}

void InstallObjectForms() {
  RegisterHyperlinkPropertyForm();
  RegisterTableItemPropPage();
  // Both object forms share this picture-open call, so they use the same remembered picture
  // dialog.
  const auto openPicture = [](AnsiString& fileName) {
    return OSOpenPicture("PartPictures.Template", "Part.Pictures.Dir", false, fileName, 1);
  };
  RVAShowItemPropForm = [openPicture](const TRVObjectFormContext& context) {
    TCustomRVEdit* inner = InnermostEditor(context.Editor);
    TCustomRVData& data = InnermostData(context.Editor);
    const int itemNo = data.GetCurrentItemNo();
    TfrmRVItemProp form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = context.ColorDialog;
    form.GraphicFilter = context.GraphicFilter;
    form.OpenPicture = openPicture;
    // If SetItem rejects the caret item, the form is never shown and the hook answers false.
    if (!form.SetItem(data, itemNo) || form.ShowModal() != mrOk) return false;
    // Values go to the innermost editor, where the caret item lives, not to the outer editor
    // passed in.
    form.Apply(inner);
    return true;
  };
  RVAShowBackForm = [openPicture](const TRVObjectFormContext& context) {
    TCustomRVEdit* editor = context.Editor;
    TfrmRVBack form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = context.ColorDialog;
    form.OpenPicture = openPicture;
    const TRVBackground before = GetBackground(editor->RVData());
    form.SetValues(before);
    if (form.ShowModal() != mrOk) return false;
    const TRVBackground after = form.Values();
    SetBackground(*editor, after);
    // Only a change to one of the four margins raises DoMarginsChanged, e.g. a new top margin with
    // the others kept; a change elsewhere in the background alone does not.
    const bool margins =
        after.LeftMargin != before.LeftMargin || after.TopMargin != before.TopMargin ||
        after.RightMargin != before.RightMargin || after.BottomMargin != before.BottomMargin;
    if (margins) RVAEvents().DoMarginsChanged(context.Action, editor);
    return true;
  };
}
