// Placeholder until the body of invoke_create_sheet is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_create_sheet(DbManager&, WindowRef, std::uint32_t, std::uint32_t) {
  return Answer::reject("not built");
}

}  // namespace gridlark
