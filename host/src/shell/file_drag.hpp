// Which drags the shell takes as file drops: those that carry local files.
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

class QMimeData;

namespace pennaro {

// The absolute paths of the local files among the URLs, in their order.
QStringList local_file_paths(const QList<QUrl>& urls);

// A drag with no local file (text, a link, an in-page tab) stays with the page.
bool carries_files(const QMimeData* mime);

}  // namespace pennaro
