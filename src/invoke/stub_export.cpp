// Placeholder until the body of invoke_export is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_export(DbManager&, WindowRef, const ExportArgs&) {
  return Answer::reject("not built");
}

}  // namespace gridlark
