// What the tests ask of the operating system, in one place for POSIX systems and Windows: a
// child process whose standard input and output are pipes to the test, and a fresh folder.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gridlark::test {

class ChildProcess {
 public:
  // Starts `argv[0]` with `argv` as its arguments; its standard error is the test's own, or
  // the file `stderr_path` when one is named. Throws std::runtime_error when it cannot be
  // started.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& stderr_path = "");
  // Closes the child's input and waits for it to end.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes every byte to the child's input; false once the child no longer reads it.
  bool write(std::string_view bytes);
  // Waits up to `timeout` for output: the bytes read (at most `size`), 0 when none came in
  // time, -1 at the end of the child's output.
  long read(char* buffer, std::size_t size, std::chrono::milliseconds timeout);
  void close_input();
  // Waits for the child to end: its exit status, or 128 + the signal that ended it.
  int wait();

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

// Makes a new empty folder under the system's temporary folder: its UTF-8 path.
std::string make_temp_folder();

// Sets the variable `name` of this process's environment, which the children it starts
// inherit; a null `value` removes it.
void set_environment(const char* name, const char* value);

}  // namespace gridlark::test
