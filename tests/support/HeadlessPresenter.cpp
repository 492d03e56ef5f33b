/*
 * Stands in for the screen in tests: presenting stores each window's latest picture and appends a
 * numbered record, and the event loop runs due timed posts first, then scripted steps, then waits
 * for posts from background work. Posts and the background-work count are guarded by postMutex_,
 * and posted_ wakes a loop waiting for them. The input helpers turn clicks, drops and menu
 * requests into window messages.
 */
#include "tests/support/HeadlessPresenter.h"

#include <algorithm>

#include "platform/window/MessagePoint.h"

namespace platform {
namespace {

// Long enough for any conversion a test makes, even under a sanitizer.
constexpr std::chrono::seconds kPostWait{60};

}  // namespace

void HeadlessPresenter::Present(WindowHandle window, const Picture& picture) {
  pictures_.insert_or_assign(window, picture);
  // The sequence is the record's index plus one, so the third presentation gets 3.
  presentations_.push_back({window,
                            presentations_.size() + 1,
                            std::chrono::steady_clock::now(),
                            {picture.width, picture.height}});
}

void HeadlessPresenter::WindowDestroyed(WindowHandle window) {
  // Only the picture goes; the window's presentation records and system moves stay.
  pictures_.erase(window);
}

void HeadlessPresenter::BeginSystemMove(WindowHandle window) {
  systemMoves_.push_back(window);
}

const Picture* HeadlessPresenter::LastPicture(WindowHandle window) const {
  const auto found = pictures_.find(window);
  return found == pictures_.end() ? nullptr : &found->second;
}

void HeadlessPresenter::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    // Due posts run before scripted steps, so work a step started finishes before the next
    // simulated user action. Only when neither is left does the loop block for background posts.
    if (const std::function<void()> task = NextPost(false)) {
      task();
    } else if (!script_.empty()) {
      const std::function<void()> step = std::move(script_.front());
      script_.pop_front();
      step();
    } else if (const std::function<void()> awaited = NextPost(true)) {
      awaited();
    } else {
      // Reached when the waiting call returned nothing: no post and no background work, or the
      // minute ran out.
      ++abandonedLoops_;
      return;
    }
  }
}

void HeadlessPresenter::Post(std::function<void()> task, std::chrono::milliseconds delay) {
  {
    const std::lock_guard lock(postMutex_);
    // The due time is fixed at posting; a zero delay makes the task due at once.
    posts_.push_back({Clock::now() + delay, std::move(task)});
  }
  // Wakes a NextPost blocked in wait_until so it checks the new post.
  posted_.notify_all();
}

void HeadlessPresenter::BackgroundWorkBegins() {
  const std::lock_guard lock(postMutex_);
  ++backgroundWork_;
}

void HeadlessPresenter::BackgroundWorkEnds() {
  const std::lock_guard lock(postMutex_);
  --backgroundWork_;
}

std::function<void()> HeadlessPresenter::NextPost(bool wait) {
  std::unique_lock lock(postMutex_);
  // The minute counts from this call, so one call waits at most that long in all.
  const Clock::time_point giveUp = Clock::now() + kPostWait;
  while (true) {
    const auto earliest = std::ranges::min_element(posts_, {}, &Posted::due);
    const Clock::time_point now = Clock::now();
    if (earliest != posts_.end() && earliest->due <= now) {
      std::function<void()> task = std::move(earliest->task);
      posts_.erase(earliest);
      return task;
    }
    // Without wait, a post not yet due yields nothing. With no posts but background work under
    // way, it keeps waiting.
    if (!wait || now >= giveUp || (earliest == posts_.end() && backgroundWork_ == 0)) return {};
    const Clock::time_point until =
        earliest == posts_.end() ? giveUp : std::min(giveUp, earliest->due);
    posted_.wait_until(lock, until);
  }
}

void HeadlessPresenter::Click(WindowHandle window, Point point) {
  Press(window, point);
  Release(window, point);
}

void HeadlessPresenter::Press(WindowHandle window, Point point) {
  SendMessage(window, kMessageLeftButtonDown, 0, PackPoint(point));
}

void HeadlessPresenter::Release(WindowHandle window, Point point) {
  SendMessage(window, kMessageLeftButtonUp, 0, PackPoint(point));
}

void HeadlessPresenter::AskForMenu(WindowHandle window, Point screen) {
  SendMessage(window, kMessageContextMenu, 0, PackPoint(screen));
}

void HeadlessPresenter::Drop(WindowHandle window, std::string text) {
  // The text lives in this call's parameter, so the address is valid only until Drop returns.
  SendMessage(window, kMessageFilesDropped, 0, reinterpret_cast<LParam>(&text));
}

}  // namespace platform
