#pragma once
// Our MobileDevice library (mobiledevice/), bound by function name right
// before each call, so that a library that is missing, or lacks a function,
// costs only the iPhone path: the program goes on with iPods.
#include <string>

#include "framework/core/Exceptions.h"

class MobileDeviceLibrary {
 public:
  // Its path: the setting KESTROVA_MOBILEDEVICE_LIB, else libMobileDevice.so
  // beside the program; "" when neither gives one.
  static std::string Path();
  // Whether the library is there and has the function.
  static bool Has(const char* name);
  // Starts loading the library (and what it links) on a thread of its own,
  // so that the first bind finds it loaded; nothing is bound.
  static void LoadAhead();
  // The function, as type F; FunctionNotFoundException naming the function
  // and the library when it cannot be had.
  template <class F>
  static F Bind(const char* name) {
    return reinterpret_cast<F>(Lookup(name));
  }

 private:
  static void* Lookup(const char* name);
};
