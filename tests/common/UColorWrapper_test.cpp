// Colour skins on real forms: a skin file beside the (test) host recolours components by name and
// by class, through the form set-up as the library calls it, and writes the component dump.
#include "common/UColorWrapper.h"

#include "common/DCChoice.h"
#include "common/TFlatButtonUnit.h"
#include "common/MonitorPlacement.h"
#include "common/oxMenus.h"
#include "common/sCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "tests/support/TestFolder.h"
#include "tests/support/TestPlatformServices.h"

#include <gtest/gtest.h>

namespace {

// A flat button of another class: class rules are matched by the exact class name.
class TMyFlatButton : public TFlatButton {
  RP_DECLARE_CLASS(TMyFlatButton)
public:
  using TFlatButton::TFlatButton;
};
RP_IMPLEMENT_CLASS(TMyFlatButton, TFlatButton) {}

// A form named FXLS whose children cover each kind of component the skin rules are tested against:
// flat buttons, a derived button, panels, a choice edit, a check box and a popup menu. The form
// name prefixes every instance key, as in FXLS.FOK|Color.
class TSkinForm : public TForm {
  RP_DECLARE_CLASS(TSkinForm)
public:
  explicit TSkinForm(TComponent* owner) : TForm(owner) {
    SetName("FXLS");
    FOK = Add<TFlatButton>("FOK");
    FCancel = Add<TFlatButton>("FCancel");
    Mine = Add<TMyFlatButton>("Mine");
    Psetup = Add<TPanel>("Psetup");
    Pother = Add<TPanel>("Pother");
    // Owned by the panel, not by the form: still ruled under the form's name.
    Inner = new TFlatButton(Pother);
    Inner->SetName("Inner");
    Inner->SetParent(Pother);
    DB = Add<TDCChoiceEdit>("DB");
    Check = Add<TsCheckBox>("Check");
    Menu = new ToxPopupMenu(this);
    Menu->SetName("PM");
  }
  // Creates a control that the form owns and parents, and names it; instance rules and the debug
  // dump both use that name.
  template <class T> T* Add(const char* name) {
    auto* control = new T(this);
    control->SetName(name);
    control->SetParent(this);
    return control;
  }
  TFlatButton *FOK, *FCancel, *Inner;
  TMyFlatButton* Mine;
  TPanel *Psetup, *Pother;
  TDCChoiceEdit* DB;
  TsCheckBox* Check;
  ToxPopupMenu* Menu;
};
RP_IMPLEMENT_CLASS(TSkinForm, TForm) {}

class ColorSkin : public ::testing::Test {
protected:
  ColorSkin() {
    // The skin file name is built from the host folder, so the folder must be set before any
    // SetUpForm.
    SetHostFolder(host.System());
    InitColorWrapper();
  }
  ~ColorSkin() override {
    FreeColorWrapper();
    SetHostFolder("");
  }
  // Writes the rules into the host folder under the bare file name that ColorSkinFileName ends
  // with.
  void Skin(const std::string& text) { host.Write(ExtractFileName(ColorSkinFileName()), text); }
  // The skin as the library applies it: through the form set-up.
  void SetUpForm() { DefaultFormSetup(&form, false); }

  // Members are built in declaration order, so the services are installed before the folder and
  // the form exist.
  TTestPlatformServices::Installed services = TTestPlatformServices::Install();
  TestFolder host;
  // Built with no owner; as a fixture member it is destroyed with the fixture.
  TSkinForm form{nullptr};
};

TEST_F(ColorSkin, TheFileLiesBesideTheHostUnderItsFullName) {
  // The name is the host's file name, extension included, followed by .SKM, placed directly in the
  // host folder.
  EXPECT_EQ(ColorSkinFileName(),
            host.System() + ExtractFileName(Application()->ExeName()) + ".SKM");
}

TEST_F(ColorSkin, WithoutTheFileNothingChangesAndNothingIsWritten) {
  const TColor before = form.FOK->Color();
  SetUpForm();
  EXPECT_EQ(form.FOK->Color(), before);
  EXPECT_TRUE(form.Psetup->Visible());
  EXPECT_EQ(host.Names(), std::vector<std::string>{});
  // An empty file is no skin either, not even with the dump asked for later.
  Skin("");
  SetUpForm();
  EXPECT_EQ(form.FOK->Color(), before);
}

TEST_F(ColorSkin, InstanceRulesWinOverClassRulesAndClassNamesMatchExactly) {
  const TColor mine = form.Mine->Color();
  Skin("TFlatButton_Color=clRed\r\nFXLS.FOK|Color=clLime\r\n");
  // FOK has both rules and takes lime; FCancel and Inner match only the class rule and take red.
  SetUpForm();
  EXPECT_EQ(form.FOK->Color(), clLime);
  EXPECT_EQ(form.FCancel->Color(), clRed);
  EXPECT_EQ(form.Inner->Color(), clRed);
  EXPECT_EQ(form.Mine->Color(), mine); // a derived class gets no class rule
}

TEST_F(ColorSkin, ValuesAndKeys) {
  const struct {
    const char* What;
    const char* Rules;
    std::function<bool(TSkinForm&)> Check;
  } cases[] = {
      {"Visible has no class rule", "TPanel_Visible=0",
       [](TSkinForm& f) { return f.Psetup->Visible() && f.Pother->Visible(); }},
      {"an instance rule hides one panel", "FXLS.Psetup|Visible=0",
       [](TSkinForm& f) { return !f.Psetup->Visible() && f.Pother->Visible(); }},
      {"ROUND -1 is ignored", "TFlatButton_ROUND=-1",
       [](TSkinForm& f) { return f.FOK->Round() == 0; }},
      {"ROUND sets Round", "TFlatButton_ROUND=4", [](TSkinForm& f) { return f.FOK->Round() == 4; }},
      {"an ordinal that is no number is ignored", "TFlatButton_Margin=2x\r\nFXLS.FOK|Spacing=7",
       [](TSkinForm& f) { return f.FOK->Margin() == -1 && f.FOK->Spacing() == 7; }},
      {"an enumeration by its ordinal", "TPanel_BevelOuter=1\r\nFXLS.Pother|BevelInner=2",
       [](TSkinForm& f) {
         // BevelOuter=1 gives bvLowered and BevelInner=2 gives bvRaised, so the ordinals index the
         // enumeration's values.
         return f.Psetup->BevelOuter() == bvLowered && f.Pother->BevelInner() == bvRaised;
       }},
      {"an ordinal out of the property's range changes nothing", "TPanel_BevelOuter=9",
       [](TSkinForm& f) { return f.Psetup->BevelOuter() == bvRaised; }},
      {"colour numbers, decimal and hexadecimal",
       "FXLS.FOK|Color=255\r\nFXLS.FCancel|Color=$00FF00",
       [](TSkinForm& f) {
         // 255 gives clRed, and a leading $ marks a hexadecimal number.
         return f.FOK->Color() == clRed && f.FCancel->Color() == static_cast<TColor>(0x00FF00);
       }},
      {"a colour that is neither name nor number is ignored", "FXLS.FOK|Color=rot",
       [](TSkinForm& f) { return f.FOK->Color() == f.FCancel->Color(); }},
      {"system colours by name", "TsCheckBox_Color=clBtnFace",
       [](TSkinForm& f) { return f.Check->Color() == clBtnFace; }},
      {"names ignore letter case and the first rule wins",
       "tflatbutton_color=clRed\r\nTFlatButton_Color=clBlue",
       [](TSkinForm& f) { return f.FCancel->Color() == clRed; }},
      {"forms by their class rule", "Form_Color=clYellow",
       [](TSkinForm& f) { return f.Color() == clYellow; }},
      {"a form's own rule wins", "Form_Color=clYellow\r\nFXLS|Color=clAqua",
       [](TSkinForm& f) { return f.Color() == clAqua; }},
      {"choice edits by their shared class key", "TDCCustomChoiceEdit_DrawStyle=1",
       [](TSkinForm& f) { return f.DB->DrawStyle() == fsFlat; }},
      {"popup menus: colour and background gradient",
       "MENUPOP_Color=clNavy\r\nMENUPOP_FirstColor=clTeal",
       [](TSkinForm& f) {
         // FirstColor sets the background's Gradient, not the menu's Color.
         return f.Menu->Color() == clNavy && f.Menu->Background()->Gradient() == clTeal;
       }},
  };
  // Each case gets a fresh form and its own skin text, so property changes from earlier cases
  // cannot affect its check.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TSkinForm fresh(nullptr);
    Skin(c.Rules);
    DefaultFormSetup(&fresh, false);
    EXPECT_TRUE(c.Check(fresh));
  }
}

TEST_F(ColorSkin, DebugOutputListsTheFormsComponentsDepthFirst) {
  Skin("DEBUGOUTPUT\r\nTFlatButton_Color=clRed\r\n");
  SetUpForm();
  EXPECT_EQ(form.FOK->Color(), clRed); // the rules still apply
  // The dump is written to DEBUGSKIN/<form name>-DEBUG.DAT. It holds the form name with a trailing
  // dot, then each component name in creation order, with Inner right after its owner panel
  // Pother.
  EXPECT_EQ(
      host.Read("DEBUGSKIN/FXLS-DEBUG.DAT"),
      "FXLS.\r\nFOK\r\nFCancel\r\nMine\r\nPsetup\r\nPother\r\nInner\r\nDB\r\nCheck\r\nPM\r\n");
  // Only a first line of exactly that text asks for it.
  TestFolder other;
  SetHostFolder(other.System());
  other.Write(ExtractFileName(ColorSkinFileName()), "debugoutput\r\n");
  SetUpForm();
  // A lowercase first line does not switch the dump on, so the folder holds only the skin file.
  EXPECT_EQ(other.Names(), std::vector<std::string>{ExtractFileName(ColorSkinFileName())});
}

TEST_F(ColorSkin, WithoutTheRegisteredClassTheFormSetUpLeavesColoursAlone) {
  Skin("TFlatButton_Color=clRed\r\n");
  // With the wrapper unregistered, the form set-up skips the skin even though the file is present;
  // registering it again applies the rules once more.
  FreeColorWrapper();
  SetUpForm();
  EXPECT_NE(form.FOK->Color(), clRed);
  InitColorWrapper();
  SetUpForm();
  EXPECT_EQ(form.FOK->Color(), clRed);
}

} // namespace
