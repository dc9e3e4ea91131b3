#pragma once
// The grid-price help document that the setup dialog's help pane shows ("Rasterpreise.rvf"
// beside the plug-in). Its text is the readable source resources/help/Rasterpreise.txt; this
// reader turns it into the document model, and the build saves that in our document format.
class TRVDocument;

// Replaces the document's content and its style sheet's styles by the help document.
void BuildHelpDocument(TRVDocument& document);
