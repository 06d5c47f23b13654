// The bridge's state lives in its header; its operations join it here.
#include "device/MobileDevice.h"
