#include "lettereditor/URVPackForms.h"

#include "lettereditor/URVActions.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVListForm.h"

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
    if (form.ShowModal() != mrOk || form.ChosenCode() < 0) return false;
    index = form.ChosenCode();
    return true;
  };
}
