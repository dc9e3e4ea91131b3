#pragma once
// Platform types that units below the GUI layer need as well (cells of the workbook reader, data
// set fields, controls). Geometry records (TPoint, TSize, TRect) live in platform/ui/Types.h.

// Horizontal text alignment; the ordinals are the platform's, and scripts see them.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
