#pragma once
// Number <-> text conversions with the platform's behaviour and error texts. All of them read the
// process-wide FormatSettings(); none uses the C locale.
#include "platform/rtl/FormatString.h"
#include "platform/rtl/NumberText.h"
#include "platform/rtl/PictureFormat.h"
