#include "platform/app_data_folder.hpp"

#include "platform/wide_text_win32.hpp"

// windows.h first: the shell headers rely on its definitions.
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

namespace pennaro {

std::optional<std::string> roaming_app_data_folder() {
  PWSTR folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
  std::optional<std::string> path;
  if (SUCCEEDED(result) && folder != nullptr) path = utf8_from_wide(folder);
  // The text is ours to free whether or not the lookup succeeded.
  CoTaskMemFree(folder);
  return path;
}

}  // namespace pennaro
