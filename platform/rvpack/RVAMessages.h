#pragma once
// The message table of the rich-text action pack: captions, hints, dialog texts and file
// filters by number. A caption's hint is the next number; a hint holds a short and a long text
// separated by "|". Numbers the table does not hold give an empty text.
#include "platform/rtl/Strings.h"

// The text of a message number in the current language (1252).
AnsiString RVAMessage(int id);
// The language of the table ("German"; the only one this pack carries).
const AnsiString& RVALanguage();
void SetRVALanguage(const AnsiString& name);
