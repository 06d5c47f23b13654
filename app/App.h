#pragma once
// The program's application object.
#include "framework/core/Application.h"
#include "framework/core/Date.h"

class App : public fw::Application {
 public:
  App();
  ~App() override;

  // The registered application object; NilObjectException before start-up made it.
  static App& Instance();
  static bool Exists();

  // A new date each read: 2012-03-29 17:30:24.
  fw::Date BuildDate() const;

  void Event_Open() override;
};
