// TPersistent and TComponent: assignment between objects, and owned components with names and
// a component state (loading from stored settings, design time).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sysutils.h"

class TPersistent : public TObject {
 public:
  ~TPersistent() override = default;
  // Copies Source into this object; classes that know how override it, others ask Source.
  virtual void Assign(const TPersistent& Source);

 protected:
  virtual void AssignTo(TPersistent& Dest) const;
};

enum TComponentStateFlag : uint8_t {
  csLoading = 1 << 0,
  csReading = 1 << 1,
  csWriting = 1 << 2,
  csDestroying = 1 << 3,
  csDesigning = 1 << 4,
};
using TComponentState = uint8_t;

class TComponent : public TPersistent {
 public:
  // An owned component is destroyed with its owner.
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name) { FName = name; }
  TComponentState ComponentState() const { return FComponentState; }
  bool InState(TComponentStateFlag flag) const { return (FComponentState & flag) != 0; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
  TComponent* FindComponent(const std::string& name) const;

  // Reading stored settings: BeginLoading sets csLoading; EndLoading clears it and calls Loaded.
  void BeginLoading();
  void EndLoading();
  void SetDesigning(bool value);

 protected:
  // Called once the stored settings have been applied.
  virtual void Loaded() {}

 private:
  void InsertComponent(TComponent* child);
  void RemoveComponent(TComponent* child);

  TComponent* FOwner = nullptr;
  std::string FName;
  TComponentState FComponentState = 0;
  std::vector<TComponent*> FComponents;
};
