// The main window's page: loads once from the program's own origin, never navigates
// again, and shows the web view's own text prompt. Links reach the system only through the link opener.
#pragma once

#include <QWebEnginePage>

namespace pennaro {

class WebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  WebPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& default_value,
                        QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  bool page_shown_ = false;  // the one main-frame navigation, the page's own load, has been let through
};

}  // namespace pennaro
