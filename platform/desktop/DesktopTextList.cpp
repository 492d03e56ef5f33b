#include "platform/desktop/DesktopTextList.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <vector>

namespace platform {
namespace {

// The narrowest the list opens.
constexpr int kListWidth = 720;
constexpr int kFrameRoom = 32;

QWidget* PlainLines(const TextListRequest& request, QWidget* parent) {
  auto* text = new QPlainTextEdit(parent);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QStringList lines;
  for (const std::string& line : request.lines) lines << QString::fromUtf8(line);
  text->setPlainText(lines.join(QLatin1Char('\n')));
  return text;
}

// The entries as rows under their headings; null when the request has no rows for every line.
QWidget* Rows(const TextListRequest& request, QWidget* parent) {
  if (request.headings.empty() || request.cells.size() != request.lines.size()) return nullptr;
  auto* rows = new QTreeWidget(parent);
  rows->setRootIsDecorated(false);
  rows->setUniformRowHeights(true);
  rows->setSelectionMode(QAbstractItemView::ExtendedSelection);
  QStringList headings;
  for (const std::string& heading : request.headings) headings << QString::fromUtf8(heading);
  rows->setHeaderLabels(headings);
  for (std::size_t i = 0; i < request.cells.size(); ++i) {
    auto* row = new QTreeWidgetItem(rows);
    for (std::size_t column = 0; column < request.cells[i].size(); ++column) {
      const int at = static_cast<int>(column);
      row->setText(at, QString::fromUtf8(request.cells[i][column]));
      if (i < request.tips.size()) row->setToolTip(at, QString::fromUtf8(request.tips[i]));
    }
    row->setData(0, Qt::UserRole, QString::fromUtf8(request.lines[i]));
  }
  // Copying gives the selected entries' lines, in the list's order.
  auto* copy = new QShortcut(QKeySequence::Copy, rows, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(copy, &QShortcut::activated, rows, [rows] {
    QStringList lines;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
      if (const QTreeWidgetItem* row = rows->topLevelItem(i); row->isSelected()) {
        lines << row->data(0, Qt::UserRole).toString();
      }
    }
    QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  });
  return rows;
}

// The widest a column may be for all of them to take `room` together: all as wide as their
// text when they fit, else the widest ones cut down to one width.
int ColumnLimit(std::vector<int> widths, int room) {
  std::ranges::sort(widths);
  int left = room;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const int share = left / static_cast<int>(widths.size() - i);
    if (widths[i] > share) return std::max(share, 1);
    left -= widths[i];
  }
  return std::numeric_limits<int>::max();
}

// Each column as wide as its text, and the list as wide as all of them, up to what the screen
// has room for; where it has not, the widest columns give way, their text shortened in the
// middle, so that none is out of sight. The dialog's width for that.
int FitColumns(QTreeWidget& rows, int room) {
  std::vector<int> widths;
  for (int column = 0; column < rows.columnCount(); ++column) {
    rows.resizeColumnToContents(column);
    widths.push_back(rows.header()->sectionSize(column));
  }
  const QMargins margins = rows.parentWidget()->layout()->contentsMargins();
  const int around = 2 * rows.frameWidth() + rows.verticalScrollBar()->sizeHint().width() +
                     margins.left() + margins.right();
  const int limit = ColumnLimit(widths, room - around);
  int total = 0;
  for (int column = 0; column < rows.columnCount(); ++column) {
    const int width = std::min(widths[static_cast<std::size_t>(column)], limit);
    rows.header()->resizeSection(column, width);
    total += width;
  }
  rows.setTextElideMode(Qt::ElideMiddle);
  return total + around;
}

}  // namespace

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

  QWidget* text = Rows(request, dialog);
  if (text == nullptr) text = PlainLines(request, dialog);

  // Escape closes a dialog as its button does.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(text);
  layout->addWidget(buttons);
  int width = kListWidth;
  if (auto* rows = qobject_cast<QTreeWidget*>(text)) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Room for the window manager's frame.
    const int room = screen != nullptr ? screen->availableGeometry().width() - kFrameRoom : width;
    width = std::max(width, FitColumns(*rows, room));
  }
  dialog->resize(width, 240);
  text->setFocus();
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  open_ = dialog;
}

}  // namespace platform
