#pragma once
// The common exception base class of the system and the platform's exception classes.
// Every error the system raises derives from Exception; the message is 1252 text. The message
// texts are the German platform's, returned by the S...() accessors below (built once from the
// UTF-8 source through Utf8ToAnsi).
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string_view>
#include <utility>

class Exception : public std::exception {
public:
  explicit Exception(AnsiString message, int helpContext = 0)
      : message_(std::move(message)), helpContext_(helpContext) {}
  const AnsiString& Message() const noexcept { return message_; }
  void SetMessage(AnsiString message) { message_ = std::move(message); }
  int HelpContext() const noexcept { return helpContext_; }
  void SetHelpContext(int helpContext) noexcept { helpContext_ = helpContext; }
  // The 1252 message; callers showing it outside the system convert it with AnsiToUtf8.
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  // True when this object's class is className or derives from it (ASCII case-insensitive, as
  // the platform's class-name checks), e.g. for a script's "on E: EConvertError do". Classes
  // declared with RP_EXCEPTION_CLASS chain this through their base.
  virtual bool InheritsFrom(std::string_view className) const {
    return SameText(className, "Exception");
  }

private:
  AnsiString message_;
  int helpContext_ = 0;
};

// Declares an exception class that adds nothing but its class name.
#define RP_EXCEPTION_CLASS(Name, Base)                                                             \
  class Name : public Base {                                                                       \
  public:                                                                                          \
    using Base::Base;                                                                              \
    const char* ClassName() const noexcept override { return #Name; }                              \
    bool InheritsFrom(std::string_view className) const override {                                 \
      return SameText(className, #Name) || Base::InheritsFrom(className);                          \
    }                                                                                              \
  };

// Raised by Abort(); the system treats it as a silent cancellation.
class EAbort : public Exception {
public:
  EAbort();
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EAbort"; }
  bool InheritsFrom(std::string_view className) const override {
    return SameText(className, "EAbort") || Exception::InheritsFrom(className);
  }
};

RP_EXCEPTION_CLASS(EHeapException, Exception)
RP_EXCEPTION_CLASS(EOutOfMemory, EHeapException)
RP_EXCEPTION_CLASS(EInvalidPointer, EHeapException)

class EInOutError : public Exception {
public:
  EInOutError(AnsiString message, int errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }
  const char* ClassName() const noexcept override { return "EInOutError"; }
  bool InheritsFrom(std::string_view className) const override {
    return SameText(className, "EInOutError") || Exception::InheritsFrom(className);
  }

private:
  int errorCode_;
};

RP_EXCEPTION_CLASS(EExternal, Exception)
RP_EXCEPTION_CLASS(EIntError, EExternal)
RP_EXCEPTION_CLASS(EDivByZero, EIntError)
RP_EXCEPTION_CLASS(ERangeError, EIntError)
RP_EXCEPTION_CLASS(EIntOverflow, EIntError)
RP_EXCEPTION_CLASS(EMathError, EExternal)
RP_EXCEPTION_CLASS(EInvalidOp, EMathError)
RP_EXCEPTION_CLASS(EZeroDivide, EMathError)
RP_EXCEPTION_CLASS(EOverflow, EMathError)
RP_EXCEPTION_CLASS(EUnderflow, EMathError)
RP_EXCEPTION_CLASS(EAccessViolation, EExternal)

RP_EXCEPTION_CLASS(EInvalidCast, Exception)
RP_EXCEPTION_CLASS(EConvertError, Exception)

RP_EXCEPTION_CLASS(EVariantError, Exception)
RP_EXCEPTION_CLASS(EVariantInvalidOpError, EVariantError)
RP_EXCEPTION_CLASS(EVariantTypeCastError, EVariantError)
RP_EXCEPTION_CLASS(EVariantOverflowError, EVariantError)
RP_EXCEPTION_CLASS(EVariantInvalidArgError, EVariantError)
RP_EXCEPTION_CLASS(EVariantBadVarTypeError, EVariantError)
RP_EXCEPTION_CLASS(EVariantBadIndexError, EVariantError)
RP_EXCEPTION_CLASS(EVariantArrayLockedError, EVariantError)
RP_EXCEPTION_CLASS(EVariantNotAnArrayError, EVariantError)
RP_EXCEPTION_CLASS(EVariantArrayCreateError, EVariantError)
RP_EXCEPTION_CLASS(EVariantNotImplError, EVariantError)
RP_EXCEPTION_CLASS(EVariantOutOfMemoryError, EVariantError)
RP_EXCEPTION_CLASS(EVariantUnexpectedError, EVariantError)
RP_EXCEPTION_CLASS(EVariantDispatchError, EVariantError)

class EOSError : public Exception {
public:
  explicit EOSError(AnsiString message, int errorCode = 0)
      : Exception(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }
  const char* ClassName() const noexcept override { return "EOSError"; }
  bool InheritsFrom(std::string_view className) const override {
    return SameText(className, "EOSError") || Exception::InheritsFrom(className);
  }

private:
  int errorCode_;
};

// Automation (dispatch) errors.
RP_EXCEPTION_CLASS(EOleError, Exception)
class EOleSysError : public EOleError {
public:
  EOleSysError(AnsiString message, int errorCode = 0)
      : EOleError(std::move(message)), errorCode_(errorCode) {}
  int ErrorCode() const noexcept { return errorCode_; }
  const char* ClassName() const noexcept override { return "EOleSysError"; }
  bool InheritsFrom(std::string_view className) const override {
    return SameText(className, "EOleSysError") || EOleError::InheritsFrom(className);
  }

private:
  int errorCode_;
};

RP_EXCEPTION_CLASS(EPropertyError, Exception)
RP_EXCEPTION_CLASS(EInvalidOperation, Exception)
RP_EXCEPTION_CLASS(EComponentError, Exception)
RP_EXCEPTION_CLASS(EListError, Exception)
RP_EXCEPTION_CLASS(EStringListError, Exception)
RP_EXCEPTION_CLASS(EStreamError, Exception)
RP_EXCEPTION_CLASS(EFCreateError, EStreamError)
RP_EXCEPTION_CLASS(EFOpenError, EStreamError)
RP_EXCEPTION_CLASS(EFilerError, EStreamError)
RP_EXCEPTION_CLASS(EReadError, EFilerError)
RP_EXCEPTION_CLASS(EWriteError, EFilerError)
RP_EXCEPTION_CLASS(EClassNotFound, EFilerError)

// ---------------------------------------------------------------------------------------------
// Message texts. Placeholders are the platform's: %s text, %d integer, %x hexadecimal.
struct ErrorTextArg {
  ErrorTextArg(std::string_view text) : isText(true), text(text) {}
  ErrorTextArg(const char* text) : isText(true), text(text) {}
  ErrorTextArg(const AnsiString& text) : isText(true), text(text) {}
  ErrorTextArg(int number) : isText(false), number(number) {}
  ErrorTextArg(long number) : isText(false), number(number) {}
  ErrorTextArg(long long number) : isText(false), number(number) {}
  ErrorTextArg(unsigned number) : isText(false), number(number) {}
  ErrorTextArg(unsigned long number) : isText(false), number(static_cast<long long>(number)) {}
  ErrorTextArg(unsigned long long number) : isText(false), number(static_cast<long long>(number)) {}
  bool isText;
  std::string_view text;
  long long number = 0;
};
// Fills %s, %d, %u and %x (optionally with a width such as %.8x or %8d) and %% in pattern with
// args in order; missing arguments leave the placeholder as it is. A small formatter of its own
// so that raising an error never depends on the format routines that may be raising it.
AnsiString FormatErrorText(std::string_view pattern, std::initializer_list<ErrorTextArg> args);

// Raises EAbort.
[[noreturn]] void Abort();
// The operating system's text for an errno value, in 1252.
AnsiString SysErrorMessage(int errorCode);
// Raises EOSError with "Systemfehler. Code: %d.\r\n%s" (the code and SysErrorMessage of it);
// without a code, errno is used.
[[noreturn]] void RaiseLastOSError(int errorCode);
[[noreturn]] void RaiseLastOSError();

// The German platform's message texts.
const AnsiString& SOperationAborted(); // "Operation abgebrochen"
const AnsiString& SInvalidInteger();   // "'%s' ist kein gültiger Integerwert"
const AnsiString& SInvalidFloat();     // "'%s' ist kein gültiger Gleitkommawert"
const AnsiString& SInvalidDate();      // "'%s' ist kein gültiges Datum"
const AnsiString& SInvalidTime();      // "'%s' ist keine gültige Zeit"
const AnsiString& SInvalidDateTime();  // "'%s' ist kein gültiges Datum und Uhrzeit"
const AnsiString& SInvalidBoolean();   // "'%s' ist kein gültiger boolescher Wert"
const AnsiString& SDateEncodeError();  // "Ungültiges Argument zum Codieren des Datums"
const AnsiString& STimeEncodeError();  // "Ungültiges Argument zum Codieren der Uhrzeit"
const AnsiString& SInvalidFormat();    // "Format '%s' ungültig oder nicht kompatibel mit Argument"
const AnsiString& SArgumentMissing();  // "Kein Argument für Format '%s'"
const AnsiString& SInvalidCast();      // "Ungültige Typumwandlung"
const AnsiString& SDivByZero();        // "Division durch Null"
const AnsiString& SRangeError();       // "Fehler bei Bereichsprüfung"
const AnsiString& SIntOverflow();      // "Integerüberlauf"
const AnsiString& SInvalidOp();        // "Ungültige Gleitkommaoperation"
const AnsiString& SZeroDivide();       // "Gleitkommadivision durch Null"
const AnsiString& SOverflow();         // "Gleitkommaüberlauf"
const AnsiString& SInvalidPointer();   // "Ungültige Zeigeroperation"
const AnsiString& SOutOfMemory();      // "Zu wenig Arbeitsspeicher"
const AnsiString& SAccessViolation();  // "Zugriffsverletzung"
const AnsiString& SOSError();          // "Systemfehler. Code: %d.\r\n%s"
const AnsiString& SUnkOSError(); // "Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen"
const AnsiString& SCannotCreateDir();   // "Verzeichnis kann nicht erstellt werden"
const AnsiString& SListIndexError();    // "Der Index der Liste überschreitet das Maximum (%d)"
const AnsiString& SListCapacityError(); // "Die Kapazität der Liste ist erschöpft (%d)"
const AnsiString& SListCountError();    // "Zu viele Einträge in der Liste (%d)"
const AnsiString& SDuplicateString();   // "Stringliste lässt keine Duplikate zu"
const AnsiString& SSortedListError();   // "Operation bei sortierten Stringlisten nicht erlaubt"
const AnsiString& SFCreateError();      // "Datei %s kann nicht erstellt werden"
const AnsiString& SFOpenError();        // "Datei %s kann nicht geöffnet werden"
const AnsiString& SReadError();         // "Stream-Lesefehler"
const AnsiString& SWriteError();        // "Stream-Schreibfehler"
const AnsiString& SMemoryStreamError(); // "Kein Speicher beim Erweitern eines Memory-Streams"
const AnsiString& SClassNotFound();     // "Klasse %s nicht gefunden"
const AnsiString& SDuplicateClass();    // "Eine Klasse mit der Bezeichnung %s existiert bereits"
const AnsiString& SDuplicateName();    // "Eine Komponente mit der Bezeichnung %s existiert bereits"
const AnsiString& SInvalidName();      // "'%s' ist kein gültiger Komponentenname"
const AnsiString& SUnknownProperty();  // "Eigenschaft %s existiert nicht"
const AnsiString& SReadOnlyProperty(); // "Eigenschaft kann nur gelesen werden"
const AnsiString& SInvalidPropertyValue(); // "Ungültiger Eigenschaftswert"
const AnsiString& SInvalidVarCast();       // "Ungültige Variant-Typumwandlung"
const AnsiString& SInvalidVarOp();         // "Ungültige Variant-Operation"
const AnsiString& SVarOverflow();          // "Variant-Überlauf"
const AnsiString& SVarArrayCreate();       // "Fehler beim Erzeugen eines Variant-Arrays"
const AnsiString&
SVarArrayBounds(); // "Variant- oder sicherer Array-Index außerhalb des gültigen Bereichs"
const AnsiString& SVarNotArray(); // "Variante ist kein Array"
