#include "platform/desktop/DesktopFolderBrowser.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QIdentityProxyModel>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>

#include "platform/files/DesktopFolder.h"

namespace platform {
namespace {

// The folder model gives its name column's header a new blank icon at every call, and each paint
// of the header caches a scaled copy under that icon's key, never asked for again: the program
// would grow at every dialog. The header keeps the first one.
class SteadyHeaderIcon final : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    QVariant data = QIdentityProxyModel::headerData(section, orientation, role);
    if (role != Qt::DecorationRole || section != 0 || !data.canConvert<QImage>()) return data;
    if (icon_.isNull()) icon_ = QIcon(QPixmap::fromImage(data.value<QImage>()));
    return icon_;
  }

 private:
  mutable QIcon icon_;
};

// Qt hides the name field's completion list when the field loses the keyboard, not when Return
// in the field (or the button) closes the dialog: the kept dialog's list would stay on screen,
// holding the pointer, and the next click anywhere on the desktop would only close it. The
// dialog was modal, so every popup of the program still shown is one of its own.
void HidePopups() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowType() == Qt::Popup && widget->isVisible()) widget->hide();
  }
}

}  // namespace

DesktopFolderBrowser::DesktopFolderBrowser() = default;

DesktopFolderBrowser::~DesktopFolderBrowser() = default;

std::string DesktopFolderBrowser::Browse(const FolderBrowseRequest& request) {
  std::string start = request.initialSelection ? request.initialSelection() : std::string();
  if (start.empty()) start = DesktopFolder();

  if (!dialog_) {
    dialog_ = std::make_unique<QFileDialog>();
    // Owned by the dialog, its parent.
    dialog_->setProxyModel(new SteadyHeaderIcon(dialog_.get()));
  }
  QFileDialog& dialog = *dialog_;
  dialog.setWindowTitle(QString::fromUtf8(request.title));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, !request.includeFiles);
  dialog.setDirectory(QFile::decodeName(start.c_str()));
  // Nothing typed at the last drop stays in the name field. Setting a field's text also drops its
  // undo history, which would otherwise keep every key typed at every drop.
  dialog.selectFile(QString());
  for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) field->setText(QString());
  // No other window of the program takes input while the dialog is up.
  dialog.setWindowModality(Qt::ApplicationModal);
  const int answer = dialog.exec();
  HidePopups();
  if (answer != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return QFile::encodeName(chosen.front()).toStdString();
}

}  // namespace platform
