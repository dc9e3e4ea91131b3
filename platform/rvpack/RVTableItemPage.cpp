// The table's pages on the item-property form: the same page as the table-property form's, put
// onto the form's page control the first time a table is shown.
#include "platform/richtext/RVEdit.h"
#include "platform/richtext/RVTable.h"
#include "platform/rvpack/RVItemPropForm.h"
#include "platform/rvpack/RVTableForms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Tabs.h"

#include <memory>

namespace {

class TableItemPage : public TRVItemPropPage {
public:
  bool Accepts(const TCustomRVData& data, int itemNo) const override {
    return data.GetItemStyle(itemNo) == rvsTable && data.GetTable(itemNo) != nullptr;
  }

  void Load(TfrmRVItemProp& form, TCustomRVData& data, int itemNo) override {
    if (!page_) Build(form);
    page_->ColorDialog = form.ColorDialog;
    page_->Load(*data.GetTable(itemNo));
    for (TTabSheet* sheet : {table_, rules_})
      sheet->SetTabVisible(true);
    form.PageControl->SetActivePage(table_);
    form.SetCaption("Tabelleneigenschaften");
  }

  void Apply(TfrmRVItemProp&, TRVEdit*, TCustomRVData& data, int itemNo) override {
    TRVTableItemInfo* table = data.GetTable(itemNo);
    if (table == nullptr) return;
    table->BeginUpdate();
    page_->Apply(*table);
    table->EndUpdate();
  }

private:
  void Build(TfrmRVItemProp& form) {
    table_ = new TTabSheet(&form);
    table_->SetName("tsTable");
    table_->SetPageControl(form.PageControl);
    table_->SetCaption("Tabelle");
    rules_ = new TTabSheet(&form);
    rules_->SetName("tsRules");
    rules_->SetPageControl(form.PageControl);
    rules_->SetCaption("Linien");
    page_ = std::make_unique<TRVTablePropPage>(table_, rules_);
    // The table page is taller than the picture's: the form grows, the buttons move down.
    const int grow = 372 - form.PageControl->Height();
    if (grow > 0) {
      form.PageControl->SetHeight(form.PageControl->Height() + grow);
      form.SetClientHeight(form.ClientHeight() + grow);
      for (TButton* button : {form.btnOk, form.btnCancel})
        button->SetTop(button->Top() + grow);
    }
  }

  TTabSheet* table_ = nullptr;
  TTabSheet* rules_ = nullptr;
  std::unique_ptr<TRVTablePropPage> page_;
};

} // namespace

void RegisterTableItemPropPage() {
  static const bool registered = [] {
    RegisterItemPropPage([] { return std::make_unique<TableItemPage>(); });
    return true;
  }();
  (void)registered;
}
