// Prints the main module's file name as GetModuleFileNameA gives it: the module-name tests
// start this program through links and relative paths.
#include <cstdio>

#include "windows.h"

int main() {
  char name[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  if (n == 0 || n >= sizeof name) return 1;
  std::printf("%s\n", name);
  return 0;
}
