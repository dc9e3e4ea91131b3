#pragma once
// A number box of the pack's forms: only digits can be typed, and leaving the box puts the
// number into its range, so whatever the form gives the document format can save and read.
#include "platform/rtl/Strings.h"

class TEdit;

void MakeNumberBox(TEdit* box, int minimum, int maximum, int fallback);
// The box's number within the range (fallback when it holds none).
int NumberBoxValue(TEdit* box, int minimum, int maximum, int fallback);
