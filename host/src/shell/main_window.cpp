#include "shell/main_window.hpp"

#include "shell/file_drag.hpp"
#include "shell/qt_text.hpp"

#include <QChildEvent>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWebEngineView>

#include <algorithm>
#include <climits>
#include <cmath>

namespace pennaro {
namespace {

int to_physical(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }
int to_logical(int physical, double scale) { return static_cast<int>(std::lround(physical / scale)); }

QIcon icon_from(const WindowIcon& pixels) {
  QImage image(pixels.data(), kIconSide, kIconSide, kIconSide * 4, QImage::Format_RGBA8888);
  return QIcon(QPixmap::fromImage(image.copy()));
}

// The area a window may take near `point` (logical pixels): the available geometry, task bars
// left out, of the screen holding the point, else of the screen nearest to it.
QRect available_area_near(QPoint point) {
  QRect nearest;
  long long nearest_distance = LLONG_MAX;
  for (QScreen* screen : QGuiApplication::screens()) {
    QRect area = screen->availableGeometry();
    if (area.contains(point)) return area;
    long long dx = std::max({0, area.left() - point.x(), point.x() - area.right()});
    long long dy = std::max({0, area.top() - point.y(), point.y() - area.bottom()});
    if (dx * dx + dy * dy < nearest_distance) {
      nearest_distance = dx * dx + dy * dy;
      nearest = area;
    }
  }
  return nearest;
}

}  // namespace

MainWindow::MainWindow(const BuiltInConfig& config, const WindowConfig& window)
    : label_(window.label), view_(new QWebEngineView(this)), file_drop_(window.file_drop) {
  setWindowTitle(to_qstring(window.title));
  setWindowIcon(icon_from(config.icon));
  resize(fit_to_screen(QSize(window.size.width, window.size.height)));
  setMinimumSize(window.min_size.width, window.min_size.height);
  if (window.max_size) setMaximumSize(window.max_size->width, window.max_size->height);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(view_);

  // The view draws through a child widget created with its page: drags land there.
  watch_for_drops(view_);
}

double MainWindow::scale_factor() const { return devicePixelRatioF(); }

QSize MainWindow::inner_size_physical() const {
  double scale = scale_factor();
  return {to_physical(width(), scale), to_physical(height(), scale)};
}

QPoint MainWindow::inner_position_physical() const {
  double scale = scale_factor();
  QPoint position = geometry().topLeft();
  return {to_physical(position.x(), scale), to_physical(position.y(), scale)};
}

QSize MainWindow::outer_size_physical() const {
  double scale = scale_factor();
  QSize size = frameGeometry().size();
  return {to_physical(size.width(), scale), to_physical(size.height(), scale)};
}

QPoint MainWindow::outer_position_physical() const {
  double scale = scale_factor();
  QPoint position = frameGeometry().topLeft();
  return {to_physical(position.x(), scale), to_physical(position.y(), scale)};
}

QSize MainWindow::frame_extra() const {
  return isVisible() ? frameGeometry().size() - geometry().size() : QSize(0, 0);
}

QSize MainWindow::fit_to_screen(QSize inner) const {
  // A stored size of many thousand pixels would be a window of gigabytes: no larger than the
  // screen it is on, frame included.
  QRect area = available_area_near(isVisible() ? frameGeometry().center() : QPoint(0, 0));
  if (area.isEmpty()) return inner;
  QSize room = (area.size() - frame_extra()).expandedTo(QSize(1, 1));
  return inner.boundedTo(room);
}

void MainWindow::set_inner_size_physical(QSize size) {
  double scale = scale_factor();
  resize(fit_to_screen(QSize(to_logical(size.width(), scale), to_logical(size.height(), scale))));
}

void MainWindow::set_outer_position_physical(QPoint position) {
  double scale = scale_factor();
  QPoint wanted(to_logical(position.x(), scale), to_logical(position.y(), scale));
  // Kept whole on the screen nearest to the wanted place, so a screen since unplugged or a
  // position far off does not leave the window out of reach.
  QRect area = available_area_near(wanted);
  if (area.isEmpty()) return move(wanted);
  QSize outer = size() + frame_extra();
  int x = std::clamp(wanted.x(), area.left(), std::max(area.left(), area.left() + area.width() - outer.width()));
  int y = std::clamp(wanted.y(), area.top(), std::max(area.top(), area.top() + area.height() - outer.height()));
  move(x, y);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (on_resized) on_resized(inner_size_physical());
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (on_moved) on_moved(outer_position_physical());
}

void MainWindow::close_approved() {
  close_approved_ = true;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (close_approved_ || !on_close_requested || !on_close_requested()) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();  // the page answers, and closes through close_approved on yes
}

void MainWindow::watch_for_drops(QObject* object) {
  object->installEventFilter(this);
  for (QObject* child : object->children()) {
    if (child->isWidgetType()) watch_for_drops(child);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded: {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) watch_for_drops(child);
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (event->type() == QEvent::DragEnter) {
        // Read the files once, while the drag enters.
        dragged_paths_ = file_drop_ && drag->mimeData() ? local_file_paths(drag->mimeData()->urls()) : QStringList();
        taking_drag_ = !dragged_paths_.isEmpty();
      }
      if (!taking_drag_) break;  // text, links and in-page tab drags stay with the page
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::DragLeave:
      if (!taking_drag_) break;
      taking_drag_ = false;
      dragged_paths_.clear();
      return true;
    case QEvent::Drop: {
      if (!taking_drag_) break;
      taking_drag_ = false;
      auto* drop = static_cast<QDropEvent*>(event);
      drop->acceptProposedAction();
      QPoint in_view = static_cast<QWidget*>(watched)->mapTo(view_, drop->position().toPoint());
      double scale = scale_factor();
      // The files read on entry: asking the source again at the drop can stall until the
      // system's data-transfer timeout and then come back empty.
      QStringList paths = std::move(dragged_paths_);
      dragged_paths_.clear();
      if (on_file_drop) on_file_drop(paths, QPoint(to_physical(in_view.x(), scale), to_physical(in_view.y(), scale)));
      return true;
    }
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pennaro
