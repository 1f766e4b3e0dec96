// What the web view offers the page beyond the bridge: clipboard, printing,
// element full screen, and no access to local files.
#pragma once

class QWebEngineProfile;
class QWebEngineView;

namespace pennaro {

class MainWindow;

void configure_profile_settings(QWebEngineProfile& profile);

// window.print() opens the system's print dialog; element full screen fills the window.
void connect_page_features(QWebEngineView& view, MainWindow& window);

}  // namespace pennaro
