#include "shell/web_page.hpp"

#include "shell/asset_scheme.hpp"

#include <QInputDialog>
#include <QWebEngineView>

namespace pennaro {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  if (!is_main_frame) {
    // Frames inside the page may hold inline documents or the program's own assets.
    return is_own_origin(url) || url.scheme() == "about" || url.scheme() == "data";
  }
  // The page holds every open document: once it is there, no navigation replaces it, not even
  // one to its own origin (a relative link would come back as the page, reloaded and empty).
  // Script-driven navigations look like link clicks here, so nothing is handed to the system
  // either: the page opens links explicitly through the shell area's open.
  if (page_shown_ || !is_own_origin(url)) return false;
  page_shown_ = true;
  return true;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  // One window only: pop-ups and new tabs are refused.
  return nullptr;
}

bool WebPage::javaScriptPrompt(const QUrl&, const QString& message, const QString& default_value, QString* result) {
  bool accepted = false;
  QWidget* parent = QWebEngineView::forPage(this);
  QString answer = QInputDialog::getText(parent ? parent->window() : nullptr, QStringLiteral("Pennaro"), message,
                                         QLineEdit::Normal, default_value, &accepted);
  if (accepted && result != nullptr) *result = answer;
  return accepted;
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {
  // The program writes no log; the page's console stays visible to developer tools.
}

}  // namespace pennaro
