/*
 * Decodes page requests into a command name and an argument object, and writes replies as JSON
 * envelopes.
 */
#include "webview/core/channel_codec.h"

#include "json_nesting.h"

namespace webview {

Status parse_request(std::string_view text, ChannelRequest& out) {
  // Checked on the raw text before parsing, so an over-deep request never reaches the recursive
  // parser.
  if (!shared::json_nesting_within(text, kMaxRequestNesting)) {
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
  // "args": null is treated like a missing args and leaves the empty object in place.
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
    // Seven is the length of {"ok": plus the closing brace, so the appends below do not
    // reallocate.
    text.reserve(reply.body.size() + 7);
    text += "{\"ok\":";
    text += reply.body.empty() ? "null" : reply.body;
    text += '}';
    return text;
  }
  // The replace handler keeps dump from throwing on invalid UTF-8; the text bad "x" becomes
  // {"err":"bad \"x\""}.
  return "{\"err\":" +
         nlohmann::json(reply.body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
         "}";
}

std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

}  // namespace webview
