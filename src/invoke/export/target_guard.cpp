/*
 * Checks an export target before anything is written. The target is refused when
 * database_file_part matches it to the working database or to a companion file of it, or when an
 * import is reading its file; the error names the target and the reason.
 */
#include "invoke/export/target_guard.h"

#include "common/file_identity.h"
#include "common/files_being_read.h"
#include "common/native_path.h"
#include "db_manager/database_files.h"

namespace gridlark {

Status refuse_protected_target(const std::string& target, const std::string& database) {
  const std::string refused = "cannot write file " + target + ": ";
  switch (database_file_part(target, database)) {
    case DatabaseFilePart::database:
      return Status::error(refused + "it is the working database " + database);
    case DatabaseFilePart::companion:
      return Status::error(refused + "it belongs to the working database " + database);
    case DatabaseFilePart::none:
      break;
  }
  // When file_identity yields nothing for the target, the import check is skipped and the target
  // passes.
  if (const auto file = file_identity(native_path(target)); file && is_being_read(*file)) {
    return Status::error(refused + "a sheet is still being imported from it");
  }
  return Status::ok();
}

}  // namespace gridlark
