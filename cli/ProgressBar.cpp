/*
 * Formats one line of progress and draws it over itself on a terminal stream. ProgressText builds
 * the figures (files, bytes, time elapsed and left) and gives the bar whatever width remains;
 * ProgressBar limits how often it redraws and remembers whether the line holds a bar, so Erase
 * must run before anything else is printed on that line.
 */
#include "cli/ProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace dropshrink::cli {
namespace {

constexpr int kAssumedColumns = 80;
constexpr int kWidestBar = 40;

// Hours appear from an hour up: 3725 s gives "1:02:05", 75 s gives "1:15".
std::string Clock(std::chrono::seconds time) {
  const long long total = time.count();
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

// Both amounts in the unit that suits the total, in steps of 1024 as everywhere sizes are shown:
// "4.1/20.3 MB".
std::string Amounts(std::uint64_t done, std::uint64_t total) {
  constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  int unit = 0;
  double scale = 1;
  // Climbs while the total fills a whole next unit, up to TB. A total of 21286912 bytes passes KB
  // and MB but not GB, so both amounts are divided by 1048576: "x/20.3 MB".
  while (unit + 1 < 5 && static_cast<double>(total) >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  char text[64];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu/%llu B", static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total));
  } else {
    std::snprintf(text, sizeof text, "%.1f/%.1f %s", static_cast<double>(done) / scale,
                  static_cast<double>(total) / scale, kUnits[unit]);
  }
  return text;
}

}  // namespace

std::string ProgressText(const Progress& progress, std::chrono::milliseconds elapsed, int columns) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  std::string left = "--:--";
  // Assumes the byte rate so far holds: 7000 ms with 4.1 of 20.3 MB done gives 7000 × 16.2 / 4.1 ≈
  // 27658 ms, "0:27". No bytes done, or more done than the total, keeps "--:--" and avoids
  // dividing by zero.
  if (progress.bytesDone > 0 && progress.bytesTotal >= progress.bytesDone) {
    const double share = static_cast<double>(progress.bytesTotal - progress.bytesDone) /
                         static_cast<double>(progress.bytesDone);
    left = Clock(
        seconds(static_cast<long long>(static_cast<double>(elapsed.count()) * share / 1000.0)));
  }
  const std::string figures =
      "  " + std::to_string(progress.filesDone) + "/" + std::to_string(progress.filesTotal) +
      " files  " + Amounts(progress.bytesDone, progress.bytesTotal) + "  " +
      Clock(duration_cast<seconds>(elapsed)) + " elapsed  " + left + " left";
  const int room = (columns > 0 ? columns : kAssumedColumns) - 1;
  // The bar gets what is left after the figures and its two brackets, at most 40; below 5 the
  // figures are shown alone, cut to fit.
  const int barWidth = std::min(kWidestBar, room - static_cast<int>(figures.size()) - 2);
  if (barWidth < 5) return figures.substr(0, static_cast<std::size_t>(std::max(0, room)));

  const auto width = static_cast<std::size_t>(barWidth);
  // Filled by files, not bytes: 3 of 12 files in a 40-wide bar fills 10. The min caps it when
  // filesDone exceeds filesTotal.
  const std::size_t filled =
      progress.filesTotal == 0 ? 0
                               : std::min(width, width * progress.filesDone / progress.filesTotal);
  std::string text(1, '[');
  text.append(filled, '#');
  text.append(width - filled, '.');
  text += ']';
  return text + figures;
}

ProgressBar::ProgressBar(std::FILE* terminal, int columns, Clock::time_point start)
    : terminal_(terminal), columns_(columns), start_(start) {}

void ProgressBar::Update(const Progress& progress, Clock::time_point now) {
  // The first call always draws, whatever drawn_ holds.
  if (everDrawn_ && now - drawn_ < kRedrawEvery) return;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start_);
  // Carriage return, the bar, then clear what a longer bar left on the line.
  std::fprintf(terminal_, "\r%s\033[K", ProgressText(progress, elapsed, columns_).c_str());
  std::fflush(terminal_);
  drawn_ = now;
  everDrawn_ = true;
  visible_ = true;
}

// Does nothing unless a bar is on the line, so calling it before every report line prints no stray
// escapes.
void ProgressBar::Erase() {
  if (!visible_) return;
  std::fputs("\r\033[K", terminal_);
  std::fflush(terminal_);
  visible_ = false;
}

}  // namespace dropshrink::cli
