// A small run-time loaded library for the LoadLibraryA tests: reports which build it is.
#include "windef.h"

extern "C" __attribute__((visibility("default"))) int lqr_fixture_id() { return LQR_FIXTURE_ID; }
