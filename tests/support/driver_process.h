// Runs build/gridlark-driver as a child process and speaks its JSON-lines protocol, so tests
// drive the real commands exactly as the page does.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "support/host.h"

namespace gridlark::test {

class DriverProcess {
 public:
  // Starts the driver with `args` as its command line (what invoke_init answers). With a
  // `stderr_path`, what the driver writes on standard error goes into that file.
  explicit DriverProcess(std::vector<std::string> args = {}, const std::string& stderr_path = "");
  ~DriverProcess();
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;

  // Sends one request and waits for its answer line ({"id", "ok"} or {"id", "err"}); events
  // that arrive meanwhile are kept for wait_event().
  nlohmann::json call(const std::string& cmd,
                      const nlohmann::json& args = nlohmann::json::object());
  // Sends one request without waiting; answers its id for answer().
  long send(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
  // Waits for the answer line of request `id`; answers of other requests that arrive first are
  // kept for their own answer() call, events for wait_event().
  nlohmann::json answer(long id, std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // Sends a raw request line (any text) and answers the next answer line.
  nlohmann::json call_raw(const std::string& line);

  // Convenience: the "ok" value of call(); a rejection fails the test and answers null.
  nlohmann::json ok(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());
  // Convenience: the "err" text of call(); an answer fails the test and answers "".
  std::string err(const std::string& cmd, const nlohmann::json& args = nlohmann::json::object());

  // Waits for the next event named `name` (earlier ones already received count, and are
  // consumed in order); answers its payload. Fails the test on timeout or driver exit.
  nlohmann::json wait_event(const std::string& name,
                            std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Every event received so far (name, payload), consumed or not.
  const std::vector<nlohmann::json>& events() const { return all_events_; }

  // Closes stdin, waits for the driver to exit; answers its exit status. Lines it printed
  // after the last answer (events of workers) are collected into events().
  int finish();

 private:
  bool read_line(std::string& line, std::chrono::milliseconds timeout);
  void note_event(const nlohmann::json& line);

  ChildProcess child_;
  std::string buffer_;
  long next_id_ = 1;
  std::deque<nlohmann::json> pending_events_;
  std::vector<nlohmann::json> early_answers_;
  std::vector<nlohmann::json> all_events_;
};

// A fresh folder under the system temp folder, removed with its contents at destruction. Its
// path and the paths given to write() and read_file() are UTF-8 texts, as the driver takes them.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes `bytes` to path()/name and answers the full path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);

}  // namespace gridlark::test
