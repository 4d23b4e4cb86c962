/*
 * Runs the driver as a child process and splits its standard output into lines, each parsed as
 * JSON and sorted by whether it has an "event" key. Events go to all_events_ and pending_events_.
 * Answers are either returned to the caller waiting for that id or parked in early_answers_.
 * call() is send() followed by answer(), and ok() and err() check the shape of that answer.
 * wait_event() takes events by name, and finish() closes input and drains late events before
 * answering the exit status.
 */
#include "support/driver_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/native_path.h"

namespace gridlark::test {

namespace {

// argv[0] is the driver's built path, so the child runs that program with `args` after it
// unchanged: {"--x"} becomes {driver path, "--x"}.
std::vector<std::string> driver_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv{GRIDLARK_DRIVER_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

DriverProcess::DriverProcess(std::vector<std::string> args, const std::string& stderr_path)
    : child_(driver_command(args), stderr_path) {}

DriverProcess::~DriverProcess() = default;

bool DriverProcess::read_line(std::string& line, std::chrono::milliseconds timeout) {
  // Sanitizer builds (and Wine) run the same work several times slower; their waits stretch to
  // match so that a slow step is not mistaken for a hang.
  const auto deadline = std::chrono::steady_clock::now() + timeout * GRIDLARK_TEST_TIME_SCALE;
  // Lines already in buffer_ are served before any new read, so one chunk holding three lines
  // answers three calls with no waiting.
  for (;;) {
    const auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      // The newline is dropped too, and any trailing partial line stays in buffer_ until a later
      // read completes it.
      buffer_.erase(0, nl + 1);
      // The driver's output is bytes: a system that wrote it as text would end lines in CR LF.
      if (!line.empty() && line.back() == '\r') ADD_FAILURE() << "a line ends in CR LF: " << line;
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked before reading so a zero or negative wait is never handed to read().
    if (left.count() <= 0) return false;
    char chunk[65536];
    const long n = child_.read(chunk, sizeof chunk, left);
    // 0 means nothing came in time and -1 means the output ended; either gives false, and any
    // partial line stays buffered.
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

// all_events_ is never consumed, while wait_event() removes entries from pending_events_.
void DriverProcess::note_event(const nlohmann::json& line) {
  all_events_.push_back(line);
  pending_events_.push_back(line);
}

nlohmann::json DriverProcess::call_raw(const std::string& request_line) {
  if (!child_.write(request_line + "\n")) {
    ADD_FAILURE() << "driver stdin closed";
    return nullptr;
  }
  std::string line;
  // Any line without "event" is taken as the answer whatever its id, since a raw request may carry
  // none.
  while (read_line(line, std::chrono::seconds(120))) {
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) {
      note_event(parsed);
      continue;
    }
    return parsed;
  }
  ADD_FAILURE() << "no answer from the driver for " << request_line;
  return nullptr;
}

nlohmann::json DriverProcess::call(const std::string& cmd, const nlohmann::json& args) {
  return answer(send(cmd, args));
}

long DriverProcess::send(const std::string& cmd, const nlohmann::json& args) {
  // Ids start at 1 and grow by one per request, so each answer line can be matched to its request.
  const long id = next_id_++;
  const std::string text = nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
  if (!child_.write(text)) ADD_FAILURE() << "driver stdin closed";
  return id;
}

nlohmann::json DriverProcess::answer(long id, std::chrono::milliseconds timeout) {
  // An answer read earlier while another id was awaited is returned here without touching the
  // pipe.
  for (auto it = early_answers_.begin(); it != early_answers_.end(); ++it) {
    if ((*it)["id"] == id) {
      nlohmann::json found = std::move(*it);
      early_answers_.erase(it);
      return found;
    }
  }
  std::string line;
  while (read_line(line, timeout)) {
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) {
      note_event(parsed);
    } else if (parsed["id"] == id) {
      return parsed;
    } else {
      // Parked for a later answer() with that id; nothing else reads early_answers_.
      early_answers_.push_back(std::move(parsed));
    }
  }
  ADD_FAILURE() << "no answer from the driver for request " << id;
  return nullptr;
}

nlohmann::json DriverProcess::ok(const std::string& cmd, const nlohmann::json& args) {
  auto answer = call(cmd, args);
  if (!answer.is_object() || !answer.contains("ok")) {
    ADD_FAILURE() << cmd << " " << args.dump() << " was rejected: " << answer.dump();
    return nullptr;
  }
  return answer["ok"];
}

std::string DriverProcess::err(const std::string& cmd, const nlohmann::json& args) {
  auto answer = call(cmd, args);
  if (!answer.is_object() || !answer.contains("err")) {
    ADD_FAILURE() << cmd << " " << args.dump() << " was not rejected: " << answer.dump();
    return "";
  }
  return answer["err"].get<std::string>();
}

nlohmann::json DriverProcess::wait_event(const std::string& name,
                                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Searching from the front returns the oldest matching event, and events with other names stay
    // queued in order.
    for (auto it = pending_events_.begin(); it != pending_events_.end(); ++it) {
      if ((*it)["event"] == name) {
        auto payload = (*it)["payload"];
        pending_events_.erase(it);
        return payload;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    std::string line;
    if (left.count() <= 0 || !read_line(line, left)) {
      ADD_FAILURE() << "no event " << name << " from the driver";
      return nullptr;
    }
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) {
      note_event(parsed);
    } else {
      // No caller waits for this answer, so it fails the test and is dropped instead of parked.
      ADD_FAILURE() << "unexpected answer while waiting for " << name << ": " << line;
    }
  }
}

int DriverProcess::finish() {
  // Closing input tells the driver no more requests come; reading then runs until its output ends
  // or 300 s pass without a line.
  child_.close_input();
  std::string line;
  while (read_line(line, std::chrono::seconds(300))) {
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) note_event(parsed);
  }
  return child_.wait();
}

TempDir::TempDir() : path_(make_temp_folder()) {}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(native_path(path_), ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string full = path_ + "/" + name;
  std::ofstream out(native_path(full), std::ios::binary);
  out << bytes;
  return full;
}

std::string read_file(const std::string& path) {
  // Binary mode keeps every byte as stored, with no line-end translation.
  std::ifstream in(native_path(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace gridlark::test
