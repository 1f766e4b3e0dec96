// Which drags the shell takes as file drops: those that carry local files;
// a drag with none (text, a link, an in-page tab) stays with the page.
#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace pennaro {

// The absolute paths of the local files among the URLs, in their order.
QStringList local_file_paths(const QList<QUrl>& urls);

}  // namespace pennaro
