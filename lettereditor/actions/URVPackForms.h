#pragma once
// Puts the pack's font, list and fill-colour forms behind the editor actions' form hooks (the
// extended font dialog, paste special and the fill colour ask for them through RVAShowFontForm,
// RVAShowListForm and RVAShowFillColorForm).
void InstallPackForms();
// The item-property and background forms behind the object actions' hooks, and the link dialog
// registered by class name for the link action (InstallPackForms calls it too).
void InstallObjectForms();
