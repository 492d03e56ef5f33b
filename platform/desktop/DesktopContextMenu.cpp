/*
 * Builds a Qt popup menu from a tree of menu items and returns the id of the chosen one, and asks
 * for a text value in a Qt input dialog that holds the whole program's input. Items are added
 * recursively, so submenus nest to any depth.
 */
#include "platform/desktop/DesktopContextMenu.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

namespace platform {
namespace {

void AddItems(QMenu& menu, const std::vector<MenuItem>& items) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    const QString text = QString::fromUtf8(item.text);
    if (!item.submenu.empty()) {
      AddItems(*menu.addMenu(text), item.submenu);
      continue;
    }
    QAction* action = menu.addAction(text);
    action->setCheckable(item.checkable);
    action->setChecked(item.checked);
    // A negative id marks an item that shows but cannot be chosen; the id is stored on the action
    // for Choose to read back.
    action->setEnabled(item.id >= 0);
    action->setData(item.id);
  }
}

}  // namespace

std::optional<int> DesktopContextMenu::Choose(Point screen, const std::vector<MenuItem>& items) {
  QMenu menu;
  AddItems(menu, items);
  const QAction* chosen = menu.exec(QPoint(screen.x, screen.y));
  // Dismissing the menu chooses no action.
  if (chosen == nullptr) return std::nullopt;
  return chosen->data().toInt();
}

std::optional<std::string> DesktopContextMenu::AskValue(const ValueRequest& request) {
  QInputDialog dialog;
  dialog.setWindowTitle(QString::fromUtf8(request.title));
  dialog.setLabelText(QString::fromUtf8(request.label));
  dialog.setTextValue(QString::fromUtf8(request.value));
  // No other window of the program takes input while the dialog is up.
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

}  // namespace platform
