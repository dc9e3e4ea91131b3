#include "script/fs_iproposals.h"

#include "script/fs_iclasses.h"
#include "script/fs_iinterpreter.h"

#include <cctype>

namespace {

// Names the script language can write (the engine also keeps internal entries such as
// ".GET" accessors and operator helpers).
bool IsScriptName(const AnsiString& name) {
  if (name.empty()) return false;
  const auto first = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(first) || first == '_' || first >= 0x80)) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || u == '_' || u >= 0x80)) return false;
  }
  return true;
}

// The class of an item: a class item itself, else the class its type names.
TfsClassVariable* ClassOf(TfsScript* script, TfsCustomVariable* item) {
  if (item == nullptr) return nullptr;
  if (item->HasRole(fsrClass)) return static_cast<TfsClassVariable*>(item);
  return item->TypeText.empty() ? nullptr : script->FindScriptClass(item->TypeText);
}

void AddMembers(TfsClassVariable* cls, TStrings* list) {
  // Bounded like the engine's member search: a class naming itself as ancestor ends the walk.
  for (int depth = 0; cls != nullptr && depth < 64; ++depth) {
    for (const auto& member : cls->MemberList())
      if (IsScriptName(member->ItemName())) list->Add(member->ItemName());
    if (cls->BaseName.empty() || cls->OwnerScript == nullptr) return;
    TfsClassVariable* base = cls->OwnerScript->FindScriptClass(cls->BaseName);
    if (base == cls) return;
    cls = base;
  }
}

} // namespace

void ScriptProposals(TfsScript* script, const AnsiString& designator, TStrings* list) {
  if (script == nullptr) return;
  if (designator.empty()) {
    int depth = 0;
    for (TfsScript* s = script; s != nullptr && depth < 64; s = s->ParentScript, ++depth) {
      const TfsItemTable& table = s->ItemTable();
      for (int i = 0; i < table.Count(); ++i)
        if (dynamic_cast<TfsCustomVariable*>(table.At(i).Object) != nullptr &&
            IsScriptName(table.At(i).Name))
          list->Add(table.At(i).Name);
    }
    return;
  }
  std::size_t start = 0;
  std::size_t dot = designator.find('.');
  TfsClassVariable* cls = ClassOf(script, script->FindScriptItem(designator.substr(0, dot)));
  while (cls != nullptr && dot != AnsiString::npos) {
    start = dot + 1;
    dot = designator.find('.', start);
    const AnsiString part = designator.substr(start, dot == AnsiString::npos ? dot : dot - start);
    cls = ClassOf(script, cls->FindClassMember(part));
  }
  AddMembers(cls, list);
}
