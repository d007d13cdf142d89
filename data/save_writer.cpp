#include "data/save_writer.h"

#include "data/file_io.h"

namespace Quorv_FileIO {

#ifdef __EMSCRIPTEN__
SaveWriter::SaveWriter() = default;
SaveWriter::~SaveWriter() = default;

void SaveWriter::Submit(std::string path, std::string bytes) { Write(path, bytes); }
#else
SaveWriter::SaveWriter() : thread_([this] { Loop(); }) {}

SaveWriter::~SaveWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SaveWriter::Submit(std::string path, std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    waiting_.emplace(std::move(path), std::move(bytes));
  }
  wake_.notify_one();
}
#endif

void SaveWriter::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !waiting_ && !busy_; });
}

std::optional<SaveWriter::Report> SaveWriter::TakeReport() {
  std::lock_guard lock(mutex_);
  return std::exchange(report_, std::nullopt);
}

long long SaveWriter::WritesDone() {
  std::lock_guard lock(mutex_);
  return done_;
}

void SaveWriter::Write(const std::string& path, const std::string& bytes) {
  Report r;
  try {
    r.message = ReplaceFile(path, bytes);
    r.ok = true;
  } catch (const std::exception& e) {
    r.message = e.what();
  }
  std::lock_guard lock(mutex_);
  ++done_;
  report_ = std::move(r);
}

void SaveWriter::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stop_; });
    if (!waiting_) return;  // stopping, and everything handed is written
    auto [path, bytes] = std::move(*waiting_);
    waiting_.reset();
    busy_ = true;
    lock.unlock();
    Write(path, bytes);
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace Quorv_FileIO
