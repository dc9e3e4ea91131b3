/*
 * Reads the skin file as name=value rules and writes them into the published properties of a
 * component and of everything it owns, depth first. Each component is matched to the first fitting
 * row of a fixed class table. Each key of that row is looked up first as an instance rule, then as
 * a class rule, and values that do not parse are skipped. Every failure, from a missing file to a
 * property that refuses a value, ends quietly inside SetProperties.
 */
#include "common/UColorWrapper.h"

#include "common/oxMenus.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Graphics.h"

#include <climits>
#include <functional>
#include <vector>

RP_IMPLEMENT_CLASS(TColorWrapper, TPersistent) {
  c.Method("SetProperties", &TColorWrapper::SetProperties);
}

namespace {

enum class Value { Colour, Ordinal };

// One skin setting. Key is the suffix of both rule names: for a TFlatButton "Button1" on form
// "Main", key "Color" is looked up as "Main.Button1|Color" and then as "TFlatButton_Color".
struct SkinKey {
  const char* Key;
  const char* Property; // the published property it sets; nullptr: the key's own name
  Value Kind = Value::Colour;
  // True for keys read only from instance rules, never from a class rule; Visible is such a key,
  // so no class rule can hide every component of a class.
  bool InstanceOnly = false;
};

// Exact compares the class name with Classes; AnyForm takes any TCustomForm and AnyPopupMenu any
// ToxPopupMenu, whatever its class name, with Classes left empty.
enum class Match { Exact, AnyForm, AnyPopupMenu };

// One row of the skin's class table: the classes it covers, the class key its class rules
// begin with (nullptr: instance rules only) and its keys in the order they are applied.
struct SkinBranch {
  std::vector<const char*> Classes;
  const char* ClassKey;
  std::vector<SkinKey> Keys;
  Match How = Match::Exact;
};

const SkinKey kColor{"Color", nullptr};
const SkinKey kVisible{"Visible", nullptr, Value::Ordinal, true};
// The gradient colour of a menu's background, which is no published property of the menu.
constexpr const char* kMenuGradient = "<menu gradient>";

std::vector<SkinKey> FlatButtonKeys() {
  return {kVisible,
          kColor,
          {"ColorDown", nullptr},
          {"ColorFocused", nullptr},
          {"ColorBorder", nullptr},
          {"ColorHighLight", nullptr},
          {"ColorShadow", nullptr},
          {"ROUND", "Round", Value::Ordinal},
          {"Margin", nullptr, Value::Ordinal},
          {"Spacing", nullptr, Value::Ordinal}};
}

std::vector<SkinKey> BrowserKeys() {
  return {kColor, {"ReadOnlyColor", "ReadOnlyColor_"}, {"EmptyColor", "RichEmptyEditColor_"}};
}

// Tested in this order; the first branch that matches applies.
const std::vector<SkinBranch>& Branches() {
  // Built once, on the first call. Many edit classes share the class key "TDCCustomChoiceEdit", so
  // one rule such as "TDCCustomChoiceEdit_Color" colours all of them; TPageControl has no class
  // key and takes only instance Visible rules.
  static const std::vector<SkinBranch> branches = {
      {{"TsCheckBox"}, "TsCheckBox", {kColor}},
      {{"TFlatMemo"},
       "TFlatMemo",
       {{"ColorFocused", nullptr}, {"ColorFlat", nullptr}, {"ColorBorder", nullptr}}},
      {{"TListBox"}, "TListBox", {kColor}},
      {{"TWizardNotebook"}, "TWizardNotebook", {kColor}},
      {{"TAdressBrowser"},
       "TAdressBrowser",
       {kColor, {"ChoiseEnterColor", nullptr}, {"ChoiseExitColor", nullptr}}},
      {{"TCPrivateBrowser"}, "TCPrivateBrowser", BrowserKeys()},
      {{"TCBrowser"}, "TCBrowser", BrowserKeys()},
      {{"TOrderBrowser"}, "TOrderBrowser", BrowserKeys()},
      {{}, "Form", {kColor}, Match::AnyForm},
      {{"TI_CustomChoiceEdit", "TI_CFloatEdit", "TI_FloatEdit", "TDCCustomFormEdit",
        "TDCCustomTreeEdit", "TDCCustomGridEdit", "TDCCustomComboBox", "TDCComboBox",
        "TDCCustomFloatEdit", "TDCFloatEdit", "TDCCustomDateEdit", "TDCDateEdit", "TDCChoiceEdit",
        "TDCCustomChoiceEdit", "TDCCustomListComboBox"},
       "TDCCustomChoiceEdit",
       {{"DrawStyle", nullptr, Value::Ordinal}, kVisible, kColor}},
      {{"TPageControl"}, nullptr, {kVisible}},
      {{"TFlatSpinEditInteger"}, "TFlatSpinEditInteger", {{"Color", "ColorFlat"}}},
      {{"TStringGrid"}, "TStringGrid", {kColor}},
      {{"TScrollBox"}, "TScrollBox", {kColor}},
      {{"TRichEditWithLinks"}, "TRichEditWithLinks", {kColor}},
      {{"TPanel"},
       "TPanel",
       {{"BevelInner", nullptr, Value::Ordinal},
        {"BevelOuter", nullptr, Value::Ordinal},
        kVisible,
        kColor}},
      {{"TFlatCheckBox"}, "TFlatCheckBox", {kVisible, kColor}},
      {{"THTMLabel"}, "THTMLabel", {kColor}},
      {{"TI_DBGrid", "TDBStringGrid"},
       "TI_DBGrid",
       {kColor, {"FixedColor", nullptr}, {"BorderStyle", nullptr, Value::Ordinal}}},
      {{"TTabSet"},
       "TTabSet",
       {kVisible,
        {"BackgroundColor", nullptr},
        {"SelectedColor", nullptr},
        {"UnselectedColor", nullptr}}},
      {{"TFlatPanel"},
       "TFlatPanel",
       {kVisible, kColor, {"ColorHighLight", nullptr}, {"ColorShadow", nullptr}}},
      {{"TFlatButton"}, "TFlatButton", FlatButtonKeys()},
      {{"TFlatSpeedButton"}, "TFlatSpeedButton", FlatButtonKeys()},
      {{}, "MENUPOP", {kColor, {"FirstColor", kMenuGradient}}, Match::AnyPopupMenu},
      {{"ToxMenu"}, "MENU", {kColor, {"FirstColor", kMenuGradient}}},
      {{"TFlatGroupBox"}, "TFlatGroupBox", {kColor, {"ColorBorder", nullptr}}},
  };
  return branches;
}

const SkinBranch* BranchOf(TComponent* component) {
  const AnsiString& className = component->ClassName();
  for (const SkinBranch& branch : Branches()) {
    switch (branch.How) {
    case Match::AnyForm:
      if (dynamic_cast<TCustomForm*>(component) != nullptr) return &branch;
      break;
    case Match::AnyPopupMenu:
      if (dynamic_cast<ToxPopupMenu*>(component) != nullptr) return &branch;
      break;
    case Match::Exact:
      for (const char* name : branch.Classes)
        if (className == name) return &branch;
      break;
    }
  }
  return nullptr;
}

// A colour identifier ("clRed") or a number (decimal, or hexadecimal after "$").
bool ParseColour(const AnsiString& text, int& colour) {
  TColor value;
  if (IdentToColor(text, value)) {
    colour = static_cast<int>(value);
    return true;
  }
  // Only text beginning with "$", a sign or a digit reaches StringToColor, e.g. "$0000FF" or
  // "255"; anything else, such as "red", fails here.
  if (text.empty() ||
      !(text[0] == '$' || text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9')))
    return false;
  try {
    colour = static_cast<int>(StringToColor(text));
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A decimal integer; -1 stands for "leave as it is".
bool ParseOrdinal(const AnsiString& text, int& ordinal) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
  if (i == text.size()) return false;
  long long number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
    // Stops before the long long can overflow; INT_MAX + 1 still passes so that "-2147483648"
    // becomes INT_MIN after the sign, while "2147483648" fails the range test below.
    if (number > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) number = -number;
  // "-1" is refused although it is in range, so a rule of -1 leaves the property unchanged.
  if (number < INT_MIN || number > INT_MAX || number == -1) return false;
  ordinal = static_cast<int>(number);
  return true;
}

// A popup menu's gradient lives on its Background object; other components get it only when they
// publish a Background property holding a ToxMenuBack.
void SetMenuGradient(TComponent* component, TColor colour) {
  if (auto* popup = dynamic_cast<ToxPopupMenu*>(component)) {
    popup->Background()->SetGradient(colour);
    return;
  }
  if (!IsPublishedProp(component, "Background")) return;
  if (auto* back = dynamic_cast<ToxMenuBack*>(GetObjectProp(component, "Background")))
    back->SetGradient(colour);
}

class SkinRules {
public:
  explicit SkinRules(const TStringList& lines) : lines_(lines) {}

  // The value of the first rule of that name (letter case ignored); empty when there is none.
  AnsiString Rule(const AnsiString& name) const { return lines_.Values(name); }

  void Apply(TComponent* component, const AnsiString& prefix) const {
    const SkinBranch* branch = BranchOf(component);
    if (branch == nullptr) return;
    auto* form = dynamic_cast<TCustomForm*>(component);
    const bool isForm = branch->How == Match::AnyForm;
    // Example: prefix "Main.", component "Button1", key "Color" looks up "Main.Button1|Color"; a
    // form named "Main" looks up "Main|Color", even when it is owned by the skinned component.
    for (const SkinKey& key : branch->Keys) {
      // A form's own rule is its name + "|Color"; other components' rules carry the prefix.
      AnsiString value =
          Rule((isForm ? component->Name() : prefix + component->Name()) + "|" + key.Key);
      // Falls back to the class rule ClassKey + "_" + Key, e.g. "TPanel_BevelInner"; never for
      // instance-only keys or rows without a class key.
      if (value.empty() && !key.InstanceOnly && branch->ClassKey != nullptr)
        value = Rule(AnsiString(branch->ClassKey) + "_" + key.Key);
      if (value.empty()) continue;
      int number = 0;
      if (!(key.Kind == Value::Colour ? ParseColour(value, number) : ParseOrdinal(value, number)))
        continue;
      // The table's property name when given, else the key itself; kMenuGradient is recognised
      // below by pointer, since the table holds that very pointer.
      const char* property = key.Property != nullptr ? key.Property : key.Key;
      try {
        // Forms take the value as their colour through SetColor, their row having only the Color
        // key; other components are written only when they publish the property, so an absent
        // property is skipped.
        if (isForm)
          form->SetColor(static_cast<TColor>(number));
        else if (property == kMenuGradient)
          SetMenuGradient(component, static_cast<TColor>(number));
        else if (IsPublishedProp(component, property))
          SetPropValue(component, property, Variant(number));
      } catch (...) {
        // A value the property does not take (an ordinal out of its range) leaves it as it is.
      }
    }
  }

private:
  // Borrowed: the caller's string list must outlive this object, as in SetProperties, where both
  // are locals and the list is declared first.
  const TStringList& lines_;
};

// The component and everything it owns, depth first.
void ForEachOwned(TComponent* component, const std::function<void(TComponent*)>& visit) {
  // Visits the owned components only, each before the ones it owns in turn; the starting component
  // is never passed to visit, which is why SetProperties applies it separately.
  for (int i = 0; i < component->ComponentCount(); ++i) {
    TComponent* owned = component->Components(i);
    visit(owned);
    ForEachOwned(owned, visit);
  }
}

// Writes the prefix, then every owned component's name, one per line, to "DEBUGSKIN\<form
// name>-DEBUG.DAT" under the host folder, creating the folder first; failures reach SetProperties'
// catch.
void WriteComponentNames(TComponent* form, const AnsiString& prefix) {
  TStringList names;
  names.Add(prefix);
  ForEachOwned(form, [&](TComponent* owned) { names.Add(owned->Name()); });
  const AnsiString folder = HostFolder() + "DEBUGSKIN\\";
  ForceDirectories(folder);
  names.SaveToFile(folder + form->Name() + "-DEBUG.DAT");
}

} // namespace

// Appends ".SKM" to the executable's whole file name, extension included: "Host.exe" gives
// "Host.exe.SKM" in the host folder.
AnsiString ColorSkinFileName() {
  return HostFolder() + ExtractFileName(Application()->ExeName()) + ".SKM";
}

void TColorWrapper::SetProperties(TComponent* component) {
  try {
    if (component == nullptr) return;
    const AnsiString fileName = ColorSkinFileName();
    if (!FileExists(fileName)) return;
    TStringList lines;
    try {
      lines.LoadFromFile(fileName);
    } catch (const Exception&) {
      return; // unreadable counts as empty
    }
    if (lines.Count() == 0) return;
    // Rules for all owned components carry the top component's name, e.g. "Main.", not the name of
    // their direct owner.
    const AnsiString prefix = component->Name() + ".";
    const SkinRules rules(lines);
    rules.Apply(component, prefix);
    ForEachOwned(component, [&](TComponent* owned) { rules.Apply(owned, prefix); });
    if (lines[0] == "DEBUGOUTPUT") WriteComponentNames(component, prefix);
  } catch (...) {
    // A skin never stops a form from opening.
  }
}

void InitColorWrapper() {
  RegisterClass(TColorWrapper::StaticClass());
}

void FreeColorWrapper() {
  UnRegisterClass(TColorWrapper::StaticClass());
}
