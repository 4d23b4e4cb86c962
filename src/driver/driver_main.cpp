// The command driver: hosts the same core and dispatcher as the program, with an event sink
// in place of windows, and speaks JSON lines so that tests (and anyone debugging) drive the
// real commands exactly as the page does, without a display.
//
// stdin:  {"id": <any>, "cmd": "<name>", "args": {...}, "window": "<label>"}  (args optional;
//         "bytes": true stands for a call that carried raw bytes instead of JSON arguments)
// stdout: {"id": <id>, "ok": <answer>} | {"id": <id>, "err": <text>}
//         {"event": "<name>", "payload": <payload>}
// Requests run one at a time in order, like the event loop. At the end of stdin the driver
// waits for every worker to finish, then exits 0. The driver's own arguments are the command
// line that invoke_init answers.
#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include "db_manager/db_manager.h"
#include "invoke/command_dispatcher.h"
#include "invoke/event_sink.h"
#include "invoke/workers.h"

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

std::string answer_line(const nlohmann::json& id, bool ok, const std::string& body) {
  const std::string id_text = id.dump();
  if (ok) return "{\"id\":" + id_text + ",\"ok\":" + body + "}";
  return "{\"id\":" + id_text + ",\"err\":" +
         nlohmann::json(body).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}";
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  LineWriter out;
  gridlark::DbManager db;
  auto events = std::make_shared<DriverEvents>(out);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") ||
        !request["cmd"].is_string()) {
      out.write(answer_line(nullptr, false, "driver: not a request line: " + line));
      continue;
    }
    const nlohmann::json id = request.value("id", nlohmann::json());
    const std::string command = request["cmd"].get<std::string>();
    const nlohmann::json args = request.value("args", nlohmann::json::object());
    const bool bytes_payload = request.value("bytes", false);

    gridlark::Request call{command, bytes_payload ? nullptr : &args, &db, events};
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
