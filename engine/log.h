#pragma once
// The debug log: plain lines. Tests and the headless driver read them back.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

void Log(std::string_view line);
// Lines logged since the last call (and forgets them).
std::vector<std::string> TakeLogLines();
// Also copy every line to stderr (the window build does; tests do not).
void SetLogEcho(bool echo);

}  // namespace engine
