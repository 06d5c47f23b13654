#pragma once
// The main window: the program's only window at start. Its controls and most
// handlers come with the main-window work; here are its frame, the open and
// close steps' hooks, the preferences methods and the controls they touch.
#include <cstdint>
#include <memory>

#include "framework/Canvas.h"
#include "framework/CheckBox.h"
#include "framework/Label.h"
#include "framework/PopupMenu.h"
#include "framework/ScrollBar.h"
#include "framework/Timer.h"
#include "framework/Window.h"

class MainWindow : public fw::Window {
 public:
  MainWindow();
  ~MainWindow() override;

  // The implicit instance, made and opened on first use.
  static MainWindow& Instance();
  static bool Exists();

  // Preferences file.
  void WritePrefs();
  bool ReadPrefs();
  void RestoreDefaults();

  // Lays out the album list, thumbnail column and preview pane for an album
  // list width (clamped to 100..400).
  void MoveWindowControls(int32_t width);

  // Controls, in creation order.
  fw::Canvas PreviewCanvas;
  fw::Canvas AlbumCanvas;
  fw::ScrollBar ScrollBar1;
  fw::PopupMenu PreviewSizePopup;
  fw::CheckBox ScaleToFitCheckbox;
  fw::Canvas AlbumControlCanvas;
  fw::Label PageStatic;
  fw::PopupMenu VolumePopup;
  fw::Timer FindiPodTimer;
  fw::Canvas AlbumListCanvas;
  fw::ScrollBar ScrollBar2;
  fw::Canvas AlbumListHeaderCanvas;
  fw::Canvas PhotoInfoCanvas;
  fw::Label ConnectionStatic;

  // Properties.
  bool ScalePreviewToFit = true;
  bool isMaximised = false;
  // A Maximize has come and the Resized it causes has not.
  bool justMaximised = false;
  int32_t scrollPosition = 0;
  int32_t oldScrollPosition = 0;
  int32_t previewCanvasXorgin = 0;
  int32_t previewCanvasYorgin = 0;
  // The preferences file was there but could not be read at start: the user
  // was told, and no write replaces it in this run.
  bool keepPrefsFile = false;

 protected:
  void Event_Open() override;
  void Event_Close() override;
  void Event_Resized() override;
  void Event_Maximize() override;
};
