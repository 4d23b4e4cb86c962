// The command driver: hosts the same core and dispatcher as the program, with an event sink
// in place of windows, and speaks JSON lines so that tests (and anyone debugging) drive the
// real commands exactly as the page does, without a display.
//
// stdin:  {"id": <any>, "cmd": "<name>", "args": {...}, "window": "<label>"}  (args optional;
//         "bytes": true stands for a call that carried raw bytes instead of JSON arguments)
// stdout: {"id": <id>, "ok": <answer>} | {"id": <id>, "err": <text>}
//         {"event": "<name>", "payload": <payload>}
// Requests run on a command thread one at a time in the order read, as the program runs them;
// the stop of a console query runs as soon as it is read, so its answer may come before those
// of earlier requests (answers carry their ids). A line that is not a request (not
// JSON, nested deeper than kMaxNesting, a "bytes" that is not a boolean) is answered with an
// "err" line and the driver goes on. At the end of stdin the driver waits for every worker to
// finish, then exits 0. The driver's own arguments are the command line that invoke_init
// answers; GRIDLARK_DRIVER_ROOM (below) lets a test set the memory and disk figures.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/binary_stdio.h"
#include "common/system_room.h"
#include "db_manager/db_manager.h"
#include "invoke/command/command_thread.h"
#include "invoke/event_sink.h"
#include "invoke/worker/spawn.h"
#include "json_nesting.h"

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

// GRIDLARK_DRIVER_ROOM names a file of {"memoryTotal": n, "memoryAvailable": n, "diskFree": n}
// (bytes, each optional) that the driver answers the core's questions about memory and disk
// from, read again at every question, so that a test can play a computer short of either and
// change it while an import runs. A figure that the file leaves out comes from the system.
void answer_room_from_file(const std::string& path) {
  const auto figures = [path]() {
    std::ifstream in(path);
    nlohmann::json room = nlohmann::json::parse(in, nullptr, false);
    return room.is_object() ? room : nlohmann::json::object();
  };
  gridlark::RoomSource source;
  source.memory = [figures]() -> std::optional<gridlark::MemoryRoom> {
    const nlohmann::json room = figures();
    auto memory = gridlark::system_memory_room().value_or(gridlark::MemoryRoom{});
    memory.total = room.value("memoryTotal", memory.total);
    memory.available = room.value("memoryAvailable", memory.available);
    return memory;
  };
  source.disk = [figures](const std::string& file) -> std::optional<std::uint64_t> {
    const nlohmann::json room = figures();
    if (room.contains("diskFree")) return room["diskFree"].get<std::uint64_t>();
    return gridlark::system_disk_room(file);
  };
  gridlark::set_room_source(std::move(source));
}

// Requests are small and shallow (the deepest, a page query's filters, is four levels). Copying,
// printing and comparing a JSON value recurse once per level, so a line nested a hundred
// thousand deep would overflow the stack; such a line is refused before it is parsed.
constexpr std::size_t kMaxNesting = 256;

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
  if (const char* room = std::getenv("GRIDLARK_DRIVER_ROOM"); room != nullptr && *room != '\0') {
    answer_room_from_file(room);
  }
  LineWriter out;
  gridlark::DbManager db;
  auto events = std::make_shared<DriverEvents>(out);
  gridlark::CommandThread commands(db);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    if (!shared::json_nesting_within(line, kMaxNesting)) {
      out.write(answer_line(nullptr, false,
                            "driver: not a request line: nested deeper than " +
                                std::to_string(kMaxNesting) + " levels"));
      continue;
    }
    nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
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
    std::string command = request["cmd"].get<std::string>();
    const auto args_member = request.find("args");
    std::optional<nlohmann::json> sent_args;
    if (!bytes_payload) {
      sent_args = args_member != request.end() ? std::move(*args_member) : nlohmann::json::object();
    }
    commands.send(command, std::move(sent_args), events,
                  [&out, id, command](std::optional<gridlark::Answer> answer) {
                    if (!answer) {
                      out.write(answer_line(id, false, "Command " + command + " not found"));
                    } else {
                      out.write(answer_line(id, answer->ok, answer->body));
                    }
                  });
  }
  commands.wait_idle();
  gridlark::wait_for_workers();
  return 0;
}
