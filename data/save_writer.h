#pragma once
// The one background thread that puts saves on disk, so the main loop never
// waits for a sync (nor, handed a maker, for the record's encoding). It writes one file at a time, in the order handed to it,
// each through ReplaceFile (temporary file, sync, rename, folder sync), so
// the file is always the old or a whole new record. A write handed while an
// earlier one waits to begin replaces it: the newest record wins.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace Quorv_FileIO {

class SaveWriter {
 public:
  struct Report {
    bool ok = false;
    std::string message;  // why it failed, or a note on a whole write (a folder that could not be synced)
  };

  SaveWriter();
  // Finishes what was handed, then stops.
  ~SaveWriter();
  SaveWriter(const SaveWriter&) = delete;
  SaveWriter& operator=(const SaveWriter&) = delete;

  // Hands the whole new content of `path` to the writer.
  void Submit(std::string path, std::string bytes);
  // The same, made on the writer's thread from what `make` owns: it returns
  // the path and the bytes, and a failure it raises is the write's failure.
  using Maker = std::function<std::pair<std::string, std::string>()>;
  void Submit(Maker make);
  // Returns once nothing handed is waiting or being written.
  void Flush();
  // The outcome of the newest write finished since the last call, if any.
  std::optional<Report> TakeReport();
  // Files written (or tried) so far.
  long long WritesDone();

 private:
  void Loop();

  std::mutex mutex_;
  std::condition_variable wake_;  // work handed, or stop
  std::condition_variable idle_;  // a write finished
  std::optional<Maker> waiting_;
  bool busy_ = false;
  bool stop_ = false;
  std::optional<Report> report_;
  long long done_ = 0;
  std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace Quorv_FileIO
