// UTF-8 text between the host's std::string and Qt's QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace pennaro {

inline QString to_qstring(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string to_utf8(const QString& text) {
  QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace pennaro
