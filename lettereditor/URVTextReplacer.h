#pragma once
// The option preset of the letter editors: selection, clipboard and drag-and-drop formats, link
// targets kept as item tags, and how documents are read and written.
#include "platform/richtext/RVEdit.h"

void ApplyEditorOptions(TRVEdit* editor);
