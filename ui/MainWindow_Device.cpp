// The main window's device-facing handlers: the search timer, the device
// menu, the loader's start and the toolbar. Their work comes with the device
// search and load run; until then they do nothing.
#include "ui/MainWindow.h"

void MainWindow::VolumePopup_Change() {}
void MainWindow::FindiPodTimer_Action() {}
void MainWindow::RefreshButton_Action() { RefreshAction(); }
void MainWindow::CopyButton_Action() {}
void MainWindow::SettingsButton_Action() {}
void MainWindow::EjectButton_Action() {}
void MainWindow::BuildNewList() {}
void MainWindow::RefreshAction() {}
void MainWindow::EraseInterface() { RefreshAction(); }
