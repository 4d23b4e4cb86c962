#include "webview/core/context.h"

namespace webview {

std::string app_url(std::string_view page) {
  if (page.starts_with("app://")) return std::string(page);
  std::string path(page);
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  // A folder's page opens at the folder itself, so the page's own router sees "/" (the asset
  // lookup answers "/" with "/index.html").
  constexpr std::string_view kIndex = "/index.html";
  if (path.ends_with(kIndex)) path.erase(path.size() - kIndex.size() + 1);
  return "app://localhost" + path;
}

}  // namespace webview
