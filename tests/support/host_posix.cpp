// The POSIX side of host.h: posix_spawn with two pipes, poll for the waits, mkdtemp.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/host.h"

// Handed to posix_spawn so each child starts with the test process's environment as it stands at
// that moment, including anything set_environment changed.
extern char** environ;

namespace gridlark::test {

// A pid or descriptor of -1 means none; close_input and wait reset them to -1, so calling either
// one twice is harmless.
struct ChildProcess::Handles {
  pid_t pid = -1;
  int to_child = -1;
  int from_child = -1;
};

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::string& stderr_path)
    : handles_(std::make_unique<Handles>()) {
  int in_pipe[2];
  int out_pipe[2];
  // Close-on-exec: a second child started later must not inherit this one's pipe ends, or this
  // child would never see the end of its input while the other runs.
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // These actions run in the child before exec: the child's ends become its stdin and stdout, and
  // the parent's ends are closed in it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  // With no path the child shares the test's own stderr; with one, O_TRUNC gives each child a
  // fresh file.
  if (!stderr_path.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }

  // A copy, because argv needs non-const char* and the strings must outlive the spawn call; args
  // must hold at least the program path.
  std::vector<std::string> argv_text = args;
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // posix_spawn does no PATH search, so args[0] must be a path; it reports failure through its
  // return value, not errno.
  const int rc =
      posix_spawn(&handles_->pid, argv_text[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends whether or not the spawn worked; a parent-held write end of
  // out_pipe would keep read from ever seeing end of file.
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    throw std::runtime_error("cannot start " + args[0]);
  }
  handles_->to_child = in_pipe[1];
  handles_->from_child = out_pipe[0];
  // Process-wide: a write to a child that has exited then fails with EPIPE and returns false
  // instead of killing the test run.
  signal(SIGPIPE, SIG_IGN);
}

// wait closes stdin first, so a child reading to end of input can exit and be reaped before the
// read end goes.
ChildProcess::~ChildProcess() {
  if (handles_->pid > 0) (void)wait();
  if (handles_->from_child >= 0) close(handles_->from_child);
}

// One write call: a partial write returns false, and so does any write after close_input.
bool ChildProcess::write(std::string_view bytes) {
  if (handles_->to_child < 0) return false;
  return ::write(handles_->to_child, bytes.data(), bytes.size()) ==
         static_cast<ssize_t>(bytes.size());
}

// Answers the byte count, 0 on timeout, and -1 on an error or end of file. The time left is
// measured again on each pass, so an EINTR retry never extends the deadline; for example, 50 ms
// interrupted after 30 polls again for 20.
long ChildProcess::read(char* buffer, std::size_t size, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // A remainder under one millisecond truncates to zero and counts as timed out.
    if (left.count() <= 0) return 0;
    pollfd p{handles_->from_child, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    if (ready == 0) return 0;
    // Takes whatever is there, up to size, which may be fewer bytes than the caller wants.
    const ssize_t n = ::read(handles_->from_child, buffer, size);
    // n == 0 means the child closed its stdout, which is answered like an error.
    return n > 0 ? static_cast<long>(n) : -1;
  }
}

void ChildProcess::close_input() {
  if (handles_->to_child >= 0) close(handles_->to_child);
  handles_->to_child = -1;
}

// Without closing the input first, a child waiting for end of input would never exit, and waitpid
// would block forever.
int ChildProcess::wait() {
  close_input();
  if (handles_->pid <= 0) return -1;
  int status = 0;
  waitpid(handles_->pid, &status, 0);
  handles_->pid = -1;
  // Shell convention: a child killed by signal 9 answers 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// mkdtemp fills the XXXXXX in place and creates the folder with mode 0700, so the filled pattern
// is the answer.
std::string make_temp_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "gridlark-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// A null value removes the variable; setenv with 1 overwrites an existing one.
void set_environment(const char* name, const char* value) {
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

}  // namespace gridlark::test
#endif
