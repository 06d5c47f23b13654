#pragma once
// The sheet that offers a newer version: names it and the application, keeps
// the new features behind a disclosure triangle. No closes it (and closing
// starts the main window's device search); Yes opens the download page and
// quits, or, when the page cannot be opened, shows its address instead.
#include <string>

#include "framework/widgets/DisclosureTriangle.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/PushButton.h"
#include "framework/widgets/Window.h"

class NewVersionWindow : public fw::Window {
 public:
  NewVersionWindow();

  // The implicit instance, made on first use.
  static NewVersionWindow& Instance();
  static bool Exists();

  // The window's texts; an empty language is the user's.
  static std::string kNewVersionAvail(const std::string& language = "");
  static std::string kDownloadNewVersion(const std::string& language = "");
  static std::string kYes(const std::string& language = "");
  static std::string kNo(const std::string& language = "");
  static std::string kNewFeatures(const std::string& language = "");

  // The closed and the least open heights.
  static constexpr int kClosedHeight = 122;
  static constexpr int kOpenHeight = 225;

  // Controls, in creation (and tab) order.
  fw::Label StaticText1;
  fw::PushButton PushButton1;
  fw::PushButton YesButton;
  fw::Label StaticText2;
  fw::DisclosureTriangle DisclosureTriangle1;
  fw::Label StaticText3;
  fw::Label StaticText4;

  void PushButton1_Action();
  void YesButton_Action();
  void DisclosureTriangle1_Action();

  // The height the open sheet takes: enough to show every line of the features.
  int OpenHeight() const { return openHeight_; }

  // The question with "????" and then "$$$$" replaced once each, and the
  // features with each "::" made a line break.
  static std::string FilledQuestion(const std::string& question, const std::string& version, const std::string& name);
  static std::string FeatureLines(const std::string& features);

 protected:
  void Event_Open() override;
  void Event_Close() override;

 private:
  int openHeight_ = kOpenHeight;
};
