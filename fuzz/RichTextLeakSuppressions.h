#pragma once
// The leak checker's suppressions of the rich-text targets, defined once in each target's program:
// the font configuration library and the libraries under it keep their caches for the whole
// process, which is not our leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}
