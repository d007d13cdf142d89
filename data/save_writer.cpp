#include "data/save_writer.h"

#include "data/file_io.h"
#include "engine/stored_files.h"
#include "engine/side_thread.h"

namespace Quorv_FileIO {
namespace {
// One whole write, made first; a failure is reported, not raised.
SaveWriter::Report WriteOne(const SaveWriter::Maker& make) {
  SaveWriter::Report r;
  try {
    const auto [path, bytes] = make();
    r.message = ReplaceFile(path, bytes);
    r.ok = true;
  } catch (const std::exception& e) {
    r.message = e.what();
  }
  // Counted either way: the browser copies the folder whenever this moves.
  engine::NoteStoredFileWritten();
  return r;
}
}  // namespace

void SaveWriter::Submit(std::string path, std::string bytes) {
  Submit([path = std::move(path), bytes = std::move(bytes)] { return std::pair{path, bytes}; });
}

#ifdef __EMSCRIPTEN__
// The page has one thread and keeps its files in memory until the browser's
// storage is synced, so a save is written at once, on the caller.
SaveWriter::SaveWriter() = default;
SaveWriter::~SaveWriter() = default;

void SaveWriter::Submit(Maker make) {
  Report r = WriteOne(make);
  std::lock_guard lock(mutex_);
  ++done_;
  report_ = std::move(r);
}

void SaveWriter::Flush() {}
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

void SaveWriter::Submit(Maker make) {
  {
    std::lock_guard lock(mutex_);
    waiting_.emplace(std::move(make));
  }
  wake_.notify_one();
}

void SaveWriter::Flush() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !waiting_ && !busy_; });
}
#endif

std::optional<SaveWriter::Report> SaveWriter::TakeReport() {
  std::lock_guard lock(mutex_);
  return std::exchange(report_, std::nullopt);
}

long long SaveWriter::WritesDone() {
  std::lock_guard lock(mutex_);
  return done_;
}

#ifndef __EMSCRIPTEN__
void SaveWriter::Loop() {
  engine::WorkBesideTheFrame();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return waiting_ || stop_; });
    if (!waiting_) return;  // stopping, and everything handed is written
    Maker make = std::move(*waiting_);
    waiting_.reset();
    busy_ = true;
    lock.unlock();
    Report r = WriteOne(make);
    lock.lock();
    busy_ = false;
    ++done_;
    report_ = std::move(r);
    idle_.notify_all();
  }
}

#endif

}  // namespace Quorv_FileIO
