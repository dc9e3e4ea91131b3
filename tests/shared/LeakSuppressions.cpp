// The leak checker's suppressions, compiled into every test program: system libraries whose
// caches live for the whole process (fonts, Qt, glib, the print client's per-thread state) are
// not our leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libgsf\n"
         "leak:libdbus\n"
         "leak:libcups\n";
}
