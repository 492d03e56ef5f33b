#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCompleter>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DesktopTestSupport.h"
#include "platform/desktop/DesktopFolderBrowser.h"
#include "tests/support/ScopedTempDir.h"

namespace desktoptest {
namespace {

// Acts on the folder dialog once it is up; closes every dialog when none comes in time.
class WhenTheDialogIsUp {
 public:
  explicit WhenTheDialogIsUp(std::function<void(QFileDialog&)> act) : act_(std::move(act)) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
  }
  bool Acted() const { return acted_; }

 private:
  void Poll() {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      poll_.stop();
      acted_ = true;
      act_(*dialog);
    } else if (deadline_.hasExpired()) {
      poll_.stop();
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget)) dialog->reject();
      }
    }
  }

  std::function<void(QFileDialog&)> act_;
  QTimer poll_;
  QDeadlineTimer deadline_{std::chrono::seconds(10)};
  bool acted_ = false;
};

std::string Folder(const QFileDialog& dialog) {
  return dialog.directory().absolutePath().toStdString();
}

// Sets an environment variable while it lives.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), saved_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~ScopedVariable() {
    if (wasSet_) {
      qputenv(name_, saved_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool wasSet_;
  QByteArray saved_;
};

class DesktopFolderBrowserTest : public ::testing::Test {
 protected:
  platform::DesktopFolderBrowser browser_;
  dropshrink::testing::ScopedTempDir temp_;
};

TEST_F(DesktopFolderBrowserTest, OpensModalWithTitleAndFolderAndCancelGivesNothing) {
  const std::string start = temp_.Path().string() + "/";
  std::string title;
  std::string folder;
  bool modal = false;
  bool foldersOnly = false;
  const WhenTheDialogIsUp dialog([&](QFileDialog& up) {
    title = up.windowTitle().toStdString();
    folder = Folder(up);
    modal = up.windowModality() == Qt::ApplicationModal;
    foldersOnly = up.fileMode() == QFileDialog::Directory;
    up.reject();
  });
  const std::string chosen =
      browser_.Browse({.title = "另存至", .initialSelection = [&] { return start; }});
  ASSERT_TRUE(dialog.Acted());
  EXPECT_EQ(chosen, "");
  EXPECT_EQ(title, "另存至");
  EXPECT_EQ(folder, temp_.Path().string());
  EXPECT_TRUE(modal);
  EXPECT_TRUE(foldersOnly);
}

TEST_F(DesktopFolderBrowserTest, WithoutAStartFolderItOpensAtTheDesktopFolder) {
  const std::string home = temp_.Path().string();
  std::filesystem::create_directory(home + "/Desktop");
  const ScopedVariable homeVariable("HOME", home);
  const ScopedVariable configVariable("XDG_CONFIG_HOME", home + "/config");
  std::string folder;
  const WhenTheDialogIsUp dialog([&](QFileDialog& up) {
    folder = Folder(up);
    up.reject();
  });
  browser_.Browse({.title = "另存至", .initialSelection = {}});
  ASSERT_TRUE(dialog.Acted());
  EXPECT_EQ(folder, home + "/Desktop");
}

TEST_F(DesktopFolderBrowserTest, APathTypedAndReturnChooseThatFolder) {
  for (const std::string name : {"out", "with space", "照片 -x"}) {
    const std::string path = temp_.File(name);
    std::filesystem::create_directory(path);
    const WhenTheDialogIsUp dialog([&](QFileDialog& up) {
      auto* field = up.findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(field, nullptr);
      field->setText(QString::fromStdString(path));
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(field, &press);
      if (up.isVisible()) up.reject();
    });
    const std::string chosen = browser_.Browse(
        {.title = "另存至", .initialSelection = [&] { return temp_.Path().string(); }});
    ASSERT_TRUE(dialog.Acted());
    EXPECT_EQ(chosen, path) << name;
  }
}

// Typed as a user types: key by key, so that the name field's completion list opens.
void TypeInto(QLineEdit& field, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&field, &press);
  }
}

// The widgets of the program on screen now, the dialog's completion list among them.
std::vector<QWidget*> ShownWindows() {
  std::vector<QWidget*> shown;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible()) shown.push_back(widget);
  }
  return shown;
}

// A completion list left on screen by the kept dialog grabs the pointer: the first click after
// the batch, anywhere on the desktop, would only close it.
TEST_F(DesktopFolderBrowserTest, NoPopupOutlivesTheDialogHoweverItCloses) {
  for (const std::string name : {"out-a", "out-b", "other"}) {
    std::filesystem::create_directory(temp_.File(name));
  }
  // A whole folder name typed: the list still opens, offering that folder.
  const QString typed = QString::fromStdString(temp_.File("out-a"));
  const std::vector<std::pair<const char*, std::function<void(QFileDialog&, QLineEdit&)>>> ways = {
      {"Return in the name field",
       [&](QFileDialog&, QLineEdit& field) {
         QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
         QCoreApplication::sendEvent(QApplication::activePopupWidget() != nullptr
                                         ? static_cast<QObject*>(QApplication::activePopupWidget())
                                         : &field,
                                     &press);
       }},
      {"the button",
       [](QFileDialog& up, QLineEdit&) {
         for (QAbstractButton* button : up.findChild<QDialogButtonBox*>()->buttons()) {
           if (up.findChild<QDialogButtonBox*>()->buttonRole(button) ==
               QDialogButtonBox::AcceptRole) {
             button->click();
           }
         }
       }},
      {"cancelled", [](QFileDialog& up, QLineEdit&) { up.reject(); }},
  };
  // The first dialog of a run finds the folder's names not in yet, and its list does not open.
  const WhenTheDialogIsUp warmUp([&](QFileDialog& up) {
    if (auto* field = up.findChild<QLineEdit*>("fileNameEdit")) TypeInto(*field, typed);
    WaitUntil([] { return false; }, std::chrono::milliseconds(200));
    up.reject();
  });
  browser_.Browse({.title = "另存至", .initialSelection = [&] { return temp_.Path().string(); }});
  for (const auto& [way, close] : ways) {
    bool listShown = false;
    const WhenTheDialogIsUp dialog([&](QFileDialog& up) {
      auto* field = up.findChild<QLineEdit*>("fileNameEdit");
      if (field != nullptr && field->completer() != nullptr) {
        TypeInto(*field, typed);
        // The folder's names come from a thread: asked again until they are in, the list opens,
        // as it does for a user whose field has the keyboard.
        listShown = WaitUntil(
            [completer = field->completer()] {
              if (QApplication::activePopupWidget() == nullptr) completer->complete();
              return QApplication::activePopupWidget() != nullptr;
            },
            std::chrono::seconds(5));
        close(up, *field);
      }
      if (up.isVisible()) up.reject();
    });
    browser_.Browse({.title = "另存至", .initialSelection = [&] { return temp_.Path().string(); }});
    ASSERT_TRUE(dialog.Acted()) << way;
    EXPECT_TRUE(listShown) << way << ": the completion list never opened, so this shows nothing";
    // Late answers of the folder model may open the list again after the dialog has gone.
    WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ShownWindows(), std::vector<QWidget*>{}) << way;
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << way;
  }
}

// The one dialog is kept for the program's life, so nothing of one drop may pile up in it: the
// name field's undo history, or a new header icon that Qt's pixmap cache keeps a copy of.
TEST_F(DesktopFolderBrowserTest, TheKeptDialogGathersNothingFromDropToDrop) {
  std::vector<qint64> icons;
  for (int round = 0; round < 2; ++round) {
    bool undo = true;
    QString typed = "?";
    const WhenTheDialogIsUp dialog([&](QFileDialog& up) {
      auto* field = up.findChild<QLineEdit*>("fileNameEdit");
      auto* header = up.findChild<QHeaderView*>();
      ASSERT_NE(field, nullptr);
      ASSERT_NE(header, nullptr);
      undo = field->isUndoAvailable();
      typed = field->text();
      field->insert("typed at this drop");
      // As the header paints it: an icon, or one made of a picture, drawn through the cache.
      for (int paint = 0; paint < 2; ++paint) {
        const QVariant data = header->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole);
        QIcon icon = qvariant_cast<QIcon>(data);
        if (icon.isNull()) icon = QIcon(qvariant_cast<QPixmap>(data));
        icons.push_back(icon.pixmap(QSize(16, 16)).cacheKey());
      }
      up.reject();
    });
    browser_.Browse({.title = "另存至", .initialSelection = [&] { return temp_.Path().string(); }});
    ASSERT_TRUE(dialog.Acted());
    EXPECT_EQ(typed, "") << "round " << round;
    EXPECT_FALSE(undo) << "round " << round;
  }
  ASSERT_EQ(icons.size(), 4u);
  EXPECT_EQ(std::ranges::count(icons, icons[0]), 4);
}

}  // namespace
}  // namespace desktoptest
