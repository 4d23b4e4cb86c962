// The perfect hash of the embedded assets, the lookup order of request paths, decompression
// and content types.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "webview/core/asset_table.h"
#include "webview/core/content_type.h"
#include "webview/core/perfect_hash.h"

namespace webview {
namespace {

// Compresses at quality 5 into a buffer of the encoder's worst-case size plus slack; the encoder
// writes the real length back into size, and the string is cut down to it.
std::string brotli(const std::string& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                                    reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table built the way the generator builds it: entries in slot order over one blob.
class BuiltTable {
 public:
  // build_perfect_hash gives slot_of[i] for key i; inverting it into key_in_slot lays entries out
  // in slot order, each entry's offset being the blob length before its compressed bytes are
  // appended. With two keys and slot_of {1, 0}, entry 0 is the second key at offset 0 and entry 1
  // the first key right after it.
  explicit BuiltTable(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& f : files) keys_.push_back(f.first);
    auto layout = build_perfect_hash(keys_);
    EXPECT_TRUE(layout.has_value());
    seeds_ = layout->seeds;
    entries_.resize(files.size());
    std::vector<std::string> compressed(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) compressed[i] = brotli(files[i].second);
    std::vector<std::size_t> key_in_slot(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) key_in_slot[layout->slot_of[i]] = i;
    for (std::size_t slot = 0; slot < files.size(); ++slot) {
      const std::size_t i = key_in_slot[slot];
      entries_[slot] = {keys_[i], blob_.size(), compressed[i].size(), files[i].second.size()};
      blob_ += compressed[i];
    }
  }
  // The table points into blob_, so this BuiltTable must stay alive, and its blob unresized, while
  // the table is used.
  AssetTable table() const {
    return {entries_, seeds_, reinterpret_cast<const unsigned char*>(blob_.data())};
  }
  // Lets a test change stored bytes in place; the entries' offsets stay valid.
  std::string& blob() { return blob_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::uint32_t> seeds_;
  std::vector<AssetEntry> entries_;
  std::string blob_;
};

// A missing entry yields an empty string, so the test fails on the comparison rather than on a
// null dereference.
std::string read(const AssetTable& table, const AssetEntry* entry) {
  EXPECT_NE(entry, nullptr);
  if (entry == nullptr) return {};
  std::string out;
  EXPECT_TRUE(decompress_asset(table, *entry, out).is_ok());
  return out;
}

TEST(PerfectHash, EveryKeyGetsItsOwnSlotAndIsFoundAgain) {
  // Sizes from one key to a thousand; each must give distinct slots below n, and perfect_hash_slot
  // with the seeds must find every key's slot again.
  for (std::size_t n : {1u, 2u, 3u, 7u, 50u, 1000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/assets/file-" + std::to_string(i) + ".js");
    const auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout) << n;
    std::set<std::size_t> slots(layout->slot_of.begin(), layout->slot_of.end());
    EXPECT_EQ(slots.size(), n) << "two keys share a slot";
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_LT(layout->slot_of[i], n);
      EXPECT_EQ(perfect_hash_slot(layout->seeds, n, keys[i]), layout->slot_of[i]) << keys[i];
    }
  }
}

TEST(PerfectHash, DuplicateKeysHaveNoPerfectHash) {
  // Equal keys would have to share a slot, so no layout exists.
  const std::vector<std::string> keys = {"/a", "/b", "/a"};
  EXPECT_FALSE(build_perfect_hash(keys).has_value());
}

TEST(PerfectHash, EmptySetAndSeedsDiffer) {
  // An empty key set needs no seeds, and a key then maps to slot 0.
  EXPECT_TRUE(build_perfect_hash({})->seeds.empty());
  EXPECT_EQ(perfect_hash_slot({}, 0, "/x"), 0u);
  // The hash depends on both the seed and the key.
  EXPECT_NE(key_hash("/index.html", 1), key_hash("/index.html", 2));
  EXPECT_NE(key_hash("/index.html", 1), key_hash("/index.htm", 1));
}

class AssetLookup : public ::testing::Test {
 protected:
  // The icon is 8 header bytes plus 300 zeros, 308 in all; the script is 20000 copies of one
  // letter, which compresses well.
  BuiltTable built{{
      {"/index.html", "<html>page</html>"},
      {"/favicon.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0')},
      {"/assets/index-abc.js", std::string(20000, 'x')},
      {"/docs/index.html", "<html>docs</html>"},
      {"/about.html", "<html>about</html>"},
  }};
  AssetTable table = built.table();
};

TEST_F(AssetLookup, EveryKeyIsFoundAndAbsentKeysAnswerNothing) {
  for (const char* key :
       {"/index.html", "/favicon.png", "/assets/index-abc.js", "/docs/index.html", "/about.html"}) {
    const AssetEntry* entry = find_asset(table, key);
    ASSERT_NE(entry, nullptr) << key;
    EXPECT_EQ(entry->key, key);
  }
  // find_asset matches whole keys only, case included; no fallback applies.
  for (const char* absent : {"", "/", "/index", "index.html", "/INDEX.HTML", "/assets/", "/x"}) {
    EXPECT_EQ(find_asset(table, absent), nullptr) << absent;
  }
}

TEST_F(AssetLookup, RequestPathsFollowTheLookupOrder) {
  struct Case {
    const char* path;
    const char* expected_key;
  };
  // resolve_asset tries the path, then the path with .html, then the path with /index.html, and at
  // last /index.html, after giving a leading slash to a path without one.
  const Case cases[] = {
      {"/favicon.png", "/favicon.png"},     // the path itself
      {"/about", "/about.html"},            // path + ".html"
      {"/docs", "/docs/index.html"},        // path + "/index.html"
      {"/docs/", "/docs/index.html"},       // a folder written with its slash
      {"/", "/index.html"},                 // the root
      {"", "/index.html"},                  // no path at all
      {"/editor/sql", "/index.html"},       // a route of the page
      {"/no/such/file.js", "/index.html"},  // anything else
      {"favicon.png", "/favicon.png"},      // a path without its leading slash
  };
  for (const auto& c : cases) {
    const AssetEntry* entry = resolve_asset(table, c.path);
    ASSERT_NE(entry, nullptr) << c.path;
    EXPECT_EQ(entry->key, c.expected_key) << c.path;
  }
  // A route of the page is served the page itself.
  EXPECT_EQ(read(table, resolve_asset(table, "/editor/sql")), "<html>page</html>");
}

TEST_F(AssetLookup, DecompressesTheStoredBytes) {
  EXPECT_EQ(read(table, find_asset(table, "/assets/index-abc.js")), std::string(20000, 'x'));
  const std::string icon = read(table, find_asset(table, "/favicon.png"));
  EXPECT_EQ(icon.size(), 308u);
  // The three letters after the icon's first header byte.
  EXPECT_EQ(icon.substr(1, 3), "PNG");
}

TEST_F(AssetLookup, CorruptBytesAreAnErrorNotAPartialAnswer) {
  const AssetEntry* entry = find_asset(table, "/assets/index-abc.js");
  ASSERT_NE(entry, nullptr);
  // Every stored compressed byte is flipped with 0x5a, so the stream no longer decodes.
  for (std::uint64_t i = 0; i < entry->size; ++i) built.blob()[entry->offset + i] ^= 0x5a;
  std::string out = "untouched";
  const Status status = decompress_asset(built.table(), *entry, out);
  ASSERT_FALSE(status.is_ok());
  EXPECT_EQ(status.message(), "asset /assets/index-abc.js is corrupt");
  // out is left as it was, with no partial result.
  EXPECT_EQ(out, "untouched");
}

TEST(AssetLookupEmpty, ATableWithoutThePageAnswersNothing) {
  const AssetTable empty{};
  // A table with no /index.html has no page to fall back on, so resolve_asset answers null.
  EXPECT_EQ(find_asset(empty, "/index.html"), nullptr);
  EXPECT_EQ(resolve_asset(empty, "/"), nullptr);
  BuiltTable only_icon(std::vector<std::pair<std::string, std::string>>{{"/favicon.png", "png"}});
  EXPECT_EQ(resolve_asset(only_icon.table(), "/editor/sql"), nullptr);
}

TEST(ContentType, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-BCuTI_gL.js", "text/javascript; charset=utf-8"},
      {"/assets/editor.worker-BIMigJCe.js", "text/javascript; charset=utf-8"},
      {"/assets/chunk.mjs", "text/javascript; charset=utf-8"},
      {"/assets/index-C_NLSC7s.css", "text/css; charset=utf-8"},
      {"/favicon.png", "image/png"},
      {"/a/b.svg", "image/svg+xml"},
      {"/assets/codicon-DCmgc-ay.ttf", "font/ttf"},
      {"/f.woff", "font/woff"},
      {"/f.woff2", "font/woff2"},
      {"/data.json", "application/json"},
      {"/m.wasm", "application/wasm"},
      {"/UPPER.JS", "text/javascript; charset=utf-8"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.with.dot/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  // The type follows the extension of the last path segment, case ignored; a dot in a folder name
  // does not count, and an unknown or missing extension gives application/octet-stream.
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace webview
