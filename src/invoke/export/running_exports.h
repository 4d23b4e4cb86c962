// The exports being written, known by their temporary files, so that the program's end can
// stop them: an export still running when the main window closes would otherwise be cut off
// with the process and leave its hidden temporary file (as large as the rows written so far)
// beside a target that was never replaced.
#pragma once

#include <chrono>
#include <string>

namespace gridlark {

// One export counted as running for as long as this lives; track() names its temporary file
// once it exists (a file written in place has none). Made before the export's file, so that it
// ends only after the file is closed and its temporary file removed.
class RunningExport {
 public:
  RunningExport();
  void track(const std::string& temporary_path);
  ~RunningExport();
  RunningExport(const RunningExport&) = delete;
  RunningExport& operator=(const RunningExport&) = delete;

 private:
  std::string path_;
};

// True once the program has asked the running exports to stop; the writers look at it before
// each row and end as a failed export does, removing their temporary file.
bool export_stop_requested();

// Asks every running export to stop and waits up to `patience` for them to end; the temporary
// files of those still running then (one waiting for the connection lock, say) are removed
// here. Answers the number of exports that were running when asked.
int stop_running_exports(std::chrono::milliseconds patience);

}  // namespace gridlark
