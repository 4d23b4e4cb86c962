/*
 * Finds embedded assets through the table's perfect hash and expands their brotli-compressed bytes
 * from the shared blob. resolve_asset tries candidate paths in turn through find_asset, which
 * confirms each slot by comparing the stored key.
 */
#include "webview/core/asset_table.h"

#include <brotli/decode.h>

#include <array>

#include "webview/core/perfect_hash.h"

namespace webview {

const AssetEntry* find_asset(const AssetTable& table, std::string_view key) noexcept {
  if (table.entries.empty()) return nullptr;
  // With slot_count equal to the entry count the slot is a valid index; an absent key lands in
  // some other key's slot, which the comparison refuses.
  const std::size_t slot = perfect_hash_slot(table.seeds, table.entries.size(), key);
  const AssetEntry& entry = table.entries[slot];
  return entry.key == key ? &entry : nullptr;
}

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view path) {
  std::string base(path);
  // Stored keys start with "/", so "docs" is looked up as "/docs".
  if (base.empty() || base.front() != '/') base.insert(base.begin(), '/');
  if (const auto* hit = find_asset(table, base)) return hit;
  if (const auto* hit = find_asset(table, base + ".html")) return hit;
  // "/" and "/docs/" name folders: their page is index.html inside them, not "//index.html".
  std::string folder = base;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (const auto* hit = find_asset(table, folder + "/index.html")) return hit;
  return find_asset(table, "/index.html");
}

Status decompress_asset(const AssetTable& table, const AssetEntry& entry, std::string& out) {
  if (table.blob == nullptr) return Status::error("asset table has no data");
  std::string result(entry.raw_size, '\0');
  std::size_t decoded = result.size();
  const auto rc = BrotliDecoderDecompress(entry.size, table.blob + entry.offset, &decoded,
                                          reinterpret_cast<std::uint8_t*>(result.data()));
  // A successful decode that yields fewer bytes than raw_size also counts as corrupt, and out is
  // left untouched.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.raw_size) {
    return Status::error("asset " + std::string(entry.key) + " is corrupt");
  }
  out = std::move(result);
  return Status::ok();
}

}  // namespace webview
