#pragma once
// How the letter editors' spell component is set up at start: its identity, its configuration
// file, the folder "DIC" beside the host executable and the dictionaries kept there.
#include "platform/spell/RVSpell3.h"

// The controller's form settings of the spell component (texts, options, defaults).
void SetSpellComponentDefaults(TRVSpell3& spell);
// The start configuration; creates the folder DIC and enters it once into the configuration's
// additional dictionary folders.
void ConfigureEditorSpeller(TRVSpell3& spell);
// DIC\German.txt beside the host executable.
AnsiString GermanWordListPath();
