// The photo information panel under the album list.
#include "ui/MainWindow.h"

void MainWindow::PhotoInfoCanvas_Paint(fw::Graphics& /*g*/) {}
std::vector<std::string> MainWindow::PhotoInfoLines() const { return {}; }
