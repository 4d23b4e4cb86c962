// The program's commands off the window thread: one thread of their own runs them one at a
// time, in the order in which they were sent, so that a command that waits for the lock (an
// export holds it to the end) or runs long (a console query, a storage switch) makes only the
// next commands wait, never the windows. The sender learns the answer through a callback.
//
// The stop of a console query is the one command that does not wait its turn: it runs on the
// sending thread at once (it takes no lock), since in turn it would come after the query.
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "db_manager/db_manager.h"
#include "invoke/answer.h"
#include "invoke/event_sink.h"

namespace gridlark {

class CommandThread {
 public:
  // The answer of one request; nullopt when its name is not one of the program's commands.
  using Done = std::function<void(std::optional<Answer>)>;

  // Starts the thread; one that cannot start is fatal.
  explicit CommandThread(DbManager& db);
  // Answers every request sent, then ends the thread.
  ~CommandThread();
  CommandThread(const CommandThread&) = delete;
  CommandThread& operator=(const CommandThread&) = delete;

  // Sends one request (`args` nullopt: the call carried raw bytes). `done` is called once: on
  // the command thread, in the order sent, or before send returns for a command that runs at
  // once. Answers the ticket of a console query (0 for any other command).
  std::uint64_t send(std::string command, std::optional<nlohmann::json> args, WindowRef window,
                     Done done);
  // Stops the console queries sent up to `ticket`, running or waiting (their page is gone).
  void stop_console_through(std::uint64_t ticket);
  // Blocks until every request sent so far has been answered.
  void wait_idle();

 private:
  struct Job {
    std::string command;
    std::optional<nlohmann::json> args;
    WindowRef window;
    std::uint64_t ticket = 0;
    Done done;
  };
  void serve();
  void run(Job& job);

  DbManager& db_;
  // Guards the queue only, never the connection.
  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Job> queue_;
  bool busy_ = false;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace gridlark
