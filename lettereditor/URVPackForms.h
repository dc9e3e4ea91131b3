#pragma once
// Puts the pack's font, list and fill-colour forms behind the editor actions' form hooks (the
// extended font dialog, paste special and the fill colour ask for them through RVAShowFontForm,
// RVAShowListForm and RVAShowFillColorForm).
void InstallPackForms();
