#pragma once
// The window of the letteredit tool (and of its pictures in uishots): one rich-text editor
// registered with the editor controller, under a menu bar that offers every action of the
// controller's actions module (one menu per action category, with the actions' own captions,
// shortcuts and images), the formatting toolbar and the ruler. The title names the document's
// file; closing the window with unsaved changes asks as the file actions do before they drop a
// document.
#include "platform/ui/Forms.h"

#include <cstdint>

class TFRVController;
class TMainMenu;
class TMenuBar;
class TPanel;
class TRVEdit;
class TRVRuler;
class TrvActionsResource;

class TLetterEditForm : public TForm {
  RP_DECLARE_CLASS(TLetterEditForm)
public:
  explicit TLetterEditForm(TComponent* owner);
  ~TLetterEditForm() override;

  // Registers the editor with the controller (the toolbar of the option word only when the
  // window is to show: a conversion needs none) and builds the menus from its actions module.
  TFRVController* Register(std::uint16_t toolbarWord, bool withToolbar);
  // The title for the editor's document: the program's name and the file's name.
  void UpdateTitle();
  bool CloseQuery() override;

  TMenuBar* MenuBar = nullptr;
  TMainMenu* MainMenu = nullptr;
  TPanel* ToolbarPanel = nullptr;
  TRVRuler* Ruler = nullptr;
  TRVEdit* Editor = nullptr;

private:
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
  TrvActionsResource* actions_ = nullptr;
};

// The menus of an actions module: one per category, in a fixed order ("Datei", "Bearbeiten",
// "Text", "Absatz", "Listen", "Einfügen", "Tabelle", "Schreibrichtung", "Extras"), each holding the
// category's actions in the module's order.
void BuildActionMenus(TMainMenu* menu, TrvActionsResource* actions);
