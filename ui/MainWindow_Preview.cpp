#include "ui/MainWindow.h"

void MainWindow::PreviewCanvas_Paint(fw::Graphics& /*g*/) {}
void MainWindow::PreviewCanvas_MouseDrag(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::PreviewCanvas_MouseUp(int32_t /*x*/, int32_t /*y*/) {}
bool MainWindow::PreviewCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) { return false; }
void MainWindow::PreviewCanvas_MouseMove(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::PreviewCanvas_MouseExit() {}
void MainWindow::PreviewCanvas_MouseEnter() {}
void MainWindow::PreviewSizePopup_Change() {}
void MainWindow::ScaleToFitCheckbox_Action() {}
void MainWindow::NextPreviewButton_Open() {}
void MainWindow::NextPreviewButton_Action() {}
void MainWindow::LastPreviewButton_Open() {}
void MainWindow::LastPreviewButton_Action() {}
void MainWindow::QuickSaveButton_Open() {}
void MainWindow::NextPreviewAction() {}
void MainWindow::LastPreviewAction() {}
void MainWindow::FittedSize(int32_t, int32_t, int32_t, int32_t, int32_t& w, int32_t& h) { w = h = 1; }
