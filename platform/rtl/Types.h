#pragma once
// Platform types that units below the GUI layer need as well (cells of the workbook reader, data
// set fields, controls). Geometry records (TPoint, TSize, TRect) live in platform/ui/Types.h.
//
// RP_TALIGNMENT_DEFINED lets a header that still carries its own copy of TAlignment and this one
// meet in one translation unit while the copies are being replaced by an include of this file.

#ifndef RP_TALIGNMENT_DEFINED
#define RP_TALIGNMENT_DEFINED
// Horizontal text alignment; the ordinals are the platform's, and scripts see them.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
#endif
