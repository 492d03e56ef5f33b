/*
 * Supplies the fixture and test doubles for the headless application tests: a scripted folder
 * browser, a presenter that records which status picture each composition of MainWindow carried,
 * and a fixture that runs the whole application inside a temporary HOME. RecordingPresenter names
 * a status image by comparing its pixels with the decoded pixels of the three status resources,
 * which are built once and cached. Failing that, while a batch runs, it redraws every progress
 * count the batch could show. The fixture's constructor must set HOME before StartApplication. The
 * destructor destroys the windows, runs the message loop so the exit routine completes, and only
 * then restores HOME.
 */
#include "AppTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "app/Application.h"
#include "app/DropFlow.h"
#include "app/StatusPictures.h"
#include "app/WindowObjects.h"
#include "platform/window/Imaging.h"
#include "platform/window/WindowHost.h"
#include "resources/Pictures.h"
#include "skin/ImageLoading.h"

namespace apptest {
namespace {

// The pixels of each status picture, to tell from a status image which one it is.
const std::map<std::string, std::vector<std::uint32_t>>& StatusPixels() {
  // Decoded once, on the first call, and kept for every later comparison. Each image is disposed
  // right after reading, so only the pixel vectors remain.
  static const auto pixels = [] {
    std::map<std::string, std::vector<std::uint32_t>> named;
    const std::pair<const char*, std::span<const std::uint8_t>> pictures[] = {
        {"DragHint", resources::DragHintPicture()},
        {"Loading", resources::LoadingPicture()},
        {"Done", resources::DonePicture()}};
    for (const auto& [name, bytes] : pictures) {
      const platform::ImageHandle image = skin::LoadImageFromBytes(bytes);
      // A resource that cannot be read leaves an empty vector. IsStatus compares that in full, so
      // it matches only a shown image that is also empty.
      named[name] = platform::ReadPicture(image).value_or(platform::Picture{}).pixels;
      platform::DisposeImage(image);
    }
    return named;
  }();
  return pixels;
}

// "All Done!" and the drag hint may carry what a batch saved from row 72 down: the rows above
// tell them. Loading is told by all its rows, so that a progress picture is not taken for it.
bool IsStatus(const std::string& name, const std::vector<std::uint32_t>& known,
              const std::vector<std::uint32_t>& shown) {
  // 400 × 70 = 28000 pixels, taken as the leading rows of the picture; for the drag hint and Done,
  // only these are compared.
  constexpr std::size_t kTitlePixels = 400 * 70;
  // A size mismatch or a picture under 28000 pixels falls back to whole equality, so std::equal
  // below never reads past the end of shown. For example, a 20000-pixel picture is compared in
  // full.
  if (name == "Loading" || known.size() != shown.size() || known.size() < kTitlePixels) {
    return known == shown;
  }
  // Same size and at least 28000 pixels: only the prefix has to match, so a Done picture with a
  // saved-count line drawn lower is still named Done.
  return std::equal(known.begin(), known.begin() + kTitlePixels, shown.begin());
}

}  // namespace

std::string ScriptedFolderBrowser::Browse(const platform::FolderBrowseRequest& request) {
  // The request is recorded before whileOpen runs, so the topmost state is the one while the
  // dialog is open. An absent initialSelection callback is recorded as an empty string.
  asked.push_back({request.title, request.initialSelection ? request.initialSelection() : "",
                   platform::IsWindowTopmost(platform::GetLoadedWindow("MainWindow"))});
  // Runs while Browse is still on the stack, so a drop made here reaches the application during
  // the folder dialog.
  if (whileOpen) whileOpen();
  return answer;
}

void RecordingPresenter::Present(platform::WindowHandle window, const platform::Picture& picture) {
  // The base presenter handles the picture first; the status is then read from the status box's
  // own back image, not from the composed picture.
  HeadlessPresenter::Present(window, picture);
  // Compositions can come when the application's objects do not exist; those are not recorded.
  if (!app::WindowObjectsAlive()) return;
  const skin::PngPictureBox& status = app::Objects().statusPicture;
  // Only compositions of the status box's parent window are recorded, so Help and other windows
  // add nothing to statuses.
  if (platform::GetParent(status.GetHandle()) != window) return;
  const auto image = status.GetProperty("PngControl_BackImage");
  const auto pixels = platform::ReadPicture(image).value_or(platform::Picture{}).pixels;
  std::string name = "other";
  // Every known picture is tried. The last match in map order wins, and the name stays "other"
  // when none matches.
  for (const auto& [known, knownPixels] : StatusPixels()) {
    if (IsStatus(known, knownPixels, pixels)) name = known;
  }
  // Only an unmatched image shown during a batch is tried as progress; with no batch running, an
  // outcome picture stays "other".
  if (const app::WindowBatch* batch = app::Objects().drops.Batch(); name == "other" && batch) {
    // A progress picture, told by drawing each count it may show with the items waiting now.
    const std::size_t total = batch->Total();
    const std::size_t waiting = app::Objects().drops.Waiting();
    // Tries done counts from 0 to total inclusive and stops at the first match. For example, total
    // 8 and 1 waiting gives "Progress 0/8 +1". Every drawn image is disposed, whether or not it
    // matched.
    for (std::size_t done = 0; done <= total && name == "other"; ++done) {
      const platform::ImageHandle drawn = app::ProgressPicture(done, total, waiting);
      if (platform::ReadPicture(drawn).value_or(platform::Picture{}).pixels == pixels) {
        name = "Progress " + std::to_string(done) + "/" + std::to_string(total);
        if (waiting > 0) name += " +" + std::to_string(waiting);
      }
      platform::DisposeImage(drawn);
    }
  }
  // The steady clock lets tests measure how long a picture stayed, such as the Done picture before
  // the drag hint returns.
  statuses.push_back({name, std::chrono::steady_clock::now()});
}

AppTest::AppTest() {
  // If HOME is unset, oldHome_ stays empty and the destructor sets HOME to an empty string.
  if (const char* home = std::getenv("HOME")) oldHome_ = home;
  std::filesystem::create_directory(home_.Path() / "Desktop");
  // Must come before StartApplication. The Desktop made above is where the folder browser is
  // expected to start.
  setenv("HOME", home_.Path().c_str(), 1);
  // With it unset, the XDG default location lies under the temporary HOME.
  unsetenv("XDG_CONFIG_HOME");
  main_ = app::StartApplication();
}

AppTest::~AppTest() {
  // Help is destroyed first in case a test left it open, so only MainWindow's end stops the loop
  // below.
  platform::DestroyWindow(platform::GetLoadedWindow("HelpWindow"));
  platform::DestroyWindow(main_);
  // With MainWindow gone the loop ends at once and the exit routine runs.
  platform::RunMessageLoop();
  // Restored only after the exit routine has run under the temporary HOME.
  setenv("HOME", oldHome_.c_str(), 1);
}

void AppTest::Drop(const std::string& text) {
  presenter_.Drop(main_, text);
  // presenter_.Drop only delivers the drop; FinishBatch then pumps events until the application
  // reports no batch running.
  FinishBatch();
}

void AppTest::FinishBatch() {
  presenter_.RunUntil([] { return !app::BatchRunning(); });
}

void AppTest::CopySample(const std::string& sample, const std::filesystem::path& to) {
  // copy_file with default options fails when the target exists, so each call needs a fresh path.
  std::filesystem::copy_file(std::filesystem::path(DROPSHRINK_SAMPLES) / sample, to);
}

std::vector<std::string> AppTest::FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  // Not recursive, and directories are skipped, so in/, out/ and Desktop never appear in FilesIn
  // of HOME.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so names are sorted by byte value to compare against fixed
  // lists.
  std::ranges::sort(names);
  return names;
}

std::vector<std::string> AppTest::StatusNames() const {
  std::vector<std::string> names;
  // One name per recorded composition, in order and with repeats, so back() is the picture shown
  // last.
  for (const StatusShown& shown : presenter_.statuses) names.push_back(shown.picture);
  return names;
}

}  // namespace apptest
