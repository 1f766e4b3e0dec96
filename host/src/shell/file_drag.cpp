/*
 * Turns drag URLs into absolute file paths with native separators, skipping non-local and empty
 * ones. carries_files is true only when at least one path remains.
 */
#include "shell/file_drag.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace pennaro {

QStringList local_file_paths(const QList<QUrl>& urls) {
  QStringList paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    QString path = url.toLocalFile();
    if (path.isEmpty()) continue;
    // A relative path is resolved against the current directory.
    paths.push_back(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
  }
  return paths;
}

bool carries_files(const QMimeData* mime) {
  return mime != nullptr && mime->hasUrls() && !local_file_paths(mime->urls()).isEmpty();
}

}  // namespace pennaro
