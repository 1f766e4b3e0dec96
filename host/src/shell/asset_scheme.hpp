// The program's own URL scheme: the page and its files, served from the compiled table.
#pragma once

#include "app_config/asset_table.hpp"

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include <span>

namespace pennaro {

inline constexpr char kAssetScheme[] = "pennaro";
inline constexpr char kAssetHost[] = "localhost";

// Must run before the application object exists.
void register_asset_scheme();

// The address of a page path on the asset scheme.
QUrl asset_url(const QString& page);

// Whether a URL belongs to the program's own origin.
bool is_own_origin(const QUrl& url);

class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AssetSchemeHandler(std::span<const AssetRecord> assets, QObject* parent);
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  std::span<const AssetRecord> assets_;
};

}  // namespace pennaro
