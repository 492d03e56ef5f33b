/*
 * Shows warnings in one non-modal message box, adding each new text below the last while that box
 * is still shown, and opening a fresh box otherwise.
 */
#include "platform/desktop/DesktopNotices.h"

#include <QMessageBox>

namespace platform {

DesktopNotices::DesktopNotices() = default;

DesktopNotices::~DesktopNotices() = default;

void DesktopNotices::Tell(const std::string& text) {
  const QString line = QString::fromStdString(text);
  if (box_ && box_->isVisible()) {
    box_->setText(box_->text() + QStringLiteral("\n\n") + line);
    return;
  }
  // A hidden box is replaced, deleting the old one.
  box_ = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("DropShrink"), line,
                                       QMessageBox::Ok);
  box_->setModal(false);
  box_->setWindowModality(Qt::NonModal);
  box_->show();
  box_->raise();
}

}  // namespace platform
