/*
 * Checks that a DesktopSession built from the program's argc and argv makes the desktop presenter,
 * folder browser and context menu current, and sets the application and desktop-file names. After
 * the session ends, all three are unbound and the Qt application instance is gone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/desktop/DesktopContextMenu.h"
#include "platform/desktop/DesktopFolderBrowser.h"
#include "platform/desktop/DesktopPresenter.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/window/ContextMenu.h"
#include "platform/window/FolderBrowser.h"
#include "platform/window/Presenter.h"

namespace {

TEST(DesktopSessionTest, BindsTheDesktopServicesForItsLifetimeOnly) {
  // The offscreen platform is chosen before the session creates the application, so no display is
  // needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // argc and argv are declared outside the block so they outlive the session that holds them; argv
  // ends in a null pointer, as C convention requires.
  int argc = 1;
  char name[] = "dropshrink";
  char* argv[] = {name, nullptr};
  {
    const platform::DesktopSession session(argc, argv);
    EXPECT_NE(dynamic_cast<platform::DesktopPresenter*>(platform::CurrentPresenter()), nullptr);
    EXPECT_NE(
        dynamic_cast<platform::DesktopFolderBrowser*>(platform::FolderBrowserBinding::Current()),
        nullptr);
    EXPECT_NE(dynamic_cast<platform::DesktopContextMenu*>(platform::ContextMenuBinding::Current()),
              nullptr);
    EXPECT_EQ(QCoreApplication::applicationName(), "dropshrink");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "dropshrink");
  }
  // Out of scope, each binding is cleared and the application has been destroyed.
  EXPECT_EQ(platform::CurrentPresenter(), nullptr);
  EXPECT_EQ(platform::FolderBrowserBinding::Current(), nullptr);
  EXPECT_EQ(platform::ContextMenuBinding::Current(), nullptr);
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

}  // namespace
