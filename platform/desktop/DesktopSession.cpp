#include "platform/desktop/DesktopSession.h"

#include <QApplication>

#include "platform/desktop/DesktopContextMenu.h"
#include "platform/desktop/DesktopFolderBrowser.h"
#include "platform/desktop/DesktopNotices.h"
#include "platform/desktop/DesktopPresenter.h"
#include "platform/desktop/DesktopTextList.h"

namespace platform {

// Made in this order and taken apart in the reverse one: the bindings go first, the application
// object last.
struct DesktopSession::Parts {
  Parts(int& argc, char** argv) : application(argc, argv) {
    // Before the first window: Wayland names the program's windows after the desktop file.
    QCoreApplication::setApplicationName(QStringLiteral("dropshrink"));
    QGuiApplication::setDesktopFileName(QStringLiteral("dropshrink"));
  }

  QApplication application;
  DesktopPresenter presenter;
  DesktopFolderBrowser browser;
  DesktopTextList textList;
  DesktopContextMenu menu;
  DesktopNotices notices;
  PresenterBinding presenterBinding{presenter};
  FolderBrowserBinding browserBinding{browser};
  TextListViewerBinding textListBinding{textList};
  ContextMenuBinding menuBinding{menu};
  NoticesBinding noticesBinding{notices};
};

DesktopSession::DesktopSession(int& argc, char** argv)
    : parts_(std::make_unique<Parts>(argc, argv)) {}

DesktopSession::~DesktopSession() = default;

}  // namespace platform
