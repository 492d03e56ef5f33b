#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/Presenter.h"

namespace platform {

struct Presentation {
  WindowHandle window;
  // Counts every presentation of this presenter, from 1.
  std::uint64_t sequence;
  std::chrono::steady_clock::time_point time;
  Size size;
};

// Shows nothing: keeps each window's last picture and the record of every presentation, so that
// tests can read every pixel that would be on screen, and raises the user's clicks and drops.
// Its event loop runs posted tasks when they are due and the steps a test scripted, as if the
// user did them; with neither left, it waits for the posts of background work.
class HeadlessPresenter : public Presenter {
 public:
  void Present(WindowHandle window, const Picture& picture) override;
  void WindowChanged(WindowHandle) override {}
  void WindowDestroyed(WindowHandle window) override;
  void BeginSystemMove(WindowHandle window) override;
  // Runs due posts and scripted steps until done() holds; when nothing is left to run and no
  // background work is under way (or it posts nothing for a minute), the loop is abandoned and
  // counted, so that a test sees a loop nothing would have ended.
  void RunUntil(const std::function<bool()>& done) override;
  void Post(std::function<void()> task, std::chrono::milliseconds delay) override;
  void BackgroundWorkBegins() override;
  void BackgroundWorkEnds() override;

  // Null when the window has shown nothing since it was made, or is gone.
  const Picture* LastPicture(WindowHandle window) const;
  const std::vector<Presentation>& Presentations() const { return presentations_; }
  const std::vector<WindowHandle>& SystemMoves() const { return systemMoves_; }

  // A left press and release at a point of the window's client area.
  void Click(WindowHandle window, Point point);
  void Press(WindowHandle window, Point point);
  void Release(WindowHandle window, Point point);
  // Local files dropped on the window, as the got-file text.
  void Drop(WindowHandle window, std::string text);
  // The user asks for the window's menu at a point of the screen.
  void AskForMenu(WindowHandle window, Point screen);

  // A step for the next event loop to run.
  void Script(std::function<void()> step) { script_.push_back(std::move(step)); }
  int AbandonedLoops() const { return abandonedLoops_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Posted {
    Clock::time_point due;
    std::function<void()> task;
  };

  // Takes the earliest due post, waiting for it while background work is under way.
  std::function<void()> NextPost(bool wait);

  std::map<WindowHandle, Picture> pictures_;
  std::vector<Presentation> presentations_;
  std::vector<WindowHandle> systemMoves_;
  std::deque<std::function<void()>> script_;
  int abandonedLoops_ = 0;
  std::mutex postMutex_;
  std::condition_variable posted_;
  // In the order posted; the earliest due one runs first.
  std::vector<Posted> posts_;
  int backgroundWork_ = 0;
};

}  // namespace platform
