// load_by_name.exe NAME...: loads each DLL by its bare name along the plain
// search order, which looks in the program's own folder first, as a program
// does that leaves the order as it is. Status 0 when each was loaded.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (!LoadLibraryW(argv[i])) status = 1;
  }
  return status;
}
