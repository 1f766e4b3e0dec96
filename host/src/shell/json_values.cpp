/*
 * Builds the JSON objects sent to the page for window size, window position and file drops,
 * converting each QString path to UTF-8.
 */
#include "shell/json_values.hpp"

#include "shell/qt_text.hpp"

namespace pennaro {

boost::json::value size_json(QSize size) {
  return boost::json::object{{"width", size.width()}, {"height", size.height()}};
}

boost::json::value position_json(QPoint position) {
  return boost::json::object{{"x", position.x()}, {"y", position.y()}};
}

boost::json::value drop_json(const QStringList& paths, QPoint position) {
  boost::json::array list;
  // Paths keep the order they were given in, so the page sees them in drop order.
  for (const QString& path : paths) list.emplace_back(to_utf8(path));
  boost::json::object drop;
  drop["paths"] = std::move(list);
  drop["position"] = position_json(position);
  return drop;
}

}  // namespace pennaro
