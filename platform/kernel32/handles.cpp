// Handle values are small multiples of four, as on Windows; freed slots are reused.
#include "handles.h"

#include <mutex>
#include <vector>

namespace winapi {
namespace {

// Guards both table and free_slots, which always change together.
std::mutex table_lock;
std::vector<std::shared_ptr<KernelObject>> table;  // slot i is handle (i + 1) * 4
std::vector<size_t> free_slots;

// Handle 4 is slot 0 and handle 8 is slot 1. Zero and values that are not multiples of four,
// INVALID_HANDLE_VALUE among them, give SIZE_MAX, which every caller's bounds check rejects.
size_t slot_of(HANDLE handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % 4 != 0) return SIZE_MAX;
  return value / 4 - 1;
}

}  // namespace

HANDLE insert_handle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(table_lock);
  size_t slot;
  if (!free_slots.empty()) {
    // The most recently freed slot is reused first.
    slot = free_slots.back();
    free_slots.pop_back();
    table[slot] = std::move(object);
  } else {
    slot = table.size();
    table.push_back(std::move(object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

std::shared_ptr<KernelObject> lookup_handle(HANDLE handle) {
  size_t slot = slot_of(handle);
  std::lock_guard<std::mutex> lock(table_lock);
  // A freed slot holds null, so looking up a closed handle returns null.
  if (slot >= table.size()) return nullptr;
  return table[slot];
}

std::shared_ptr<KernelObject> remove_handle(HANDLE handle) {
  size_t slot = slot_of(handle);
  std::lock_guard<std::mutex> lock(table_lock);
  if (slot >= table.size() || !table[slot]) return nullptr;
  std::shared_ptr<KernelObject> object = std::move(table[slot]);
  table[slot].reset();
  // The object is returned, so the caller can keep it alive after its handle is gone.
  free_slots.push_back(slot);
  return object;
}

}  // namespace winapi
