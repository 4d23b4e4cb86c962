// The text form of the command channel. A page sends {"cmd": "<name>", "args": {...}}
// (args may be absent: an empty object); the native side answers {"ok": <answer>} or
// {"err": "<text>"}. Answers are pasted in as the JSON text that the handler produced, never
// parsed and written again: large pages of a sheet pass through without a second copy.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "webview/core/reply.h"
#include "webview/core/status.h"

namespace webview {

struct ChannelRequest {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

// How deep a request's arrays and objects may nest. A page's requests stay within a few
// levels; copying, printing and comparing a JSON value recurse once per level, so a request
// nested a hundred thousand deep would overflow the stack of whatever handler touched it.
inline constexpr std::size_t kMaxRequestNesting = 256;

// A malformed request (not JSON, nested deeper than kMaxRequestNesting, not an object, no
// string "cmd", args not an object) is an error whose text the page receives.
Status parse_request(std::string_view text, ChannelRequest& out);

// The envelope of a reply: an ok reply's body is pasted in as it is (it must be JSON text);
// an error's text is written as a JSON string, invalid UTF-8 replaced.
std::string encode_reply(const Reply& reply);

// "Command <name> not found": the answer for a name that nothing handles.
std::string command_not_found(std::string_view command);

}  // namespace webview
