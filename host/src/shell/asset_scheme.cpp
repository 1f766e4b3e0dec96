/*
 * Puts the page and its files on the program's own URL scheme and serves them from the compiled
 * asset table. register_asset_scheme runs before the application object exists. asset_url and
 * is_own_origin build and check addresses on the fixed scheme and host. AssetSchemeHandler answers
 * each request the engine passes it by looking the decoded path up with serve_asset.
 */
#include "shell/asset_scheme.hpp"

#include "app_config/asset_lookup.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace pennaro {

void register_asset_scheme() {
  QWebEngineUrlScheme scheme(kAssetScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so the page is a secure context (clipboard, module scripts); CORS so module scripts load.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl asset_url(const QString& page) {
  QUrl url;
  url.setScheme(kAssetScheme);
  url.setHost(kAssetHost);
  url.setPath("/" + page);
  return url;
}

bool is_own_origin(const QUrl& url) { return url.scheme() == kAssetScheme && url.host() == kAssetHost; }

AssetSchemeHandler::AssetSchemeHandler(std::span<const AssetRecord> assets, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), assets_(assets) {}

void AssetSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET" || !is_own_origin(job->requestUrl())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  // Fully decoded, so a request for /a%20b.css is looked up as /a b.css.
  QByteArray path = job->requestUrl().path(QUrl::FullyDecoded).toUtf8();
  ServedAsset asset = serve_asset(assets_, std::string_view(path.constData(), path.size()));
  if (!asset.found) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Parented to the job, so the buffer is freed with it.
  auto* body = new QBuffer(job);
  body->setData(QByteArray(asset.body.data(), static_cast<qsizetype>(asset.body.size())));
  job->reply(QByteArray(asset.media_type.data(), static_cast<qsizetype>(asset.media_type.size())), body);
}

}  // namespace pennaro
