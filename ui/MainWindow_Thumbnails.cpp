#include "ui/MainWindow.h"

void MainWindow::AlbumCanvas_Paint(fw::Graphics& /*g*/) {}
bool MainWindow::AlbumCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) { return false; }
void MainWindow::AlbumCanvas_MouseUp(int32_t /*x*/, int32_t /*y*/) {}
bool MainWindow::AlbumCanvas_MouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*deltaX*/, int32_t /*deltaY*/) { return false; }
void MainWindow::ScrollBar1_ValueChanged() {}
void MainWindow::ButtonTimer_Action() {}
void MainWindow::AlbumControlCanvas_Paint(fw::Graphics& /*g*/) {}
void MainWindow::LastPageButton_Action() {}
void MainWindow::LastPageButton_Open() {}
void MainWindow::NextPageButton_Action() {}
void MainWindow::NextPageButton_Open() {}
void MainWindow::isSelectedStatus() {}
