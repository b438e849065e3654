// Runs one command of the Yz1 library, loaded as a program loads it, and prints its output:
//   yz1-run 'x -y "Z:\tmp\c.yz1" "Z:\tmp\out\"'
// Exit status 0 on success, 1 otherwise (the library's code is printed).
#include <cstdio>
#include <string>
#include <vector>

#include "windows.h"

typedef int(WINAPI* Yz1Proc)(HWND, LPCSTR, LPSTR, DWORD);

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: yz1-run COMMAND-LINE\n");
    return 2;
  }
  HMODULE m = LoadLibraryA("YYZ32.DLL");
  if (!m) {
    std::fprintf(stderr, "YYZ32.DLL not found\n");
    return 1;
  }
  auto proc = reinterpret_cast<Yz1Proc>(reinterpret_cast<void*>(GetProcAddress(m, "Yz1")));
  if (!proc) {
    std::fprintf(stderr, "Yz1 entry point missing\n");
    return 1;
  }
  std::vector<char> out(1 << 16);
  int code = proc(nullptr, argv[1], out.data(), DWORD(out.size()));
  std::fputs(out.data(), stdout);
  if (code != 0) {
    std::fprintf(stderr, "yz1-run: result %d (0x%X)\n", code, unsigned(code));
    return 1;
  }
  return 0;
}
