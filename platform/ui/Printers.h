#pragma once
// The printer object: the print service's queues with their paper bins and papers, the current
// printer and paper, and the spooling of a finished print file.
//
// The queues come from the CUPS scheduler the environment names (CUPS_SERVER, else the system's
// configuration). A scheduler that cannot be reached within a short time gives an empty list at
// once: a program asking at start-up must never wait on a dead print service. The current
// printer and paper are those the print dialogs keep (PrinterChoice), so every dialog and the
// printer object agree.
#include "platform/rtl/Strings.h"

#include <vector>

enum TPrinterOrientation { poPortrait, poLandscape };

// The printer the print dialogs chose last, for the process: the printer object's current
// printer, paper and orientation.
struct TPrinterChoice {
  AnsiString PrinterName; // empty: the desktop's default printer
  TPrinterOrientation Orientation = poPortrait;
  AnsiString PaperName = "A4";
};
TPrinterChoice& PrinterChoice();

// A paper by its name ("A4", "A5", "Letter", "Legal"): width and height in millimetres, portrait.
struct TPaperSize {
  double WidthMM = 210;
  double HeightMM = 297;
};

// A paper a queue offers: the name people know it by, its size and the service's name for it
// (empty for the standard papers).
struct TPaper {
  AnsiString Name;
  TPaperSize Size;
  AnsiString Media;
};

// One queue of the print service.
struct TPrinterQueue {
  AnsiString Name;
  bool IsDefault = false;
  // A queue of another machine (the platform's network attribute).
  bool Network = false;
  // The paper bins (media sources) in the order the service lists them; empty when it names none.
  std::vector<AnsiString> Bins;
  // The papers the queue offers, in the service's order, each name once.
  std::vector<TPaper> Papers;
  // The most copies the queue makes of a job itself (0 when it does not say).
  int MaxCopies = 0;
};

// Asks the print service for its queues. An unreachable service (or one that does not answer
// within timeoutMs) gives an empty list; nothing raises.
std::vector<TPrinterQueue> QueryPrinterQueues(int timeoutMs = 1000);

// The size of a paper by its name: the current printer's paper of that name, else a standard
// paper; unknown names give A4.
TPaperSize PaperSizeOf(const AnsiString& paperName);
// A paper by the service's media name ("iso_a5_148x210mm", "na_letter_8.5x11in", "A4"): its
// common name and size; false for a name that says no size.
bool PaperOfMedia(const char* media, TPaper& paper);

class TPrinter {
public:
  // Reads the service's queues again (the list is read on first use otherwise). Without the
  // print library the list is empty and LastError names the library.
  void Refresh();
  const std::vector<TPrinterQueue>& Queues();
  std::vector<AnsiString> Printers();
  // False only when the list, once read, holds no printer. Whether a print command may be offered
  // is decided without asking the print service: one that does not answer held every window that
  // merely shows such a command (the help pane of the setup dialog) for its whole time limit.
  // Printing and the print dialogs read the list when they need it.
  bool HasPrinters() const { return !read_ || !queues_.empty(); }
  // The index of the current printer in Printers(); -1 without printers. Setting -1 chooses the
  // service's default queue.
  int PrinterIndex();
  void SetPrinterIndex(int index);
  // The current printer: the chosen one when the service still has it, else its default queue,
  // else the first; empty without printers.
  AnsiString PrinterName();
  // The bins of the current printer, and the one chosen (empty: the printer's own choice).
  std::vector<AnsiString> Bins();
  AnsiString BinName;
  // The papers of the current printer (of the named one); the standard papers when it names
  // none, or is none of the service's.
  std::vector<TPaper> Papers() { return PapersOf(PrinterName()); }
  std::vector<TPaper> PapersOf(const AnsiString& printerName);
  // The current paper and orientation (kept with the print dialogs' choice).
  AnsiString PaperName() const { return PrinterChoice().PaperName; }
  void SetPaperName(const AnsiString& value) { PrinterChoice().PaperName = value; }
  TPrinterOrientation Orientation() const { return PrinterChoice().Orientation; }
  void SetOrientation(TPrinterOrientation value) { PrinterChoice().Orientation = value; }
  // The sheet's size in millimetres as it lies (landscape swaps the sides).
  TPaperSize PageSizeMM() const;

  // Hands a finished PDF file to the current printer as one job of the given title, copies and
  // collation (and the chosen bin and paper). The job's number; 0 when the service refused it or is
  // unreachable (LastError tells why).
  int SubmitPdf(const std::string& nativePath, const AnsiString& title, int copies, bool collate);
  AnsiString LastError;

private:
  bool read_ = false;
  std::vector<TPrinterQueue> queues_;
};

// The process's printer object.
TPrinter& Printer();
