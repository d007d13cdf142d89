#include "data/data_manager.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/data_save_load.h"
#include "data/file_io.h"
#include "data/player_data.h"
#include "data/save_writer.h"
#include "engine/log.h"

using Quorv_FileIO::SaveWriter;

namespace {
struct State {
  std::function<PlayerData*()> source;
  std::optional<SaveWriter::Maker> held;  // this frame's newest save
  bool failing = false;
  LoadNote load_note;
  std::unique_ptr<SaveWriter> writer;  // started by the first save


  SaveWriter& Writer() {
    if (!writer) writer = std::make_unique<SaveWriter>();
    return *writer;
  }
  void Hand() {
    if (!held) return;
    Writer().Submit(std::move(*held));
    held.reset();
  }
  ~State() {
    Hand();  // the writer's own end writes it
  }
};

// The writer may encrypt the last save at exit, after the library's own
// exit step would have torn it down: readied at start, it has none.
[[maybe_unused]] const bool kCipherReady = (Quorv_FileIO::ReadyCipher(), true);

State& S() {
  static State state;
  return state;
}

PlayerData& BoundRecord() {
  PlayerData* record = S().source ? S().source() : nullptr;
  if (!record)
    throw std::logic_error("DataManager: no player record is bound; the game controller must call "
                           "DataManager::BindRecord first");
  return *record;
}

void Take(const SaveWriter::Report& r) {
  State& s = S();
  if (!r.ok) {
    s.failing = true;
    engine::Log(r.message + "; the progress is kept and the next save tries again");
    return;
  }
  if (!r.message.empty()) engine::Log(r.message);
  if (s.failing) engine::Log("save: saved again");
  s.failing = false;
}
}  // namespace

void DataManager::BindRecord(std::function<PlayerData*()> source) { S().source = std::move(source); }

void DataManager::SaveLocalPlayerData() {
  const PlayerData& record = BoundRecord();
  if (DataSaveLoad::SaveLock) return;
  try {
    // A copy of the record and the settings it is stored with, taken now;
    // the writer encodes it, off the frame.
    S().held.emplace([record = PlayerData(record), folder = DataSaveLoad::pathForDocumentsFile("Data"),
                      keys = Quorv_FileIO::CurrentCipherKeys()] {
      return std::pair{DataSaveLoad::DataPathIn(folder, RecordTraits<PlayerData>::kTypeName),
                       Quorv_FileIO::StoredBytes(record, keys)};
    });
  } catch (const Quorv_FileIO::FileError& e) {
    Take({false, e.what()});
  }
}

void DataManager::LoadLocalPlayerData() {
  PlayerData& record = BoundRecord();
  FlushSaves();
  if (!DataSaveLoad::LoadFileOrKeptCopy(record, S().load_note)) return;
  LogFitted(FitToRange(record));
}

const LoadNote& DataManager::LastLoadNote() { return S().load_note; }

void DataManager::LogFitted(const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  std::string names;
  for (const auto& f : fields) names += (names.empty() ? "" : ", ") + f;
  engine::Log("save: the stored record held values out of range (" + names + "); brought into range");
}

void DataManager::EndFrame() { S().Hand(); }

void DataManager::FlushSaves() {
  State& s = S();
  s.Hand();
  if (!s.writer) return;
  s.writer->Flush();
  PollSaves();
}

void DataManager::PollSaves() {
  State& s = S();
  if (!s.writer) return;
  if (auto r = s.writer->TakeReport()) Take(*r);
}

bool DataManager::SaveFailing() { return S().failing; }

long long DataManager::FileWrites() { return S().writer ? S().writer->WritesDone() : 0; }
