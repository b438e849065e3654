/*
 * Components keep a list of what they own. A component built with an owner joins that list;
 * destroying it frees everything it owns and then leaves its owner's list. Names are compared
 * without case for ASCII letters, and the loading and design flags are bits in one byte of state.
 */
#include "classes.h"

#include <algorithm>
#include <typeinfo>

namespace {
// Only a-z are folded to upper case, so "Edit1" equals "EDIT1"; any other byte must match exactly.
bool SameNameAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}
}  // namespace

void TPersistent::Assign(const TPersistent& Source) { Source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& /*Dest*/) const {
  // The text of typeid name depends on the compiler.
  throw EConvertError("Cannot assign a " + std::string(typeid(*this).name()) + " to another object");
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // The flag is set before the owned components are freed, so they can test InState(csDestroying)
  // on their owner.
  FComponentState |= csDestroying;
  // Children are destroyed last-created first, each removing itself from this list.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : FComponents)
    if (SameNameAscii(c->FName, name)) return c;
  return nullptr;
}

void TComponent::BeginLoading() { FComponentState |= csLoading | csReading; }

void TComponent::EndLoading() {
  // The cast brings the complement, which promotes to int, back to the one-byte state type.
  FComponentState &= static_cast<TComponentState>(~(csLoading | csReading));
  Loaded();
}

void TComponent::SetDesigning(bool value) {
  if (value)
    FComponentState |= csDesigning;
  else
    FComponentState &= static_cast<TComponentState>(~csDesigning);
}

void TComponent::InsertComponent(TComponent* child) { FComponents.push_back(child); }

void TComponent::RemoveComponent(TComponent* child) {
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), child), FComponents.end());
  // The removed child no longer refers to this owner.
  child->FOwner = nullptr;
}
