#include "shell/page_features.hpp"

#include "shell/main_window.hpp"

#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <memory>

namespace pennaro {
namespace {

void configure_settings(QWebEngineSettings& settings) {
  settings.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  settings.setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
  settings.setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
  settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  // No protocol serves local files to the page.
  settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  settings.setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
}

// window.print(): the system's print dialog, then the page is printed in the background.
void print_page(QWebEngineView& view) {
  auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
  QPrintDialog dialog(printer.get(), view.window());
  if (dialog.exec() != QDialog::Accepted) return;
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(&view, &QWebEngineView::printFinished, &view, [printer, connection](bool) {
    QObject::disconnect(*connection);
  });
  view.print(printer.get());
}

}  // namespace

void configure_profile_settings(QWebEngineProfile& profile) { configure_settings(*profile.settings()); }

void connect_page_features(QWebEngineView& view, MainWindow& window) {
  // An element shown full screen takes the whole window to full screen; leaving it restores
  // the window as it was (maximised or not).
  auto state_before = std::make_shared<Qt::WindowStates>();
  QObject::connect(view.page(), &QWebEnginePage::fullScreenRequested, &window,
                   [window = &window, state_before](QWebEngineFullScreenRequest request) {
                     request.accept();
                     if (request.toggleOn()) {
                       *state_before = window->windowState() & ~Qt::WindowFullScreen;
                       window->showFullScreen();
                     } else {
                       window->setWindowState(*state_before);
                       window->show();
                     }
                   });
  QObject::connect(&view, &QWebEngineView::printRequested, &view, [&view] { print_page(view); });
}

}  // namespace pennaro
