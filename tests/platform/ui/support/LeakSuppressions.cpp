// The leak checker's suppressions compiled into this test program: the same system libraries
// as tests/lsan.supp, whose caches live for the whole process, so that the program passes also
// where the suppression file does not reach it through the environment.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n"
         "leak:libQt6\n"
         "leak:libglib\n"
         "leak:libgobject\n"
         "leak:libdbus\n";
}
