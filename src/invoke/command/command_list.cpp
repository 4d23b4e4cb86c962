// Extraction runs over the list: the entry whose name matches reads its keys, and reading
// stops at the first key that fails (the && chain of each entry's read), so the rejection
// always names the earliest bad key.
#include "invoke/command/command_list.h"

#include <utility>

namespace gridlark {
namespace {

template <typename Call>
Extraction extract_as(ArgReader& reader) {
  Call call;
  if (!call.read(reader)) return Status::error(reader.error());
  return ExtractedCommand{std::move(call)};
}

template <typename... Calls>
std::optional<Extraction> extract_among(std::string_view command, const nlohmann::json* args,
                                        const std::variant<Calls...>*) {
  std::optional<Extraction> out;
  const auto try_one = [&]<typename Call>(Call*) {
    if (command != Call::kName) return false;
    ArgReader reader(command, args);
    out.emplace(extract_as<Call>(reader));
    return true;
  };
  (try_one(static_cast<Calls*>(nullptr)) || ...);
  return out;
}

constexpr bool names_are_distinct() {
  for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommandNames.size(); ++j) {
      if (kCommandNames[i] == kCommandNames[j]) return false;
    }
  }
  return true;
}
static_assert(names_are_distinct(), "every command of the list has a name of its own");

}  // namespace

std::optional<Extraction> extract_command(std::string_view command, const nlohmann::json* args) {
  return extract_among(command, args, static_cast<const ExtractedCommand*>(nullptr));
}

}  // namespace gridlark
