// helpdoc FILE: writes the setup dialog's help document (see support/HelpDocument.h) in our
// document format; the build puts it beside the plug-in as "Rasterpreise.rvf".
#include "platform/richtext/RVDocument.h"
#include "platform/rtl/Files.h"
#include "platform/ui/QtBridge.h"
#include "tools/support/HelpDocument.h"
#include "tools/support/ToolUsage.h"

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2 || AsksForHelp(argc, argv))
    return PrintUsage("usage: helpdoc FILE\n", AsksForHelp(argc, argv), 2);
  ui_bridge::EnsureApplication();
  TRVStyle style;
  TRVDocument document(&style);
  BuildHelpDocument(document);
  if (!document.SaveRVF(FromNativePath(argv[1]))) {
    std::fprintf(stderr, "helpdoc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
