#include "platform/desktop/DesktopTextList.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace platform {

DesktopTextList::~DesktopTextList() {
  delete open_.data();
}

void DesktopTextList::Close() {
  if (open_) open_->close();
}

void DesktopTextList::Show(const TextListRequest& request) {
  delete open_.data();
  auto* dialog = new QDialog(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromUtf8(request.title));

  auto* text = new QPlainTextEdit(dialog);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QStringList lines;
  for (const std::string& line : request.lines) lines << QString::fromUtf8(line);
  text->setPlainText(lines.join(QLatin1Char('\n')));

  // Escape closes a dialog as its button does.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  dialog->resize(640, 240);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  open_ = dialog;
}

}  // namespace platform
