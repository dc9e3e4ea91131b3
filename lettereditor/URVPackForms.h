#pragma once
// Puts the pack's font and list forms behind the editor actions' form hooks (the extended font
// dialog and paste special ask for them through RVAShowFontForm and RVAShowListForm).
void InstallPackForms();
// The item-property and background forms behind the object actions' hooks, and the link dialog
// registered by class name for the link action (InstallPackForms calls it too).
void InstallObjectForms();
