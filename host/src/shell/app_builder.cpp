#include "shell/app_builder.hpp"

#include "shell/asset_scheme.hpp"
#include "shell/bridge.hpp"
#include "shell/bridge_script.hpp"
#include "shell/command_worker.hpp"
#include "shell/json_values.hpp"
#include "shell/main_window.hpp"
#include "shell/page_features.hpp"
#include "shell/qt_text.hpp"
#include "shell/web_page.hpp"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <boost/json/serialize.hpp>

#include <memory>

namespace pennaro {
namespace {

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
  QApplication::setApplicationName(to_qstring(context.product_name));
  QApplication::setApplicationVersion(to_qstring(context.version_text));
  QApplication::setDesktopFileName(to_qstring(context.identifier));
  QApplication::setQuitOnLastWindowClosed(true);
  // The interface speaks French, so do Qt's own dialogs (file, print, prompt); without the
  // translation file they stay in English.
  auto* translator = new QTranslator(&application);
  if (translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(translator);
  }

  if (setup_) {
    if (std::optional<std::string> failure = setup_()) return "set-up failed: " + *failure;
  }
  std::optional<QString> channel_script = channel_library();
  if (!channel_script) return "the page channel library is missing from Qt WebChannel";

  // The shell's per-user data (cache, storage) is kept under the application identifier.
  auto* profile = new QWebEngineProfile(to_qstring(context.identifier), &application);
  profile->installUrlSchemeHandler(kAssetScheme, new AssetSchemeHandler(context.assets, profile));
  configure_profile_settings(*profile);

  auto window = std::make_unique<MainWindow>(context, window_config);
  QWebEngineView& view = window->view();
  auto* page = new WebPage(profile, &view);
  view.setPage(page);

  CommandWorker worker;
  auto* bridge = new Bridge(context, *window, *page, handler_, worker, plugins_, page);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("pennaroHost"), bridge);
  page->setWebChannel(channel);

  add_script(*page, QStringLiteral("pennaro-channel"), *channel_script);
  add_script(*page, QStringLiteral("pennaro-bridge"), QString::fromUtf8(kBridgeScript));
  for (const Plugin& plugin : plugins_) {
    if (!plugin.script.empty()) add_script(*page, to_qstring("pennaro-plugin-" + plugin.area), to_qstring(plugin.script));
  }

  window->on_resized = [bridge](QSize size) {
    bridge->emit_event("window-resized", boost::json::serialize(size_json(size)));
  };
  window->on_moved = [bridge](QPoint position) {
    bridge->emit_event("window-moved", boost::json::serialize(position_json(position)));
  };
  window->on_file_drop = [bridge](const QStringList& paths, QPoint position) {
    bridge->emit_event("file-drop", boost::json::serialize(drop_json(paths, position)));
  };

  // The close button asks the page while it listens; a page whose renderer is gone cannot
  // answer, and the window then closes at once. A refused or aborted navigation also ends in a
  // failed load, but the page is still there and keeps its unsaved work: only a new page that
  // loaded brings the question back.
  auto page_alive = std::make_shared<bool>(true);
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page, [page_alive] { *page_alive = false; });
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [page_alive](bool ok) {
    if (ok) *page_alive = true;
  });
  window->on_close_requested = [bridge, page_alive]() {
    if (!*page_alive || !bridge->is_listening("close-requested")) return false;
    bridge->emit_event("close-requested", "null");
    return true;
  };

  connect_page_features(view, *window);

  view.load(asset_url(to_qstring(window_config.page)));
  if (window_config.visible) window->show();
  if (window_config.focus) {
    window->activateWindow();
    view.setFocus();
  }

  int status = QApplication::exec();
  // Commands the page sent before the window closed still run; their replies go nowhere.
  worker.finish();
  window.reset();
  if (status != 0) return "the event loop ended with status " + std::to_string(status);
  return std::nullopt;
}

}  // namespace pennaro
