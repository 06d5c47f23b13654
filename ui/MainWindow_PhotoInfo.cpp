// The previewed photo's fetch, its information panel and Quick Save come with
// the retrieval and export work; until then the panel stays blank.
#include "ui/MainWindow.h"

void MainWindow::PhotoInfoCanvas_Paint(fw::Graphics& /*g*/) {}
void MainWindow::DrawPreview(int32_t /*photo*/) {}
void MainWindow::QuickSaveButton_Action() {}
