// The driver's line reader alone, with the game's own commands known, at the
// speed of a parser: the whole-game target plays each input, so it sees few
// lines a minute. A line that reads back must read the same when written
// again as its words, one space apart; a line that does not must say why.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ads/ads.h"
#include "app/game_scene.h"
#include "engine/driver.h"
#include "engine/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RegisterGameDriver();
  ads::RegisterAdDriverCommands();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream lines(std::string((const char*)data, size));
  std::string text;
  int number = 0;
  while (std::getline(lines, text)) {
    engine::ScriptLine line;
    std::string error;
    if (!engine::Driver::ParseLine(text, ++number, line, error)) {
      if (error.empty()) __builtin_trap();
      continue;
    }
    if (!error.empty() || line.number != number) __builtin_trap();
    if (line.command.empty()) {
      if (!line.args.empty()) __builtin_trap();
      continue;
    }
    std::string again = line.command;
    for (const auto& a : line.args) again += " " + a;
    engine::ScriptLine reread;
    if (!engine::Driver::ParseLine(again, number, reread, error)) __builtin_trap();
    if (reread.command != line.command || reread.args != line.args) __builtin_trap();
  }
  engine::TakeLogLines();
  return 0;
}
