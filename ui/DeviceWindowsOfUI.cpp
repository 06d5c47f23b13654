#include "ui/DeviceWindowsOfUI.h"

#include "framework/widgets/MsgBox.h"
#include "library/Module1.h"
#include "ui/BufferWindow.h"
#include "ui/MainWindow.h"
#include "ui/NoiPodFoundWindow.h"
#include "ui/ProgressWindow.h"
#include "ui/iPhonePairingWindow.h"

void DeviceWindowsOfUI::Install() {
  static DeviceWindowsOfUI windows;
  DeviceWindows::Register(&windows);
}

void DeviceWindowsOfUI::AppendToLog(const std::string& message) {
  // The text becomes the text followed by the message, added at the end
  // rather than set again whole: setting it anew lays out the whole log,
  // which grows without bound, at every message.
  BufferWindow::Instance().BufferField.AppendText(message);
}

void DeviceWindowsOfUI::InsertAtLogEnd(const std::string& message) {
  fw::TextArea& log = BufferWindow::Instance().BufferField;
  log.SetSelStart(log.TextLength());
  log.InsertText(message);
}

void DeviceWindowsOfUI::ShowTransferProgress() {
  fw::ProgressBar& bar = ProgressWindow::Instance().ProgressBar2;
  bar.SetVisible(true);
  // One step per pixel of the bar.
  bar.SetMaximum(bar.Width());
  bar.SetValue(0);
}

int DeviceWindowsOfUI::TransferProgressMaximum() { return ProgressWindow::Instance().ProgressBar2.Maximum(); }

void DeviceWindowsOfUI::SetTransferProgress(int value) { ProgressWindow::Instance().ProgressBar2.SetValue(value); }

void DeviceWindowsOfUI::ShowPairingFailure(PairingProblem problem) {
  // A failure while the notice is up (the user reconnecting as it says):
  // the notice on screen serves both, and says what the latest one asks. A
  // second modal show of the same window would leave the first caller's
  // modal loop with nothing to end it.
  // The bridge calls the window hooks around it itself; the tools' path does not.
  const bool open = iPhonePairingWindow::Exists();
  iPhonePairingWindow& window = iPhonePairingWindow::Instance();
  window.ShowProblem(problem);
  if (!open) window.ShowModal();
}

void DeviceWindowsOfUI::CloseNoDeviceWindow() {
  // Exists, not Instance: asking for the window would open one.
  if (NoiPodFoundWindow::Exists()) NoiPodFoundWindow::Instance().CloseNow();
}

void DeviceWindowsOfUI::ShowNoDeviceWindow(const std::string& why) { NoiPodFoundWindow::ShowWhy(why); }

void DeviceWindowsOfUI::EraseInterface() {
  if (MainWindow::Exists()) MainWindow::Instance().EraseInterface();
}

void DeviceWindowsOfUI::ShowMessage(const std::string& text) { fw::MsgBox(text); }

bool DeviceWindowsOfUI::AskYesNo(const std::string& question, bool noIsDefault) {
  return fw::MessageDialog(question, "", {"Yes", "No"}, fw::DialogIcon::Caution, noIsDefault ? 1 : 0) == 0;
}
