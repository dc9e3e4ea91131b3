#pragma once
// The grid-price help document that the setup dialog's help pane shows ("Rasterpreise.rvf"
// beside the plug-in): written here with the document model, in German, and saved in our
// document format by the build.
class TRVDocument;

// Replaces the document's content and its style sheet's styles by the help document.
void BuildHelpDocument(TRVDocument& document);
