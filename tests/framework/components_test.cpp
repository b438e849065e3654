#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes.h"

namespace {

// Records its own destruction so the test can see the order owners free their children in.
class Probe : public TComponent {
 public:
  Probe(TComponent* owner, std::string name, std::vector<std::string>* log) : TComponent(owner), FLog(log) {
    SetName(std::move(name));
  }
  ~Probe() override { FLog->push_back(Name()); }
  int LoadedCalls = 0;

 protected:
  void Loaded() override { ++LoadedCalls; }

 private:
  std::vector<std::string>* FLog;
};

TEST(TComponent, OwnerFreesChildrenAndChildLeavesOwnerList) {
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, "Form1", &log);
  new Probe(owner, "Edit1", &log);
  auto* button = new Probe(owner, "Button1", &log);
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("edit1")->Name(), "Edit1");
  EXPECT_EQ(owner->FindComponent("Edit2"), nullptr);

  delete button;  // a child freed early leaves its owner's list
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;
  // The owner's own destructor body runs before the base class frees what it owns.
  EXPECT_EQ(log, (std::vector<std::string>{"Button1", "Form1", "Edit1"}));
}

TEST(TComponent, LoadingStateAndLoadedNotification) {
  std::vector<std::string> log;
  Probe c(nullptr, "ArchiveFile1", &log);
  c.BeginLoading();
  EXPECT_TRUE(c.InState(csLoading));
  c.EndLoading();
  EXPECT_FALSE(c.InState(csLoading));
  EXPECT_EQ(c.LoadedCalls, 1);
}

TEST(TPersistent, AssignWithoutSupportRaisesConvertError) {
  TPersistent a, b;
  EXPECT_THROW(a.Assign(b), EConvertError);
}

}  // namespace
