#pragma once
// The system's message texts are written in UTF-8 in the source and turned into 1252 once, on
// first use. RP_MESSAGE defines the function that gives one:
//   RP_MESSAGE(SDivByZero, "Division durch Null")
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Strings.h"

#define RP_MESSAGE(Name, Utf8Text)                                                                 \
  const AnsiString& Name() {                                                                       \
    static const AnsiString text = Utf8ToAnsi(Utf8Text);                                           \
    return text;                                                                                   \
  }
