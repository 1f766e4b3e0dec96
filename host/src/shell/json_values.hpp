// The JSON forms of window sizes, positions and file drops that the page receives.
#pragma once

#include <QPoint>
#include <QSize>
#include <QStringList>

#include <boost/json/value.hpp>

namespace pennaro {

boost::json::value size_json(QSize size);          // { width, height }
boost::json::value position_json(QPoint position);  // { x, y }
boost::json::value drop_json(const QStringList& paths, QPoint position);  // { paths, position }

}  // namespace pennaro
