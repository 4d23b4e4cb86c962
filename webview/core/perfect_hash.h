// A minimal perfect hash for a fixed set of keys known at build time (the embedded assets):
// every key maps to its own slot in [0, n), so a lookup costs two hashes of the key and one
// comparison with the key stored in that slot (which also turns away absent keys).
//
// Layout: the keys are spread over `seeds.size()` buckets by key_hash(key, 0); each bucket
// holds the seed that sends all of its keys to free slots with key_hash(key, seed) % n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace webview {

// 64-bit FNV-1a over the key, started from a seed-dependent basis and finished with a
// strong mix so that different seeds give unrelated values.
std::uint64_t key_hash(std::string_view key, std::uint64_t seed) noexcept;

struct PerfectHashLayout {
  std::vector<std::uint32_t> seeds;  // one per bucket
  std::vector<std::size_t> slot_of;  // slot_of[i]: the slot of keys[i]
};

// nullopt when the keys are not distinct (no perfect hash exists) or no seed was found
// within the search bound (not seen in practice for tables of this size).
std::optional<PerfectHashLayout> build_perfect_hash(std::span<const std::string> keys);

// The slot of `key` among `slot_count` slots; meaningful only for keys of the set, so the
// caller compares the key stored there. slot_count == 0 or no seeds answer 0.
std::size_t perfect_hash_slot(std::span<const std::uint32_t> seeds, std::size_t slot_count,
                              std::string_view key) noexcept;

}  // namespace webview
