#pragma once
// The application's menu bar, made on first use.
#include "framework/MenuBar.h"
#include "framework/Object.h"

fw::Ref<fw::MenuBar> MenuBar1();
