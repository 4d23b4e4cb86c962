// The command driver: hosts the same core and dispatcher as the program, with an event sink
// in place of windows, and speaks JSON lines so that tests (and anyone debugging) drive the
// real commands exactly as the page does, without a display.
//
// stdin:  {"id": <any>, "cmd": "<name>", "args": {...}, "window": "<label>"}  (args optional;
//         "bytes": true stands for a call that carried raw bytes instead of JSON arguments)
// stdout: {"id": <id>, "ok": <answer>} | {"id": <id>, "err": <text>}
//         {"event": "<name>", "payload": <payload>}
// Requests run one at a time in order, like the event loop. A line that is not a request (not
// JSON, nested deeper than kMaxNesting, a "bytes" that is not a boolean) is answered with an
// "err" line and the driver goes on. At the end of stdin the driver waits for every worker to
// finish, then exits 0. The driver's own arguments are the command line that invoke_init
// answers.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/binary_stdio.h"
#include "db_manager/db_manager.h"
#include "invoke/command/dispatcher.h"
#include "invoke/event_sink.h"
#include "invoke/worker/spawn.h"

namespace {

// Every line goes out whole and is flushed at once; answers and events of workers share it.
class LineWriter {
 public:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

class DriverEvents final : public gridlark::EventSink {
 public:
  explicit DriverEvents(LineWriter& out) : out_(out) {}
  void emit(std::string_view event, std::string payload_json) override {
    out_.write("{\"event\":" + nlohmann::json(std::string(event)).dump() +
               ",\"payload\":" + payload_json + "}");
  }

 private:
  LineWriter& out_;
};

// Requests are small and shallow (the deepest, a page query's filters, is four levels). Copying,
// printing and comparing a JSON value recurse once per level, so a line nested a hundred
// thousand deep would overflow the stack; such a line is refused before it is parsed.
constexpr std::size_t kMaxNesting = 256;

// Whether the brackets of `text` open no more than `limit` levels at once. Brackets inside
// strings do not count; whether the text is JSON at all is left to the parser.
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

std::string answer_line(const nlohmann::json& id, bool ok, const std::string& body) {
  const std::string id_text = id.dump();
  if (ok) return "{\"id\":" + id_text + ",\"ok\":" + body + "}";
  return "{\"id\":" + id_text + ",\"err\":" +
         nlohmann::json(body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

}  // namespace

int main() {
  gridlark::use_binary_stdio();
  std::ios::sync_with_stdio(false);
  LineWriter out;
  gridlark::DbManager db;
  auto events = std::make_shared<DriverEvents>(out);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!nesting_within(line, kMaxNesting)) {
      out.write(answer_line(nullptr, false,
                            "driver: not a request line: nested deeper than " +
                                std::to_string(kMaxNesting) + " levels"));
      continue;
    }
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
        !request["cmd"].is_string()) {
      out.write(answer_line(nullptr, false, "driver: not a request line: " + line));
      continue;
    }
    const auto id_member = request.find("id");
    const nlohmann::json id = id_member != request.end() ? *id_member : nlohmann::json();
    const auto bytes_member = request.find("bytes");
    if (bytes_member != request.end() && !bytes_member->is_boolean()) {
      out.write(answer_line(id, false, "driver: \"bytes\" must be true or false"));
      continue;
    }
    const bool bytes_payload = bytes_member != request.end() && bytes_member->get<bool>();
    const std::string& command = request["cmd"].get_ref<const std::string&>();
    static const nlohmann::json kNoArgs = nlohmann::json::object();
    const auto args_member = request.find("args");
    const nlohmann::json* args = args_member != request.end() ? &*args_member : &kNoArgs;

    gridlark::Request call{command, bytes_payload ? nullptr : args, &db, events};
    auto answer = gridlark::command_dispatcher(call);
    if (!answer) {
      out.write(answer_line(id, false, "Command " + command + " not found"));
    } else {
      out.write(answer_line(id, answer->ok, answer->body));
    }
  }
  gridlark::wait_for_workers();
  return 0;
}
