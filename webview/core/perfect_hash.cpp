/*
 * Builds a minimal perfect hash over distinct keys and answers their slots. build_perfect_hash
 * buckets keys by seed 0, then for each bucket, fullest first, searches a seed that sends all of
 * its keys to free slots. perfect_hash_slot repeats the seed-0 bucketing with seeds.size() as the
 * bucket count and applies that bucket's seed.
 */
#include "webview/core/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace webview {

namespace {

// Large enough that the rare hard bucket of a few hundred keys still finds its seed, small
// enough that a pathological input fails the build within seconds instead of hanging it.
constexpr std::uint32_t kMaxSeedTries = 10'000'000;

std::uint64_t mix(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

}  // namespace

std::uint64_t key_hash(std::string_view key, std::uint64_t seed) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix(seed + 0x9e3779b97f4a7c15ULL);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return mix(h);
}

std::optional<PerfectHashLayout> build_perfect_hash(std::span<const std::string> keys) {
  const std::size_t n = keys.size();
  PerfectHashLayout layout;
  // No keys give empty seeds and slots, which perfect_hash_slot answers with 0.
  if (n == 0) return layout;
  if (std::set<std::string_view>(keys.begin(), keys.end()).size() != n) return std::nullopt;

  // About two keys per bucket: 5 keys give 2 buckets, 1 key gives 1.
  const std::size_t bucket_count = std::max<std::size_t>(1, n / 2);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) buckets[key_hash(keys[i], 0) % bucket_count].push_back(i);

  // The fullest buckets go first, while most slots are still free.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // The stable sort keeps equal-sized buckets in index order, so the same keys always give the
  // same layout.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  layout.seeds.assign(bucket_count, 0);
  layout.slot_of.assign(n, 0);
  std::vector<bool> taken(n, false);
  std::vector<std::size_t> trial;
  for (std::size_t b : order) {
    const auto& members = buckets[b];
    // Empty buckets sort last, so the first one ends the loop; their seeds stay 0.
    if (members.empty()) break;
    bool placed = false;
    for (std::uint32_t seed = 1; seed < kMaxSeedTries && !placed; ++seed) {
      trial.clear();
      for (std::size_t i : members) {
        const std::size_t slot = key_hash(keys[i], seed) % n;
        // This also rejects two keys of the same bucket landing on one slot; nothing is marked
        // taken until the whole bucket fits.
        if (taken[slot] || std::find(trial.begin(), trial.end(), slot) != trial.end()) break;
        trial.push_back(slot);
      }
      if (trial.size() != members.size()) continue;
      for (std::size_t k = 0; k < members.size(); ++k) {
        taken[trial[k]] = true;
        layout.slot_of[members[k]] = trial[k];
      }
      layout.seeds[b] = seed;
      placed = true;
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

std::size_t perfect_hash_slot(std::span<const std::uint32_t> seeds, std::size_t slot_count,
                              std::string_view key) noexcept {
  if (slot_count == 0 || seeds.empty()) return 0;
  const std::uint32_t seed = seeds[key_hash(key, 0) % seeds.size()];
  return key_hash(key, seed) % slot_count;
}

}  // namespace webview
