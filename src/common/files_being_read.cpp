/*
 * Keeps a process-wide multiset of file identities under one mutex. Each FileBeingRead with a
 * known identity adds it when made and removes one copy when destroyed, and is_being_read looks
 * for any copy.
 */
#include "common/files_being_read.h"

#include <mutex>
#include <set>

namespace gridlark {
namespace {

// Two imports of one file at once are two entries.
struct Registry {
  std::mutex mutex;
  std::multiset<FileIdentity> files;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

FileBeingRead::FileBeingRead(std::optional<FileIdentity> file) : file_(file) {
  if (!file_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.files.insert(*file_);
}

FileBeingRead::~FileBeingRead() {
  if (!file_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Only one entry is erased, so another import of the same file keeps it marked.
  if (const auto it = r.files.find(*file_); it != r.files.end()) r.files.erase(it);
}

bool is_being_read(const FileIdentity& file) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.files.contains(file);
}

}  // namespace gridlark
