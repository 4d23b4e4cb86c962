// The content type of an asset, from its file name's extension (case-insensitive). Module
// scripts only load with a script type and style sheets with text/css; anything unknown is
// sent as application/octet-stream.
#pragma once

#include <string_view>

namespace webview {

std::string_view content_type_for(std::string_view path) noexcept;

}  // namespace webview
