#pragma once
// Late-bound automation calls. A script value may hold an automation object (the variant's
// dispatch interface), whose members cannot be resolved when the script is compiled. Every member
// of a designator after such a value becomes a TfsOLEHelper that asks the object for the member by
// name when it runs: property reads and method calls ("method or property get"), calls whose
// result nobody uses ("method"), and property writes ("property put").
//
// There is no automation server on this platform; objects come from the host (or from the
// variant's class registry) and implement IDispatchLike.
#include "script/fs_iclasses.h"

class TfsOLEHelper : public TfsCustomHelper {
public:
  explicit TfsOLEHelper(const AnsiString& name);

  // Adds one more argument parameter (type code 7).
  void AddArgumentParam();

  // Reads the property or calls the method with the current parameter values.
  Variant ReadValue() override;
  // Writes the property, passing the current parameter values as indices.
  void WriteValue(const Variant& value) override;

private:
  Variant Invoke(std::vector<Variant>& args, unsigned flags);
};
