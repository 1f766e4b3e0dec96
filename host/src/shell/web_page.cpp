#include "shell/web_page.hpp"

#include "shell/asset_scheme.hpp"

#include <QInputDialog>
#include <QWebEngineView>

namespace pennaro {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool is_main_frame) {
  if (is_own_origin(url)) return true;
  // Frames inside the page may hold inline documents; the page itself never leaves its origin.
  if (!is_main_frame) return url.scheme() == "about" || url.scheme() == "data";
  // Script-driven navigations look like link clicks here, so nothing is handed to the system
  // from this point: the page opens links explicitly through the shell area's open.
  return false;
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
