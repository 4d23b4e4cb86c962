#include "support/driver_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace gridlark::test {

DriverProcess::DriverProcess(std::vector<std::string> args, const std::string& stderr_path) {
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec: a second driver started later must not inherit this one's pipe ends, or this
  // driver would never see the end of its input while the other runs.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  std::vector<std::string> argv_text{GRIDLARK_DRIVER_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, GRIDLARK_DRIVER_PATH, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (rc != 0) throw std::runtime_error("cannot start " GRIDLARK_DRIVER_PATH);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  signal(SIGPIPE, SIG_IGN);
}

DriverProcess::~DriverProcess() {
  if (pid_ > 0) {
    if (to_child_ >= 0) close(to_child_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (from_child_ >= 0) close(from_child_);
}

bool DriverProcess::read_line(std::string& line, std::chrono::milliseconds timeout) {
  // Sanitizer builds run the same work several times slower; their waits stretch to match so
  // that a slow step is not mistaken for a hang.
  const auto deadline = std::chrono::steady_clock::now() + timeout * GRIDLARK_TEST_TIME_SCALE;
  for (;;) {
    const auto nl = buffer_.find('\n');
    if (nl != std::string::npos) {
      line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{from_child_, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

void DriverProcess::note_event(const nlohmann::json& line) {
  all_events_.push_back(line);
  pending_events_.push_back(line);
}

nlohmann::json DriverProcess::call_raw(const std::string& request_line) {
  const std::string text = request_line + "\n";
  if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ADD_FAILURE() << "driver stdin closed";
    return nullptr;
  }
  std::string line;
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
  const long id = next_id_++;
  const std::string text = nlohmann::json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump() + "\n";
  if (::write(to_child_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ADD_FAILURE() << "driver stdin closed";
  }
  return id;
}

nlohmann::json DriverProcess::answer(long id, std::chrono::milliseconds timeout) {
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
      ADD_FAILURE() << "unexpected answer while waiting for " << name << ": " << line;
    }
  }
}

int DriverProcess::finish() {
  if (to_child_ >= 0) {
    close(to_child_);
    to_child_ = -1;
  }
  std::string line;
  while (read_line(line, std::chrono::seconds(300))) {
    auto parsed = nlohmann::json::parse(line);
    if (parsed.contains("event")) note_event(parsed);
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gridlark-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const std::string full = path_ + "/" + name;
  std::ofstream out(full, std::ios::binary);
  out << bytes;
  return full;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace gridlark::test
