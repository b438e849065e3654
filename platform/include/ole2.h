// The object library as a whole.
#pragma once
#include "objbase.h"
