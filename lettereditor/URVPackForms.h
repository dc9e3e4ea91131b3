#pragma once
// Puts the pack's font and list forms behind the editor actions' form hooks (the extended font
// dialog and paste special ask for them through RVAShowFontForm and RVAShowListForm).
void InstallPackForms();
