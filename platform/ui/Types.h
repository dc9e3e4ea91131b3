#pragma once
// The geometry records (TPoint, TSize, TRect and their helpers) belong to the runtime layer, which
// the script engine shares; GUI units keep including them from here.
#include "platform/rtl/Types.h"
