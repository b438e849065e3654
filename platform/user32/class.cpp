// Window classes: the program's own (RegisterClassA) and the built-in controls.
#include <cstdint>
#include <memory>
#include <vector>

#include "commctrl.h"
#include "user32_private.h"

namespace winapi::user32 {
namespace {

// The built-in classes lead the list; the program's own follow.
constexpr size_t kBuiltInClasses = 5;

std::vector<WindowClass>& classes() {
  static auto* list = new std::vector<WindowClass>{
      {"STATIC", static_proc, WinKind::Static, 0, nullptr},
      {"EDIT", edit_proc, WinKind::Edit, 0, nullptr},
      {"BUTTON", button_proc, WinKind::Button, 0, nullptr},
      {PROGRESS_CLASSA, progress_proc, WinKind::Progress, 0, nullptr},
      {"LqrBrowseDialog", browse_proc, WinKind::Browse, 0, nullptr},
  };
  return *list;
}

// A class name may be an atom in the low word (MAKEINTATOM).
const char* resolve_name(LPCSTR name_or_atom) {
  auto value = reinterpret_cast<uintptr_t>(name_or_atom);
  if (value < 0x10000) return atom_name(static_cast<ATOM>(value));
  return name_or_atom;
}

}  // namespace

const WindowClass* find_class(LPCSTR name_or_atom) {
  const char* name = resolve_name(name_or_atom);
  if (!name) return nullptr;
  // The program's classes come first so that it may register its own "Edit".
  auto& list = classes();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (same_name_ignoring_case(it->name, name)) return &*it;
  return nullptr;
}

}  // namespace winapi::user32

using namespace winapi::user32;

ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* name = lpWndClass->lpszClassName;
  if (reinterpret_cast<uintptr_t>(name) < 0x10000 || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& list = classes();
  for (size_t i = kBuiltInClasses; i < list.size(); ++i)
    if (same_name_ignoring_case(list[i].name, name)) {
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  ATOM atom = add_atom(name);
  if (!atom) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  list.push_back({name, lpWndClass->lpfnWndProc, WinKind::Generic, atom, lpWndClass->hInstance});
  return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR lpClassName, HINSTANCE /*hInstance*/) {
  const char* name = resolve_name(lpClassName);
  auto& list = classes();
  for (size_t i = kBuiltInClasses; name && i < list.size(); ++i)
    if (same_name_ignoring_case(list[i].name, name)) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      return TRUE;
    }
  SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
  return FALSE;
}
