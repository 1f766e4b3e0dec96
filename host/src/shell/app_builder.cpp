#include "shell/app_builder.hpp"

#include "shell/asset_scheme.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_script.hpp"
#include "shell/main_window.hpp"
#include "shell/plugins.hpp"
#include "shell/web_page.hpp"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebChannel>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <memory>

namespace pennaro {
namespace {

QString qtext(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::optional<QString> channel_library() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return QString::fromUtf8(file.readAll());
}

void add_script(QWebEnginePage& page, const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page.scripts().insert(script);
}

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

std::string size_payload(QSize size) {
  return boost::json::serialize(boost::json::object{{"width", size.width()}, {"height", size.height()}});
}

std::string position_payload(QPoint position) {
  return boost::json::serialize(boost::json::object{{"x", position.x()}, {"y", position.y()}});
}

std::string drop_payload(const QStringList& paths, QPoint position) {
  boost::json::array list;
  for (const QString& path : paths) list.emplace_back(path.toStdString());
  return boost::json::serialize(boost::json::object{
      {"paths", std::move(list)}, {"position", boost::json::object{{"x", position.x()}, {"y", position.y()}}}});
}

}  // namespace

AppBuilder AppBuilder::with_defaults() { return AppBuilder(); }

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

AppBuilder& AppBuilder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

std::optional<std::string> AppBuilder::run(const BuiltInConfig& context, int& argc, char** argv) {
  if (context.windows.empty()) return "the configuration has no window";
  const WindowConfig& window_config = context.main_window();

  // The host writes no log of its own; keep the engine's start-up report quiet as well.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  register_asset_scheme();
  QApplication application(argc, argv);
  QApplication::setApplicationName(qtext(context.product_name));
  QApplication::setApplicationVersion(qtext(context.version_text));
  QApplication::setDesktopFileName(qtext(context.identifier));
  QApplication::setQuitOnLastWindowClosed(true);

  if (setup_) {
    if (std::optional<std::string> failure = setup_()) return "set-up failed: " + *failure;
  }
  std::optional<QString> channel_script = channel_library();
  if (!channel_script) return "the page channel library is missing from Qt WebChannel";

  // The shell's per-user data (cache, storage) is kept under the application identifier.
  auto* profile = new QWebEngineProfile(qtext(context.identifier), &application);
  profile->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(context.assets, profile));
  configure_settings(*profile->settings());

  auto window = std::make_unique<MainWindow>(context, window_config);
  QWebEngineView& view = window->view();
  auto* page = new WebPage(profile, &view);
  view.setPage(page);

  auto* bridge = new Bridge(context, *window, *page, handler_, plugins_, page);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("pennaroHost"), bridge);
  page->setWebChannel(channel);

  add_script(*page, QStringLiteral("pennaro-channel"), *channel_script);
  add_script(*page, QStringLiteral("pennaro-bridge"), QString::fromUtf8(kBridgeScript));
  for (const Plugin& plugin : plugins_) {
    if (!plugin.script.empty()) add_script(*page, qtext("pennaro-plugin-" + plugin.area), qtext(plugin.script));
  }

  window->on_resized = [bridge](QSize size) { bridge->emit_event("window-resized", size_payload(size)); };
  window->on_moved = [bridge](QPoint position) { bridge->emit_event("window-moved", position_payload(position)); };
  window->on_file_drop = [bridge](const QStringList& paths, QPoint position) {
    bridge->emit_event("file-drop", drop_payload(paths, position));
  };

  MainWindow* window_ptr = window.get();
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, window_ptr,
                   [window_ptr](QWebEngineFullScreenRequest request) {
                     request.accept();
                     request.toggleOn() ? window_ptr->showFullScreen() : window_ptr->showNormal();
                   });
  QObject::connect(&view, &QWebEngineView::printRequested, &view, [&view] { print_page(view); });

  view.load(asset_url(qtext(window_config.page)));
  if (window_config.visible) window->show();
  if (window_config.focus) {
    window->activateWindow();
    view.setFocus();
  }

  int status = QApplication::exec();
  window.reset();
  if (status != 0) return "the event loop ended with status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace pennaro
