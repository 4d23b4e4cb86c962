#include "invoke/command/command_thread.h"

#include <exception>
#include <new>
#include <system_error>
#include <utility>

#include "common/fatal.h"
#include "invoke/command/dispatcher.h"

namespace gridlark {

CommandThread::CommandThread(DbManager& db) : db_(db) {
  try {
    thread_ = std::thread([this] { serve(); });
  } catch (const std::system_error& e) {
    fatal(std::string("cannot start the command thread: ") + e.what());
  }
}

CommandThread::~CommandThread() {
  {
    std::lock_guard lock(queue_mutex_);
    ending_ = true;
  }
  queue_changed_.notify_all();
  thread_.join();
}

std::uint64_t CommandThread::send(std::string command, std::optional<nlohmann::json> args,
                                  WindowRef window, Done done) {
  Job job{std::move(command), std::move(args), std::move(window), 0, std::move(done)};
  if (runs_at_once(job.command)) {
    run(job);
    return 0;
  }
  // Drawn here, in the order sent: a stop sent after this query must find it even while it
  // still waits behind other commands.
  if (is_console_query(job.command)) job.ticket = db_.conn->stops().draw();
  const std::uint64_t ticket = job.ticket;
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(job));
  }
  queue_changed_.notify_all();
  return ticket;
}

void CommandThread::stop_console_through(std::uint64_t ticket) {
  db_.conn->stops().stop_through(ticket);
}

void CommandThread::wait_idle() {
  std::unique_lock lock(queue_mutex_);
  queue_changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void CommandThread::serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(queue_mutex_);
      queue_changed_.wait(lock, [this] { return !queue_.empty() || ending_; });
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    run(job);
    {
      std::lock_guard lock(queue_mutex_);
      busy_ = false;
    }
    queue_changed_.notify_all();
  }
}

void CommandThread::run(Job& job) {
  std::optional<Answer> answer;
  try {
    Request request{job.command, job.args ? &*job.args : nullptr, &db_, job.window, job.ticket};
    answer = command_dispatcher(request);
  } catch (const std::bad_alloc&) {
    answer = Answer::reject(out_of_memory_text(job.command));
  } catch (const std::exception& e) {
    // Bodies answer errors as values; this keeps an unguarded JSON access from ending the
    // thread, and with it every later command, without an answer.
    answer = Answer::reject("invalid args for command " + job.command + ": " + e.what());
  }
  Done done = std::move(job.done);
  job = Job{};
  done(std::move(answer));
}

}  // namespace gridlark
