/*
 * Installs dialog handlers for the font, list, paragraph and list gallery hooks. Each handler
 * builds its form with the dialog font name from RVAControlPanelValues() and fills it from the
 * passed data. It then shows the form modally and returns false unless the result is mrOk. On OK
 * it copies the chosen values back into the data.
 */
#include "lettereditor/URVPackForms.h"

#include "lettereditor/URVActions.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVListForm.h"
#include "platform/rvpack/RVListGalleryForm.h"
#include "platform/rvpack/RVParaForm.h"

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
    for (std::size_t i = 0; i < items.size(); ++i)
      form.AddItem(items[i], static_cast<int>(i));
    // Each item's code is its position in items, so the chosen code maps straight back to an
    // index. A negative code counts as no choice, even after OK.
    if (form.ShowModal() != mrOk || form.ChosenCode() < 0) return false;
    index = form.ChosenCode();
    return true;
  };
  RVAShowParaForm = [](TRVParaFormData& data) {
    TfrmRVPara form(nullptr, RVAControlPanelValues().DialogFontName);
    form.ColorDialog = data.ColorDialog;
    // Both margins are only shown in the form. Just Mask and Para are copied back.
    form.SetValues({data.Mask, data.Para, data.LeftMargin, data.RightMargin});
    if (form.ShowModal() != mrOk) return false;
    const TRVParaFormValues values = form.Values();
    data.Mask = values.Mask;
    data.Para = values.Para;
    return true;
  };
  RVAShowListGallery = [](TRVListGalleryData& data) {
    TfrmRVListGallery form(nullptr, RVAControlPanelValues().DialogFontName);
    // current needs a style and a valid list index, e.g. 0 to ListStyleCount()-1 inclusive.
    // Otherwise the form opens with no list preselected.
    const bool current = data.Style != nullptr && data.CurrentListNo >= 0 &&
                         data.CurrentListNo < data.Style->ListStyleCount();
    form.ChooseList(current ? &data.Style->ListStyles(data.CurrentListNo) : nullptr);
    if (form.ShowModal() != mrOk) return false;
    // ChosenList fills data.List and returns false when no list was picked, which sets None.
    data.None = !form.ChosenList(data.List);
    // The caret's own list when it is the one chosen, so that its numbering goes on.
    data.ListNo =
        current && !data.None &&
                data.Style->ListStyles(data.CurrentListNo).Levels == WithinLimits(data.List).Levels
            ? data.CurrentListNo
            : -1;
    // The start settings are copied back even when None is set.
    data.UseStart = form.UseStart();
    data.StartFrom = form.StartFrom();
    return true;
  };
}
