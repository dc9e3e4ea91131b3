#pragma once
// The rich text format (RTF) for the document model: a writer for everything the model holds
// that RTF can carry, and a reader for RTF written by this writer and by word processors.
//
// Written: the font and colour tables, character properties (font, size, bold, italic,
// underline, strike-out, colours, raised and lowered text), paragraph properties (alignment,
// indents, spacing), page breaks, lists (list table, \ls and \ilvl), hyperlinks as HYPERLINK
// fields, PNG, JPEG and bitmap pictures (other classes, GIF among them, as PNG), tables with merged
// cells and tables nested in cells (\itap, \nestcell, \nestrow, \nesttableprops).
// Read: the same, with \'hh decoded in the code page of the font's character set (or the
// document's \ansicpg), \uN with \ucN stand-ins skipped; unknown control words and ignorable
// destinations are skipped, so no text of another program's file is lost.
//
// Reading maps every character and paragraph format onto the document's style sheet (finding
// an equal style or adding one). Lengths convert between twips and pixels at 96 pixels per
// inch, kept within the model's limits.
#include "platform/richtext/RVDocument.h"

#include <string>

// The document as RTF text. Characters outside 7-bit ASCII go out as \'hh in Windows-1252 where
// it has them and as \uN (with "?" for readers without Unicode) where it has not; with
// rvrtfDuplicateUnicode every such character is \uN followed by its code-page form.
std::string SaveRTFToString(const TRVDocument& document, TRVRTFOptions options = {});
// Replaces the document's content by the RTF text. False (and the document unchanged) when the
// text is no RTF (it must begin with "{\rtf") or holds more than the document format's limits
// allow (LastError tells).
// unicode: rvruMixed reads \uN and skips its stand-ins, rvruNoUnicode reads only the code-page
// stand-ins, rvruOnlyUnicode is rvruMixed with every text style made a Unicode one.
bool LoadRTFFromString(TRVDocument& document, const std::string& rtf,
                       TRVReaderUnicode unicode = rvruMixed);
