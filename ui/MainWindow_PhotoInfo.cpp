// The photo information panel under the album list: name, resolution, two
// dates and rating of the previewed photo. It keeps nothing between paints and
// reads the photo table afresh each time; every cell read is bounds-checked,
// so a table the loader left half-built gives zeros, never a failed paint.

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/CaseBlind.h"
#include "framework/core/Date.h"
#include "framework/paint/Color.h"
#include "framework/paint/Graphics.h"
#include "framework/paint/Picture.h"
#include "library/MobileDeviceState.h"
#include "library/Module1.h"
#include "ui/MainWindow.h"

namespace {

// The lines' baselines, top to bottom.
constexpr int kBaselines[] = {10, 25, 40, 55, 70};

// The size menu's name of the version whose preview shows the full-resolution size.
constexpr const char* kFullResolution = "Full Resolution";

// A TV-output version of this many bytes is stored with non-square pixels.
constexpr int32_t kWideTVBytes = 691200;
constexpr double kWideTVPixelAspect = 1.0975;

// a - b as the program's 32-bit arithmetic gives it (wrapping, never undefined).
int32_t Difference(int32_t a, int32_t b) { return static_cast<int32_t>(int64_t{a} - int64_t{b}); }

// The photo whose lines are drawn, or -1 for the fixed lines: none while no
// library is shown or a load runs (the loader is rebuilding the tables), nor
// when the previewed number lies outside the name and information tables.
int32_t ShownPhoto() {
  if (Module1::totalImages < 1 || Module1::BuildThreadRunning) return -1;
  const int32_t p = Module1::currentPreview;
  return Module1::tables.HoldsPhoto(p) ? p : -1;
}

std::string Resolution(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The preview picture's size; it is nil when the version did not open as a picture.
std::string PreviewSize() {
  const fw::Ref<fw::Picture>& pic = Module1::previewPic;
  return pic ? Resolution(pic->Width(), pic->Height()) : "Unknown";
}

// The kind of version named comes from photo 0's records, the same for every
// photo of the library; the numbers come from the photo itself.
std::string ResolutionLine(int32_t p, const std::string& versionName) {
  using Module1::aFullScrInfo;
  using Module1::aVideoInfo;
  std::string text;
  const bool hasFullRes = !Module1::tables.OriginalFile(p).empty();
  const int32_t tvBytes = aVideoInfo.ValueOr(0, 2);
  const int32_t screenBytes = aFullScrInfo.ValueOr(0, 2);
  const int32_t screenFormat = aFullScrInfo.ValueOr(0, 0);
  if (hasFullRes && fw::SameCaseBlind(versionName, kFullResolution)) {
    text = PreviewSize();
  } else if (hasFullRes) {
    text = "Full Resolution";
  } else if (tvBytes == kWideTVBytes) {
    const double wide = Difference(aVideoInfo.ValueOr(p, 6), aVideoInfo.ValueOr(p, 4));
    text = Resolution(static_cast<int32_t>(wide / kWideTVPixelAspect),
                      Difference(aVideoInfo.ValueOr(p, 5), aVideoInfo.ValueOr(p, 3))) +
           " (TV Output)";
  } else if (tvBytes > 0) {
    text = Resolution(Difference(aVideoInfo.ValueOr(p, 6), aVideoInfo.ValueOr(p, 4)),
                      Difference(aVideoInfo.ValueOr(p, 5), aVideoInfo.ValueOr(p, 3))) +
           " (TV Output)";
  } else if (screenBytes == 614400) {
    text = Resolution(Difference(aFullScrInfo.ValueOr(p, 6), aFullScrInfo.ValueOr(p, 4)),
                      Difference(aFullScrInfo.ValueOr(p, 5), aFullScrInfo.ValueOr(p, 3))) +
           " (iPod Screen)";
  } else if (screenBytes == 46464) {
    text = "176x132 (iPod Screen)";
  } else if (screenBytes == 153600) {
    text = "320x240 (iPod Screen)";
  } else if (screenBytes == 77440) {
    text = "220x176 (iPod Screen)";
  } else if (screenFormat == 4005 || screenFormat == 4006 || screenFormat == 4035 || MobileDevice::PhotoLibraryIsSQL) {
    text = PreviewSize();
  } else {
    text = "Unknown";
  }
  return "Resolution Available: " + text;
}

// Stored dates are the device's clock time: no time-zone conversion.
std::string DateText(uint32_t stored) {
  const fw::Date d(static_cast<double>(stored));
  return d.ShortDate() + " " + d.ShortTime();
}

}  // namespace

std::vector<std::string> MainWindow::PhotoInfoLines() const {
  const int32_t p = ShownPhoto();
  if (p < 0)
    return {"Name: Unknown", "Resolution Available: Unknown", "Original Date: Unknown", "Digitized Date: Unknown",
            "Rating: Unknown"};

  // An iOS library's dates are its creation and modification times, in UTC.
  const bool ios = MobileDevice::PhotoLibraryIsSQL;
  const std::string firstLabel = ios ? "Created Date: " : "Original Date: ";
  const std::string secondLabel = ios ? "Modified Date: " : "Digitized Date: ";
  const std::string suffix = ios ? " UTC" : "";
  const auto& info = Module1::aImageInfo;
  return {"Name: " + Module1::aImageName(p), ResolutionLine(p, PreviewSizePopup.Text()),
          firstLabel + DateText(info.ValueOr(p, 2)) + suffix, secondLabel + DateText(info.ValueOr(p, 3)) + suffix,
          "Rating: " + std::to_string(info.ValueOr(p, 1))};
}

void MainWindow::PhotoInfoCanvas_Paint(fw::Graphics& g) {
  // The fixed lines are drawn in whatever colour the graphics holds.
  if (ShownPhoto() >= 0) g.ForeColor = CurrentlyActive() ? fw::RGB(0, 0, 0) : fw::DisabledTextColor();
  const std::vector<std::string> lines = PhotoInfoLines();
  const int width = g.Width();
  for (size_t i = 0; i < lines.size() && i < std::size(kBaselines); ++i)
    g.DrawString(lines[i], 0, kBaselines[i], width, true);
}
