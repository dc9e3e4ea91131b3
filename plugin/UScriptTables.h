#pragma once
// The order-line field tables: how the price script sees the host's order line (named string
// variables), where its outputs go (numbered selectors) and which cell-protection texts it can
// ask for. Filled once when the library loads and shared by the runner, the response writer and
// the setup dialog; one request is served at a time, so they carry no lock.
#include "platform/rtl/Strings.h"

#include <array>

// One order-line field or cell-protection selector.
struct TSetupA {
  AnsiString RequestKey;   // request line that carries the field
  AnsiString ReservedText; // never set or read
  AnsiString InputValue;   // the current request's value, line breaks decoded
  AnsiString VarType;      // script type name ("String")
  AnsiString VarName;      // script variable; empty: not exposed to the script
  AnsiString TestDefault;  // what the setup dialog puts in when the request has no value
  AnsiString OutputValue;  // last output in the setup dialog, "<br>"-coded
  AnsiString ConstName;    // script constant whose value is the row index
  AnsiString HelpText;     // shown after the variable in the setup dialog's help list
};

constexpr int ScriptInputRows = 11;
constexpr int ScriptExtraInputRows = 7;
constexpr int CellProtectRows = 8;
// Row of ScriptInputTable that stands for the script text itself (no variable, refused as an
// output selector) and the price row (read from "PRICE", written to "Einzelbetrag" and "PRICE").
constexpr int ScriptTextRow = 2;
constexpr int PriceRow = 1;

// The row index is the output selector of OutPut.
std::array<TSetupA, ScriptInputRows>& ScriptInputTable();
// Further request values the script can read; no constants, no outputs.
std::array<TSetupA, ScriptExtraInputRows>& ScriptExtraInputTable();
// Only ConstName is set; the row index is the selector of GetCellProtect.
std::array<TSetupA, CellProtectRows>& CellProtectTable();

// The unit's load-time work: fills every field of the three tables. The order-line column names
// must be available (they are built on first use).
void InitScriptTables();
// The unit's unload work: releases the strings of all three tables.
void FreeScriptTables();
