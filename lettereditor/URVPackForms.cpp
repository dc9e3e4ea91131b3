#include "lettereditor/URVPackForms.h"

#include "lettereditor/URVActions.h"
#include "platform/rvpack/RVFontForm.h"
#include "platform/rvpack/RVListForm.h"
// The object forms and the link dialog.
#include "common/UOSDlg.h"
#include "lettereditor/URVActionPropertyHyperLink.h"
#include "platform/rvpack/RVBackForm.h"
#include "platform/rvpack/RVItemPropForm.h"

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
  InstallObjectForms();
}

void InstallObjectForms() {
  RegisterHyperlinkPropertyForm();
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
    if (!form.SetItem(data, itemNo) || form.ShowModal() != mrOk) return false;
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
    const bool margins =
        after.LeftMargin != before.LeftMargin || after.TopMargin != before.TopMargin ||
        after.RightMargin != before.RightMargin || after.BottomMargin != before.BottomMargin;
    if (margins) RVAEvents().DoMarginsChanged(context.Action, editor);
    return true;
  };
}
