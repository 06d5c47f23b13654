#include "ui/MainWindow.h"

void MainWindow::AlbumListCanvas_Paint(fw::Graphics& /*g*/) {}
bool MainWindow::AlbumListCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) { return false; }
void MainWindow::AlbumListCanvas_MouseUp(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::AlbumListCanvas_MouseMove(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::AlbumListCanvas_MouseExit() {}
bool MainWindow::AlbumListCanvas_MouseWheel(int32_t /*x*/, int32_t /*y*/, int32_t /*deltaX*/, int32_t /*deltaY*/) { return false; }
void MainWindow::AlbumListCanvas_MouseDrag(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::ScrollBar2_ValueChanged() {}
bool MainWindow::ScrollBar2_MouseDown(int32_t /*x*/, int32_t /*y*/) { return false; }
void MainWindow::ScrollBar2_MouseMove(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::ScrollBar2_MouseExit() {}
void MainWindow::ScrollBar2_MouseDrag(int32_t /*x*/, int32_t /*y*/) {}
void MainWindow::AlbumListHeaderCanvas_Paint(fw::Graphics& /*g*/) {}
void MainWindow::AlbumListHeaderCanvas_MouseMove(int32_t /*x*/, int32_t /*y*/) {}
bool MainWindow::AlbumListHeaderCanvas_MouseDown(int32_t /*x*/, int32_t /*y*/) { return false; }
void MainWindow::AlbumListHeaderCanvas_MouseExit() {}
void MainWindow::AlbumListHeaderCanvas_MouseDrag(int32_t /*x*/, int32_t /*y*/) {}
