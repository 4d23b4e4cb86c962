// The WebKitGTK 4.1 / GTK3 backend of the layer.
#pragma once

#include <memory>

#include "webview/core/backend.h"

namespace webview {

std::unique_ptr<Backend> make_gtk_backend();

}  // namespace webview
