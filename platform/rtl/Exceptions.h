#pragma once
#include "platform/rtl/Strings.h"
#include <exception>

// The common exception base class of the system. Every error the system raises derives from it.
class Exception : public std::exception {
public:
  explicit Exception(AnsiString message) : message_(std::move(message)) {}
  const AnsiString& Message() const noexcept { return message_; }
  void SetMessage(AnsiString message) { message_ = std::move(message); }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* ClassName() const noexcept { return "Exception"; }

private:
  AnsiString message_;
};
