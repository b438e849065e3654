// The process's handle table: kernel objects behind HANDLE values.
#pragma once
#include <memory>

#include "windef.h"

namespace winapi {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // Search handles close only with FindClose; everything else with CloseHandle.
  virtual bool closes_with_close_handle() const { return true; }
};

// A new handle for object (never null or INVALID_HANDLE_VALUE).
HANDLE insert_handle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null.
std::shared_ptr<KernelObject> lookup_handle(HANDLE handle);
template <class T>
std::shared_ptr<T> lookup_handle_as(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(lookup_handle(handle));
}
// Removes a handle; returns its object (null when the handle was not valid).
std::shared_ptr<KernelObject> remove_handle(HANDLE handle);

}  // namespace winapi
