#pragma once
// Libraries that most runs never call (HTTP, printing, compound documents, resampling) are
// opened on first use instead of being linked: each brings ten to sixty shared libraries of its
// own, and loading those cost a short conversion more time than the conversion itself. Their
// headers are still read, for types and constants only; the entry points a unit calls are named
// in one table per library, typed by the library's own declarations:
//
//   #define MY_ENTRY_POINTS(X) X(lib_open) X(lib_close)
//   RP_LIBRARY_ENTRY_POINTS(MyApi, MY_ENTRY_POINTS)
//   TLibraryOnDemand<MyApi> myLibrary("libmy.so.3", "Die Beispielbibliothek");
//   myLibrary.Get().lib_open(...);
#include "platform/rtl/Strings.h"

#include <atomic>
#include <mutex>

// A runtime library opened by its versioned name ("libcurl.so.4"). It stays open for the rest of
// the process: objects and threads the library made may outlive any one user of it.
class TSharedLibrary {
public:
  // Raises Exception "<kind> <library> fehlt: <reason>" when the library cannot be opened; kind
  // is a UTF-8 literal ("Die Druckbibliothek").
  TSharedLibrary(const char* library, const char* kind);
  // The address of the named entry point; raises the error above (naming the entry point) when
  // the library lacks it.
  void* Address(const char* name) const;
  template <class F> void Resolve(F*& entry, const char* name) const {
    entry = reinterpret_cast<F*>(Address(name));
  }

private:
  [[noreturn]] void Missing() const;
  void* handle_ = nullptr;
  AnsiString library_;
  AnsiString kind_;
};

// The entry points of one library, opened and resolved by the first Get() of any thread; a start
// routine (the library's own global set-up) runs once right after. A failed load raises from
// Get() and is tried again by the next call.
template <class Api> class TLibraryOnDemand {
public:
  using TStart = void (*)(const Api&);
  TLibraryOnDemand(const char* library, const char* kind, TStart start = nullptr)
      : library_(library), kind_(kind), start_(start) {}
  TLibraryOnDemand(const TLibraryOnDemand&) = delete;
  TLibraryOnDemand& operator=(const TLibraryOnDemand&) = delete;

  const Api& Get() {
    std::call_once(once_, [this] {
      Api api = Load(library_);
      if (start_ != nullptr) start_(api);
      api_ = api;
      loaded_.store(true, std::memory_order_release);
    });
    return api_;
  }
  // True once Get() has succeeded (for undoing the start routine at exit).
  bool Loaded() const { return loaded_.load(std::memory_order_acquire); }
  // Opens the named library and resolves the table from it, without keeping it as this
  // library's (a check of another name, or of the one this object stands for).
  Api Load(const char* library) const { return Api::Resolve(TSharedLibrary(library, kind_)); }

private:
  const char* library_;
  const char* kind_;
  TStart start_;
  std::once_flag once_;
  std::atomic<bool> loaded_{false};
  Api api_{};
};

// Declares the struct Type with one pointer per entry point of ENTRY_POINTS (an X-macro list of
// names declared by the library's headers) and Type::Resolve(const TSharedLibrary&).
#define RP_LIBRARY_ENTRY_POINTS(Type, ENTRY_POINTS)                                                \
  struct Type {                                                                                    \
    ENTRY_POINTS(RP_LIBRARY_ENTRY_MEMBER_)                                                         \
    static Type Resolve(const TSharedLibrary& library) {                                           \
      Type api;                                                                                    \
      ENTRY_POINTS(RP_LIBRARY_ENTRY_RESOLVE_)                                                      \
      return api;                                                                                  \
    }                                                                                              \
  };
#define RP_LIBRARY_ENTRY_MEMBER_(name) decltype(&::name) name = nullptr;
#define RP_LIBRARY_ENTRY_RESOLVE_(name) library.Resolve(api.name, #name);
