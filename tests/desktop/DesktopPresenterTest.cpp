/*
 * Drives the platform window table through DesktopPresenter's Qt widgets. Each test loads windows
 * into the table and gives them a layered picture through Show. It then sends mouse, key and drag
 * events to the widget that WidgetOf returns and checks handlers, window state and what is
 * painted. presenter_ is declared before binding_, so it is built first and outlives it. TearDown
 * destroys every top-level window so each test starts with an empty table.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopTestSupport.h"
#include "platform/desktop/DesktopPresenter.h"
#include "platform/window/Imaging.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/WindowHost.h"
#include "tests/skin/SkinTestSupport.h"

namespace desktoptest {
namespace {

using platform::Rect;
using platform::WindowHandle;
using skintest::kBlue;
using skintest::kGreen;
using skintest::kRed;
using skintest::MakePicture;
using skintest::Solid;

// Rects are left, top, right, bottom: this one is the 400 by 100 window at (50, 50) that the
// geometry checks expect.
constexpr Rect kMainRect{50, 50, 450, 150};
// Inside the Help label's rect {0, 0, 80, 20}.
constexpr QPoint kOnHelp{40, 10};
// Inside the Close label's rect {370, 0, 388, 20}.
constexpr QPoint kOnClose{375, 10};
// Outside every label and outside the drop target {136, 32, 166, 62}, since x = 200 lies right of
// 166.
constexpr QPoint kElsewhere{200, 50};

// Runs the call from the event loop, after the caller has gone on.
void Post(std::function<void()> call) {
  // A queued invocation runs only on a later turn of the event loop, so a posted click happens
  // once RunMessageLoop or a modal loop is running.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

// Labels act on the left button's release, so a click is a press followed by a release at the same
// point.
void Click(QWidget& widget, QPoint at) {
  SendMouse(widget, QEvent::MouseButtonPress, at);
  SendMouse(widget, QEvent::MouseButtonRelease, at);
}

// What the desktop shows of the widget now, from the window system's own buffer.
QImage OnScreen(QWidget& widget) {
  // Grabbing by window id reads what the window system shows, not a fresh render of the widget, so
  // it proves that a picture was actually presented.
  return widget.screen()
      ->grabWindow(widget.winId())
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

// Ends every event loop of the table when a test does not get there in time.
class Deadline {
 public:
  // Single shot: after 10 seconds every top-level window is destroyed, which ends a RunMessageLoop
  // that is still waiting. Expired tells a loop that timed out from one that ended by itself.
  Deadline() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      expired_ = true;
      for (const WindowHandle window : platform::TopLevelWindows()) platform::DestroyWindow(window);
    });
    timer_.start(std::chrono::seconds(10));
  }
  bool Expired() const { return expired_; }

 private:
  QTimer timer_;
  bool expired_ = false;
};

class DesktopPresenterTest : public ::testing::Test {
 protected:
  // Imaging is started once for the suite, before any picture is turned into a bitmap.
  static void SetUpTestSuite() { platform::StartImaging({}); }

  void TearDown() override {
    for (const WindowHandle window : platform::TopLevelWindows()) platform::DestroyWindow(window);
  }

  // A start-up window, always on top and moved by a press anywhere, with a help and a close
  // label, that takes dropped files.
  WindowHandle LoadMain() {
    const WindowHandle window = platform::LoadStartupWindow({
        .name = "Main",
        .rect = kMainRect,
        .caption = "",
        .alwaysOnTop = true,
        .dragAnywhere = true,
        .onCreated = {},
        .labels = {{.name = "Help",
                    .text = "帮助",
                    .rect = {0, 0, 80, 20},
                    .onLeftButtonUp = [this] { onHelp_(); }},
                   {.name = "Close",
                    .text = "关闭",
                    .rect = {370, 0, 388, 20},
                    .onLeftButtonUp =
                        [this] {
                          // Counted separately from onClose_, which tests replace, so that clicks
                          // can be checked even while the handler does nothing.
                          ++closeClicks_;
                          onClose_();
                        }}},
        .dropTargets = {{.name = "Drop",
                         .text = "拖放对象",
                         .rect = {136, 32, 166, 62},
                         .onFilesDropped =
                             [this](std::string& text) {
                               // The text is recorded as it comes, so the drop test can check the
                               // exact NUL-separated form.
                               drops_.push_back(text);
                               onDrop_();
                             }}},
    });
    // A drop target defined in the window still has to be registered before drags on the widget
    // are accepted.
    EXPECT_TRUE(platform::RegisterDropTarget(window, "Drop", window));
    return window;
  }

  // Gives the window its whole appearance; the desktop window that shows it.
  QWidget* Show(WindowHandle window, const platform::Picture& picture) {
    // The layered bit is added before UpdateLayeredWindow and the other extended style bits are
    // kept.
    platform::SetWindowStyle(window, platform::StyleField::ExStyle,
                             platform::GetWindowStyle(window, platform::StyleField::ExStyle) |
                                 platform::kExStyleLayered);
    const platform::ImageHandle image = platform::CreateBitmapFromPicture(picture).image;
    EXPECT_TRUE(
        platform::UpdateLayeredWindow(window, {picture.width, picture.height}, image, {0, 0}, {}));
    // The bitmap is disposed once the update has returned; later checks read the widget or the
    // screen, not this image.
    platform::DisposeImage(image);
    // May be null, which is why callers assert on it.
    return presenter_.WidgetOf(window);
  }

  platform::DesktopPresenter presenter_;
  platform::PresenterBinding binding_{presenter_};
  // No-op defaults so that loading the main window never calls an empty function; tests put in
  // their own handlers.
  std::function<void()> onHelp_ = [] {};
  std::function<void()> onClose_ = [] {};
  std::function<void()> onDrop_ = [] {};
  int closeClicks_ = 0;
  std::vector<std::string> drops_;
};

TEST_F(DesktopPresenterTest, DroppedFilesReachTheHandlerAfterTheDropHasReturned) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  const std::string a = "/tmp/dropped/my photo.jpg";
  const std::string b = "/tmp/dropped/照片.jpg";
  const QList<QUrl> files{QUrl::fromLocalFile(QString::fromUtf8(a)),
                          QUrl::fromLocalFile(QString::fromUtf8(b))};

  // Entry must be accepted first, because Qt hands a drop only to the widget that took the drag's
  // entry.
  const DragResult enter = SendDrag(*widget, QEvent::DragEnter, files);
  EXPECT_TRUE(enter.accepted);
  EXPECT_EQ(enter.action, Qt::CopyAction);
  const DragResult drop = SendDrag(*widget, QEvent::Drop, files);
  EXPECT_TRUE(drop.accepted);
  // Copy, not move, so the source keeps its files.
  EXPECT_EQ(drop.action, Qt::CopyAction) << "a source told 'moved' may delete the photos";
  // Still empty right after the drop returns: handling is deferred to a later event-loop turn.
  EXPECT_TRUE(drops_.empty()) << "the files are handled after the drop has returned";

  ASSERT_TRUE(WaitUntil([&] { return !drops_.empty(); }));
  // Two paths give one string in which each path ends in a NUL, "a\0b\0", with a trailing NUL
  // after the last.
  EXPECT_EQ(drops_, std::vector<std::string>{a + '\0' + b + '\0'});
}

TEST_F(DesktopPresenterTest, DropsWithNoLocalFileOrOnNoDropTargetAreRefused) {
  const WindowHandle main = LoadMain();
  QWidget* target = Show(main, Solid(400, 100, kBlue));
  // A plain visible popup of 100 by 100, given a picture but no drop target.
  const WindowHandle other =
      platform::CreateWindow({.exStyle = 0,
                              .className = platform::kStaticClass,
                              .text = "",
                              .style = platform::kStylePopup | platform::kStyleVisible,
                              .rect = {500, 50, 600, 150},
                              .parent = 0});
  QWidget* plain = Show(other, Solid(100, 100, kRed));
  ASSERT_NE(target, nullptr);
  ASSERT_NE(plain, nullptr);
  const QUrl local = QUrl::fromLocalFile("/tmp/a.jpg");

  struct Case {
    const char* what;
    QWidget* widget;
    QList<QUrl> urls;
    Qt::DropActions offered;
  };
  // Every action is offered, so a refusal here can come only from the URLs or the widget.
  const Qt::DropActions any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const std::vector<Case> cases = {
      {"web addresses",
       target,
       {QUrl("https://example.com/a.jpg"), QUrl("file://elsewhere/tmp/b.jpg")},
       any},
      {"a source that can only move", target, {local}, Qt::MoveAction},
      {"a window that is no drop target", plain, {local}, any},
  };
  // Entry and drop are both expected to be refused in every case.
  for (const Case& c : cases) {
    EXPECT_FALSE(SendDrag(*c.widget, QEvent::DragEnter, c.urls, c.offered).accepted) << c.what;
    EXPECT_FALSE(SendDrag(*c.widget, QEvent::Drop, c.urls, c.offered).accepted) << c.what;
  }
  // Gives any deferred handler a chance to run before checking that nothing was delivered.
  TurnEventLoop();
  EXPECT_TRUE(drops_.empty());
}

TEST_F(DesktopPresenterTest, NoDropIsTakenWhileOneIsHandledOrWhileDropsAreOff) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a.jpg")};

  // Qt hands a drop only to the widget that took the drag's entry.
  bool takenMeanwhile = true;
  // Starts true, so it reads false only if the handler ran and the entry it tried from inside the
  // handler was refused.
  onDrop_ = [&] { takenMeanwhile = SendDrag(*widget, QEvent::DragEnter, files).accepted; };
  ASSERT_TRUE(SendDrag(*widget, QEvent::DragEnter, files).accepted);
  ASSERT_TRUE(SendDrag(*widget, QEvent::Drop, files).accepted);
  // Sent after the first drop returned but before its deferred handling, so a second drop is
  // refused in that gap too.
  EXPECT_FALSE(SendDrag(*widget, QEvent::DragEnter, files).accepted)
      << "a second drop before the first is handled";
  ASSERT_TRUE(WaitUntil([&] { return !drops_.empty(); }));
  EXPECT_FALSE(takenMeanwhile);
  // Reset so that drops taken from here on do nothing more.
  onDrop_ = [] {};
  EXPECT_TRUE(SendDrag(*widget, QEvent::DragEnter, files).accepted) << "taken again afterwards";

  // Switched off per window, then back on, with entry refused and then taken again.
  platform::SetDropsAccepted(main, false);
  EXPECT_FALSE(SendDrag(*widget, QEvent::DragEnter, files).accepted) << "drops switched off";
  platform::SetDropsAccepted(main, true);
  EXPECT_TRUE(SendDrag(*widget, QEvent::DragEnter, files).accepted);
}

// Work on another thread reaches the event loop through a post, delayed or not, and a loop whose
// condition the posted task fulfils ends.
TEST_F(DesktopPresenterTest, TasksPostedFromAnotherThreadRunInTheEventLoop) {
  const WindowHandle main = LoadMain();
  ASSERT_NE(Show(main, Solid(400, 100, kBlue)), nullptr);
  const Deadline deadline;
  const std::thread::id loopThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  const auto started = std::chrono::steady_clock::now();
  // The worker only posts; both tasks must run on the loop thread, so ranOn is touched from one
  // thread only.
  std::thread worker([&] {
    platform::PostTask([&] { ranOn.push_back(std::this_thread::get_id()); });
    platform::PostTask(
        [&] {
          ranOn.push_back(std::this_thread::get_id());
          // Destroying the only window is what makes RunMessageLoop return; without it only the
          // Deadline would end the loop.
          platform::DestroyWindow(main);
        },
        std::chrono::milliseconds(200));
  });
  platform::RunMessageLoop();
  // Joined after the loop returns, since the delayed task cannot run before the loop does.
  worker.join();
  EXPECT_FALSE(deadline.Expired());
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{loopThread, loopThread}));
  // The 200 ms delay holds: the loop cannot end before the delayed task has run.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

TEST_F(DesktopPresenterTest, AReleaseOverTheCloseLabelEndsTheMessageLoop) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  onClose_ = [main] { platform::DestroyWindow(main); };
  const Deadline deadline;
  // Posted, so the click happens inside RunMessageLoop, and the close handler ends that loop by
  // destroying the window.
  Post([widget] { Click(*widget, kOnClose); });
  platform::RunMessageLoop();
  EXPECT_FALSE(deadline.Expired());
  EXPECT_EQ(closeClicks_, 1);
  EXPECT_FALSE(platform::IsWindow(main));
}

TEST_F(DesktopPresenterTest, AModalWindowRunsItsLoopInsideTheMessageLoop) {
  const WindowHandle main = LoadMain();
  QWidget* mainWidget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(mainWidget, nullptr);
  std::vector<std::string> steps;
  // The rect is 461 by 100, the same size as the picture onCreated shows, so the Help window has a
  // widget as soon as it is created.
  const platform::WindowDefinition help{
      .name = "Help",
      .rect = {50, 50, 511, 150},
      .caption = "",
      .alwaysOnTop = false,
      .dragAnywhere = false,
      .onCreated = [&] { Show(platform::GetLoadedWindow("Help"), Solid(461, 100, kRed)); },
      .labels = {{.name = "Ok",
                  .text = "提示确定",
                  .rect = {190, 50, 240, 90},
                  .onLeftButtonUp =
                      [&] {
                        steps.push_back("ok");
                        platform::DestroyWindow(platform::GetLoadedWindow("Help"));
                      }}},
      .dropTargets = {}};
  // LoadModalWindow blocks inside this handler and runs its own loop. The posted task therefore
  // runs inside that loop, while Help is open.
  onHelp_ = [&] {
    steps.push_back("help");
    Post([&] {
      QWidget* helpWidget = presenter_.WidgetOf(platform::GetLoadedWindow("Help"));
      ASSERT_NE(helpWidget, nullptr);
      // If this click got through, "close" would appear before "ok" in steps and would destroy
      // main too early.
      Click(*mainWidget, kOnClose);  // the main window takes no click meanwhile
      // (200, 60) is inside the Ok rect {190, 50, 240, 90}; Ok destroys Help, which lets
      // LoadModalWindow return.
      Click(*helpWidget, {200, 60});
    });
    platform::LoadModalWindow(help);
    steps.push_back("help closed");
    // Posted after the modal loop has returned, so this close click reaches main and ends the
    // outer loop.
    Post([&] { Click(*mainWidget, kOnClose); });
  };
  onClose_ = [&] {
    steps.push_back("close");
    platform::DestroyWindow(main);
  };
  const Deadline deadline;
  Post([&] { Click(*mainWidget, kOnHelp); });
  platform::RunMessageLoop();
  EXPECT_FALSE(deadline.Expired());
  // The order proves that the modal loop nests: help, then ok inside it, then the return, then
  // close in the outer loop.
  EXPECT_EQ(steps, (std::vector<std::string>{"help", "ok", "help closed", "close"}));
}

// Escape goes to the window's definition; F1, Return and Space click the shown label they are
// given to, as a release over it would; other keys, and those held with Ctrl, do nothing.
TEST_F(DesktopPresenterTest, KeysReachTheDefinitionAndTheShownLabelsTheyAreGivenTo) {
  std::vector<std::string> heard;
  const WindowHandle window = platform::LoadStartupWindow(
      {.name = "Keys",
       .rect = kMainRect,
       .caption = "",
       .alwaysOnTop = false,
       .dragAnywhere = false,
       .onCreated = {},
       .labels = {{.name = "Help",
                   .text = "帮助",
                   .rect = {0, 0, 80, 20},
                   .onLeftButtonUp = [&] { heard.push_back("help"); },
                   .keys = {platform::kKeyF1}},
                  {.name = "Results",
                   .text = "结果",
                   .rect = {20, 24, 380, 100},
                   .onLeftButtonUp = [&] { heard.push_back("results"); },
                   .visible = false,
                   .keys = {platform::kKeyReturn, platform::kKeySpace}}},
       .dropTargets = {},
       .onEscape = [&] { heard.push_back("escape"); }});
  QWidget* widget = Show(window, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &event);
  };
  // Return and Space belong to the hidden Results label, and A belongs to nothing, so none of them
  // is heard.
  for (const int key : {int{Qt::Key_Return}, int{Qt::Key_Space}, int{Qt::Key_A}}) press(key);
  // F1 is Help's key, but held with Ctrl it does nothing.
  press(Qt::Key_F1, Qt::ControlModifier);
  EXPECT_EQ(heard, std::vector<std::string>{}) << "the results label is hidden";

  press(Qt::Key_F1);
  press(Qt::Key_Escape);
  ASSERT_TRUE(platform::ShowLabel(window, "Results", true));
  press(Qt::Key_Return);
  // Keypad Enter counts as Return, but Alt+Return below is not heard, which leaves five entries in
  // all.
  press(Qt::Key_Enter, Qt::KeypadModifier);
  press(Qt::Key_Space);
  press(Qt::Key_Return, Qt::AltModifier);
  // Trace: F1 gives help, Escape gives escape, then Return, keypad Enter and Space on the shown
  // Results label give three results entries.
  EXPECT_EQ(heard, (std::vector<std::string>{"help", "escape", "results", "results", "results"}));
}

TEST_F(DesktopPresenterTest, APressElsewhereMovesTheWindowAndItsReleaseClicksNothing) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  // A move of (30, 20) from kMainRect: 50 + 30 = 80, 50 + 20 = 70, 450 + 30 = 480, 150 + 20 = 170.
  const Rect moved{80, 70, 480, 170};

  SendMouse(*widget, QEvent::MouseButtonPress, kElsewhere);
  SendDragMove(*widget, widget->mapToGlobal(kElsewhere) + QPoint(30, 20));
  // The table follows the widget's move later, so the test waits for it.
  EXPECT_TRUE(WaitUntil([&] { return platform::GetWindowRect(main) == moved; }));
  EXPECT_EQ(widget->geometry(), QRect(80, 70, 400, 100));
  // A release over Close that ends a move must not count as a click.
  SendMouse(*widget, QEvent::MouseButtonRelease, kOnClose);
  EXPECT_EQ(closeClicks_, 0) << "the end of a move over the close label";

  // A press on a label starts no move; the same move of (30, 20) must leave the rect where it was.
  SendMouse(*widget, QEvent::MouseButtonPress, kOnClose);
  SendDragMove(*widget, widget->mapToGlobal(kOnClose) + QPoint(30, 20));
  TurnEventLoop();
  EXPECT_EQ(platform::GetWindowRect(main), moved) << "a press on a label moves nothing";
  SendMouse(*widget, QEvent::MouseButtonRelease, kOnClose);
  EXPECT_EQ(closeClicks_, 1);
}

TEST_F(DesktopPresenterTest, APresentedPictureIsOnScreenBeforePresentReturns) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->geometry(), QRect(50, 50, 400, 100));
  // Nothing is drawn before the window system has put the window on screen.
  ASSERT_TRUE(WaitUntil([widget] { return widget->windowHandle()->isExposed(); }));

  // The offscreen platform's screen has no alpha: what is on it is checked in opaque colours.
  for (const std::uint32_t colour : {kRed, kGreen}) {
    // Show is called again on the same window, and the screen is read with no event-loop turn in
    // between, so the new picture must already be presented when Show returns.
    Show(main, MakePicture(400, 100, [colour](int x, int) { return x < 200 ? colour : kBlue; }));
    const QImage shown = OnScreen(*widget);
    ASSERT_EQ(shown.size(), QSize(400, 100));
    EXPECT_EQ(shown.pixel(0, 0), colour);
    EXPECT_EQ(shown.pixel(399, 99), kBlue);
  }
}

TEST_F(DesktopPresenterTest, ThePictureIsPaintedWithItsOwnAlpha) {
  const WindowHandle main = LoadMain();
  // Alpha 0x80 over full red.
  constexpr std::uint32_t kHalfRed = 0x80FF0000;
  QWidget* widget = Show(main, MakePicture(400, 100, [](int x, int) {
                           // Columns 0 to 99 are opaque red, 100 to 199 fully transparent, and the
                           // rest half red.
                           if (x < 100) return kRed;
                           if (x < 200) return 0u;
                           return kHalfRed;
                         }));
  ASSERT_NE(widget, nullptr);
  const QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(painted.size(), QSize(400, 100));
  EXPECT_EQ(painted.pixel(0, 0), kRed);
  EXPECT_EQ(painted.pixel(150, 50), 0u);
  const QRgb half = painted.pixel(399, 99);
  // The tolerances allow for rounding when the half-transparent pixel is stored premultiplied and
  // converted back.
  EXPECT_NEAR(qAlpha(half), 0x80, 1);
  EXPECT_NEAR(qRed(half), 0xFF, 2);
  EXPECT_EQ(qGreen(half), 0);
  EXPECT_EQ(qBlue(half), 0);
}

TEST_F(DesktopPresenterTest, TheWindowFollowsTheTableAndTheTableTheWindow) {
  const WindowHandle main = LoadMain();
  QWidget* widget = Show(main, Solid(400, 100, kBlue));
  ASSERT_NE(widget, nullptr);
  ASSERT_NE(widget->windowHandle(), nullptr);
  const auto onTop = [widget] {
    return widget->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
  };
  const auto style = [main] { return platform::GetWindowStyle(main, platform::StyleField::Style); };

  EXPECT_TRUE(onTop());
  // Turning the flag off must not hide the window.
  platform::SetAlwaysOnTop(main, false);
  EXPECT_FALSE(onTop());
  EXPECT_TRUE(widget->isVisible());
  platform::SetAlwaysOnTop(main, true);
  EXPECT_TRUE(onTop());

  // With kPositionNoSize only the position changes, so the size stays 400 by 100.
  platform::SetWindowPosition(main, 300, 200, 0, 0, platform::kPositionNoSize);
  EXPECT_EQ(widget->geometry(), QRect(300, 200, 400, 100));
  widget->move(10, 20);  // as the window manager would
  // A move made by the widget reaches the table's rect later, hence the wait.
  EXPECT_TRUE(WaitUntil([&] { return platform::GetWindowRect(main) == Rect{10, 20, 410, 120}; }));

  platform::MinimizeWindow(main);
  EXPECT_TRUE(widget->isMinimized());
  widget->showNormal();  // the user restores it
  // A restore from the desktop clears the table's minimized bit, again later.
  EXPECT_TRUE(WaitUntil([&] { return (style() & platform::kStyleMinimized) == 0; }));

  // Clearing and setting the visible bit hides and shows the widget; always-on-top survives being
  // shown again.
  platform::SetWindowStyle(main, platform::StyleField::Style, style() & ~platform::kStyleVisible);
  EXPECT_FALSE(widget->isVisible());
  platform::SetWindowStyle(main, platform::StyleField::Style, style() | platform::kStyleVisible);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_TRUE(onTop());

  widget->close();  // the desktop's close request
  // Closing the widget destroys the table's window and removes it from WidgetOf.
  EXPECT_FALSE(platform::IsWindow(main));
  EXPECT_EQ(presenter_.WidgetOf(main), nullptr);
}

}  // namespace
}  // namespace desktoptest
