#pragma once
// The bridge to iPhones and iPod touches. Its state, which the loader reads,
// lives with the shared library state; the bridge's operations join it here.
#include "library/MobileDeviceState.h"
