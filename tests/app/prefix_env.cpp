// One private prefix for every in-process test of the program.
#include "app_fixture.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new apptest::PrefixEnvironment);
}  // namespace
