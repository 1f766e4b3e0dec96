// The program's one window: the web view in a frame built from the configuration,
// reporting its size, position and file drops in physical pixels.
#pragma once

#include "app_config/built_in_config.hpp"

#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

class QWebEngineView;

namespace pennaro {

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  MainWindow(const BuiltInConfig& config, const WindowConfig& window);

  QWebEngineView& view() { return *view_; }
  const std::string& label() const { return label_; }

  double scale_factor() const;
  QSize inner_size_physical() const;
  QPoint inner_position_physical() const;
  QSize outer_size_physical() const;
  QPoint outer_position_physical() const;
  // Both keep the window on the available screen area: the size no larger than the screen,
  // the position with the whole window on the screen nearest to the one asked for.
  void set_inner_size_physical(QSize size);
  void set_outer_position_physical(QPoint position);

  std::function<void(QSize inner_size)> on_resized;
  std::function<void(QPoint outer_position)> on_moved;
  std::function<void(const QStringList& paths, QPoint position)> on_file_drop;
  // The frame's close button: true when the page takes the request (it asks about unsaved work
  // and closes through close_approved); false lets the window close at once.
  std::function<bool()> on_close_requested;

  // Closes without asking the page again: the page itself asked for it.
  Q_INVOKABLE void close_approved();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void watch_for_drops(QObject* object);
  QSize frame_extra() const;                  // the frame's width and height around the inner area
  QSize fit_to_screen(QSize inner) const;     // logical pixels

  std::string label_;
  QWebEngineView* view_;
  bool file_drop_;
  bool taking_drag_ = false;
  bool close_approved_ = false;
  QStringList dragged_paths_;
};

}  // namespace pennaro
