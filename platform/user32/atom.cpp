// The user atom table: registered window messages and class atoms share it, as on Windows.
#include <string>
#include <vector>

#include "user32_private.h"

namespace winapi::user32 {
namespace {

// The entry at index i is atom 0xC000 + i.
constexpr ATOM kFirstAtom = 0xC000;

std::vector<std::string>& atoms() {
  static auto* table = new std::vector<std::string>();  // outlives every static destructor
  return *table;
}

}  // namespace

ATOM add_atom(const char* name) {
  auto& table = atoms();
  // The search ignores case, so adding a name again returns its existing atom.
  for (size_t i = 0; i < table.size(); ++i)
    if (same_name_ignoring_case(table[i], name)) return static_cast<ATOM>(kFirstAtom + i);
  // This allows 0x4000 names, up to atom 0xFFFF; past that the call returns 0.
  if (table.size() >= 0x10000u - kFirstAtom) return 0;
  table.emplace_back(name);
  return static_cast<ATOM>(kFirstAtom + table.size() - 1);
}

const char* atom_name(ATOM atom) {
  auto& table = atoms();
  if (atom < kFirstAtom || atom - kFirstAtom >= static_cast<int>(table.size())) return nullptr;
  return table[atom - kFirstAtom].c_str();
}

}  // namespace winapi::user32

using namespace winapi::user32;

UINT WINAPI RegisterWindowMessageA(LPCSTR lpString) {
  // An empty name, or one longer than 255 characters, is refused.
  if (!lpString || !*lpString || std::string(lpString).size() > 255) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ATOM atom = add_atom(lpString);
  if (!atom) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return atom;
}
