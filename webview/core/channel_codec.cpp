#include "webview/core/channel_codec.h"

namespace webview {
namespace {

// Whether the brackets of `text` open no more than `limit` levels at once, looked at before
// the text is parsed. Brackets inside strings do not count; whether the text is JSON at all is
// left to the parser.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

Status parse_request(std::string_view text, ChannelRequest& out) {
  if (!nesting_within(text, kMaxRequestNesting)) {
    return Status::error("malformed request: nested deeper than " +
                         std::to_string(kMaxRequestNesting) + " levels");
  }
  nlohmann::json request = nlohmann::json::parse(text, nullptr, false);
  if (request.is_discarded()) return Status::error("malformed request: not JSON");
  if (!request.is_object()) return Status::error("malformed request: not an object");
  const auto cmd = request.find("cmd");
  if (cmd == request.end() || !cmd->is_string()) {
    return Status::error("malformed request: no command name");
  }
  ChannelRequest parsed;
  parsed.command = cmd->get<std::string>();
  if (const auto args = request.find("args"); args != request.end() && !args->is_null()) {
    if (!args->is_object()) return Status::error("malformed request: args must be an object");
    parsed.args = std::move(*args);
  }
  out = std::move(parsed);
  return Status::ok();
}

std::string encode_reply(const Reply& reply) {
  if (reply.ok) {
    std::string text;
    text.reserve(reply.body.size() + 7);
    text += "{\"ok\":";
    text += reply.body.empty() ? "null" : reply.body;
    text += '}';
    return text;
  }
  return "{\"err\":" +
         nlohmann::json(reply.body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace webview
