#pragma once
// The main window: toolbar, device menu and status line; the album list with
// its header and scroll bar; the page strip over the thumbnail column; the
// preview pane with its size menu, scale box and photo buttons; the photo
// information panel. The handlers live beside the part of the window they
// serve: MainWindow.cpp (controls and bindings), MainWindow_OpenClose.cpp
// (open and close steps), MainWindow_Geometry.cpp, MainWindow_AlbumList.cpp,
// MainWindow_Thumbnails.cpp, MainWindow_Preview.cpp, MainWindow_PhotoInfo.cpp,
// MainWindow_QuickSave.cpp, MainWindow_Menus.cpp, MainWindow_Device.cpp,
// MainWindow_Prefs.cpp, MainWindow_Version.cpp.
//
// Painters and the short loops of clicks never yield: a loader started in the
// middle of them would resize the tables they walk. Every paint and click
// checks its indices against the tables as they stand.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/CheckBox.h"
#include "framework/core/HTTPSocket.h"
#include "framework/widgets/Label.h"
#include "framework/widgets/MenuBar.h"
#include "framework/core/Object.h"
#include "framework/widgets/PopupMenu.h"
#include "framework/widgets/ScrollBar.h"
#include "framework/core/Timer.h"
#include "framework/widgets/Window.h"
#include "device/DeviceMenu.h"
#include "ui/ButtonCanvas.h"
#include "ui/DoubleBufferCanvas.h"

namespace fw {
class FolderItem;
class Graphics;
class Picture;
}  // namespace fw

class MainWindow : public fw::Window, public DeviceMenu {
 public:
  MainWindow();
  ~MainWindow() override;

  // The implicit instance, made and opened on first use.
  static MainWindow& Instance();
  static bool Exists();

  // --- Controls, in creation order -------------------------------------------
  DoubleBufferCanvas PreviewCanvas;
  DoubleBufferCanvas AlbumCanvas;
  fw::ScrollBar ScrollBar1;
  fw::PopupMenu PreviewSizePopup;
  fw::CheckBox ScaleToFitCheckbox;
  fw::Timer ButtonTimer;
  DoubleBufferCanvas AlbumControlCanvas;
  ButtonCanvas LastPageButton;
  fw::Label PageStatic;
  fw::Label StaticText3;
  ButtonCanvas NextPageButton;
  fw::PopupMenu VolumePopup;
  fw::Timer FindiPodTimer;
  DoubleBufferCanvas AlbumListCanvas;
  fw::ScrollBar ScrollBar2;
  DoubleBufferCanvas AlbumListHeaderCanvas;
  DoubleBufferCanvas PhotoInfoCanvas;
  fw::Label PreviewSizeStatic;
  fw::Label ConnectionStatic;
  ButtonCanvas NextPreviewButton;
  ButtonCanvas LastPreviewButton;
  ButtonCanvas QuickSaveButton;
  fw::HTTPSocket TCPSocket1;
  ButtonCanvas RefreshButton;
  ButtonCanvas CopyButton;
  ButtonCanvas SettingsButton;
  ButtonCanvas EjectButton;

  // --- Properties -------------------------------------------------------------
  bool ScalePreviewToFit = true;
  // Total height of the thumbnail column of the current page, as last painted.
  int32_t lastPosterHeight = 0;
  // Vertical offset of the thumbnail column: minus ScrollBar1's value, 0 at the top.
  int32_t scrollPosition = 0;
  int32_t oldScrollPosition = 0;
  // Total height of the album list, as last painted, and its vertical offset.
  int32_t lastListHeight = 0;
  int32_t scrollPosition2 = 0;
  std::string HeaderText = "Albums";
  // The pointer was last over the album column's resize zone (button up).
  bool okToSizeListCanvas = false;
  // Pan of a preview picture, and the pointer at the previous drag step
  // (both 0: no drag under way).
  int32_t previewCanvasXorgin = 0;
  int32_t previewCanvasYorgin = 0;
  int32_t previewCanvasLastX = 0;
  int32_t previewCanvasLastY = 0;
  bool isMaximised = false;
  // A Maximize has come and the Resized it causes has not.
  bool justMaximised = false;
  // The preferences file was there but could not be read at start: the user
  // was told, and no write replaces it in this run.
  bool keepPrefsFile = false;

  // --- Thumbnail column, page strip, photo check boxes ------------------------
  void AlbumCanvas_Paint(fw::Graphics& g);
  bool AlbumCanvas_MouseDown(int32_t x, int32_t y);
  void AlbumCanvas_MouseUp(int32_t x, int32_t y);
  bool AlbumCanvas_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY);
  void ScrollBar1_ValueChanged();
  void ButtonTimer_Action();
  void AlbumControlCanvas_Paint(fw::Graphics& g);
  void LastPageButton_Action();
  void LastPageButton_Open();
  void NextPageButton_Action();
  void NextPageButton_Open();
  // Recomputes the current album's check state from its photos' boxes.
  void isSelectedStatus();

  // --- Preview pane and photo navigation ---------------------------------------
  void PreviewCanvas_Paint(fw::Graphics& g);
  void PreviewCanvas_MouseDrag(int32_t x, int32_t y);
  void PreviewCanvas_MouseUp(int32_t x, int32_t y);
  bool PreviewCanvas_MouseDown(int32_t x, int32_t y);
  void PreviewCanvas_MouseMove(int32_t x, int32_t y);
  void PreviewCanvas_MouseExit();
  void PreviewCanvas_MouseEnter();
  void PreviewSizePopup_Change();
  void ScaleToFitCheckbox_Action();
  void NextPreviewButton_Open();
  void NextPreviewButton_Action();
  void LastPreviewButton_Open();
  void LastPreviewButton_Action();
  void QuickSaveButton_Open();
  void NextPreviewAction();
  void LastPreviewAction();
  // The size the preview of a pw x ph picture takes in a w x h pane when it is
  // scaled to fit: proportions kept, at least 1 x 1.
  static void FittedSize(int32_t paneWidth, int32_t paneHeight, int32_t pw, int32_t ph, int32_t& w, int32_t& h);

  // --- Album list, its scroll bar and header -------------------------------------
  void AlbumListCanvas_Paint(fw::Graphics& g);
  bool AlbumListCanvas_MouseDown(int32_t x, int32_t y);
  void AlbumListCanvas_MouseUp(int32_t x, int32_t y);
  void AlbumListCanvas_MouseMove(int32_t x, int32_t y);
  void AlbumListCanvas_MouseExit();
  bool AlbumListCanvas_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY);
  void AlbumListCanvas_MouseDrag(int32_t x, int32_t y);
  void ScrollBar2_ValueChanged();
  bool ScrollBar2_MouseDown(int32_t x, int32_t y);
  void ScrollBar2_MouseMove(int32_t x, int32_t y);
  void ScrollBar2_MouseExit();
  void ScrollBar2_MouseDrag(int32_t x, int32_t y);
  void AlbumListHeaderCanvas_Paint(fw::Graphics& g);
  void AlbumListHeaderCanvas_MouseMove(int32_t x, int32_t y);
  bool AlbumListHeaderCanvas_MouseDown(int32_t x, int32_t y);
  void AlbumListHeaderCanvas_MouseExit();
  void AlbumListHeaderCanvas_MouseDrag(int32_t x, int32_t y);

  // --- Photo information, preview fetch, Quick Save -----------------------------
  void PhotoInfoCanvas_Paint(fw::Graphics& g);
  // The five lines of the information panel as it draws them now: name,
  // resolution, two dates and rating of the previewed photo, or the fixed
  // "Unknown" lines while no library is shown.
  std::vector<std::string> PhotoInfoLines() const;
  // Fetches the photo's version named by PreviewSizePopup into previewPic and
  // repaints the pane and the information panel.
  void DrawPreview(int32_t photo);
  void QuickSaveButton_Action();
  // previewPic becomes picture, the preview of photo.
  void SetPreviewPicture(const fw::Ref<fw::Picture>& picture, int32_t photo);

  // --- Device choice, toolbar, refresh -------------------------------------------
  void VolumePopup_Change();
  void FindiPodTimer_Action();
  void RefreshButton_Action();
  void CopyButton_Action();
  void SettingsButton_Action();
  void EjectButton_Action();
  // Starts the loader unless one runs; the loader counts as running from here on.
  void BuildNewList() override;
  // Back to the empty window with no device, and search again.
  void RefreshAction();
  // The device side's name for RefreshAction.
  void EraseInterface();
  // Told by the loader as its run ends, every way out: a refresh, or a
  // change of device, asked for while it ran is carried out now.
  void LoadEnded();

  // DeviceMenu: the device search fills VolumePopup through these.
  void DeleteAllRows() override;
  void AddRow(const std::string& text) override;
  int ListIndex() const override;
  void SetListIndex(int row) override;
  int ListCount() const override;
  std::string Text() const override;
  void ShowShuffleAttached() override;

  // --- Menus: the items of MenuBar1, found by name --------------------------------
  fw::Ref<fw::MenuItem> HelpMenu();
  fw::Ref<fw::MenuItem> AppleAboutKestrovaPhoto();
  fw::Ref<fw::MenuItem> UntitledSeparator0();
  fw::Ref<fw::MenuItem> HelpVisitTolvane();
  fw::Ref<fw::MenuItem> UntitledSeparator();
  fw::Ref<fw::MenuItem> HelpOpenReadMe();
  fw::Ref<fw::MenuItem> HelpInstructionsTroubleshooting();
  fw::Ref<fw::MenuItem> EditMenu();
  fw::Ref<fw::MenuItem> EditPreferences();
  fw::Ref<fw::MenuItem> UntitledSeparator1();
  fw::Ref<fw::MenuItem> EditSelectAll();
  fw::Ref<fw::MenuItem> UntitledMenu0();
  fw::Ref<fw::MenuItem> EditClear();
  fw::Ref<fw::MenuItem> EditPaste();
  fw::Ref<fw::MenuItem> EditCopy();
  fw::Ref<fw::MenuItem> EditCut();
  fw::Ref<fw::MenuItem> UntitledMenu1();
  fw::Ref<fw::MenuItem> EditUndo();
  fw::Ref<fw::MenuItem> FileMenu();
  fw::Ref<fw::MenuItem> FileQuit();
  fw::Ref<fw::MenuItem> FileRefresh();
  // Binds the six program items to the handlers below.
  void AddMenuHandlers();
  bool _AppleAboutKestrovaPhoto_Action();
  bool _EditPreferences_Action();
  bool _HelpVisitTolvane_Action();
  bool _HelpInstructionsTroubleshooting_Action();
  bool _FileRefresh_Action();
  bool _HelpOpenReadMe_Action();

  // --- Open and close steps, temporary working files ------------------------------
  // Removes our working files from the temporary folder (and nothing else there).
  void DeleteTempFiles();
  // Deletes f with everything inside it, files first; links are removed, never followed.
  static void DeleteFolder(const fw::Ref<fw::FolderItem>& f);
  // Sets flag to whether the marker file name lies beside the program; false
  // when the name makes no item.
  static bool CheckForFileFlag(const std::string& name, bool& flag);
  // Whether the MobileDevice library can be found.
  static bool locateMobileDeviceFramework();
  // Starts, each on a thread of its own, the two things of the open step
  // that take longest and need no window: the look for leftover device
  // tools, and the loading of the MobileDevice library unless the marker
  // files choose the device tools. The open step still stops the tools and
  // binds the library where it always does, with them done by then.
  static void PrepareOpenAhead();
  void CopyMobileDeviceDLL();
  // Starts the update check, whose end starts the device search; ignored
  // while a check runs.
  void CheckVersion();
  // The version file's download (MainWindow_Version.cpp).
  void TCPSocket1_Error(int32_t code);
  void TCPSocket1_Connected();
  void TCPSocket1_DownloadComplete(const std::string& address, int32_t status,
                                   const std::map<std::string, std::string>& headers, const fw::FolderItem& file);
  // Switches the once-a-second device search on, the first search coming at
  // once rather than a second later.
  void StartDeviceSearch();

  // --- Preferences file ----------------------------------------------------------
  void WritePrefs();
  bool ReadPrefs();
  void RestoreDefaults();

  // --- Geometry -------------------------------------------------------------------
  // Lays out the album list, thumbnail column and preview pane for an album
  // list width (clamped to 100..400).
  void MoveWindowControls(int32_t width);

  // Whether the window is the active one (false until its first activation).
  bool CurrentlyActive() const { return currentlyActive; }

  // The fitted copy the pane last drew, kept while the picture and the pane
  // size stay the same.
  const fw::Ref<fw::Picture>& FittedPreview() const { return fittedPic_; }

 protected:
  void Event_Open() override;
  void Event_Close() override;
  void Event_Resized() override;
  void Event_Activate() override;
  void Event_Deactivate() override;
  void Event_Maximize() override;
  bool Event_KeyDown(const std::string& key) override;
  void Event_Paint(fw::Graphics& g) override;

 private:
  // Shows text in a message box once the paint under way has ended, and only
  // once until a paint of that control succeeds again.
  void ReportPaintFailure(const std::string& text, bool& shownFlag);
  void SetActiveLook(bool active);
  // Previews the photo at a position of the current album, the pan reset;
  // nothing for a position the album does not hold.
  void PreviewAlbumPosition(int64_t position);

  bool currentlyActive = false;
  // A refresh was asked for while a load ran: it runs when the load has ended.
  bool refreshAfterLoad_ = false;
  // Another device was chosen while a load ran: it is loaded when that load has ended.
  bool reloadAfterLoad_ = false;
  // The paint failure messages already shown, per painter.
  bool albumCanvasFailureShown_ = false;
  fw::Timer paintMessageTimer_;
  fw::Timer firstSearchTimer_;
  // Runs a preview asked for while another fetch was under way.
  fw::Timer previewRetryTimer_;
  // The photo whose picture previewPic is (-1: none known).
  int32_t previewPicPhoto_ = -1;
  std::string pendingPaintMessage_;
  // The fitted preview cache: the picture it was made from and the size.
  fw::Ref<fw::Picture> fittedPic_;
  std::weak_ptr<fw::Picture> fittedFrom_;
  int32_t fittedWidth_ = 0, fittedHeight_ = 0;
};
