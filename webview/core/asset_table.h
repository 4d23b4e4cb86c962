// The embedded assets: files of the interface's build, each stored brotli-compressed in one
// blob, placed in the slots of a perfect hash built at build time (tools/asset_gen).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "webview/core/status.h"

namespace webview {

struct AssetEntry {
  std::string_view key;      // path from the site root, with a leading "/"
  std::uint64_t offset = 0;  // of the compressed bytes in the blob
  std::uint64_t size = 0;    // compressed size
  std::uint64_t raw_size = 0;
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // in slot order
  std::span<const std::uint32_t> seeds;
  const unsigned char* blob = nullptr;
};

// The entry stored under exactly `key`, or nullptr.
const AssetEntry* find_asset(const AssetTable& table, std::string_view key) noexcept;

// The entry that answers a request path: the first that exists of the path, the path +
// ".html", the path + "/index.html" and last "/index.html", so every route of the page that
// names no file is answered with the page. nullptr only when the table has no page.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view path);

// The stored bytes of `entry`, decompressed into `out`. A corrupt entry is an error, never a
// partial answer.
Status decompress_asset(const AssetTable& table, const AssetEntry& entry, std::string& out);

}  // namespace webview
