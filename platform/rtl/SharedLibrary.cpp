/*
 * Opens a runtime library with the dynamic loader and looks up its entry points; both kinds of
 * failure go to Missing, which raises an Exception naming the kind, the library and the loader's
 * reason.
 */
#include "platform/rtl/SharedLibrary.h"

#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"

#include <dlfcn.h>

TSharedLibrary::TSharedLibrary(const char* library, const char* kind)
    : library_(library), kind_(Utf8ToAnsi(kind)) {
  // Never closed (see the header), and local: the process's own symbols stay its own.
  handle_ = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) Missing();
}

void* TSharedLibrary::Address(const char* name) const {
  // Clears any earlier loader error, so Missing reports this lookup's reason.
  dlerror();
  void* address = dlsym(handle_, name);
  if (address == nullptr) Missing();
  return address;
}

void TSharedLibrary::Missing() const {
  const char* reason = dlerror();
  throw Exception(kind_ + " " + library_ + " fehlt" +
                  (reason != nullptr ? ": " + Utf8ToAnsi(reason) : AnsiString()));
}
