// Checks a stages file as the game checks one it is given: every stage, in
// full. The build runs it over the built-in stages, so a bad stage stops the
// build with the message the game would give, and the game need not check
// them again at every start.
//   usage: stage_check STAGES.json [STAMP]   (STAMP: touched when they pass)
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "content/stages.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: stage_check STAGES.json [STAMP]\n");
    return 2;
  }
  try {
    const content::StageBook book = content::LoadStageFile(argv[1]);
    if (argc == 3 && !std::ofstream(argv[2])) {
      std::fprintf(stderr, "stage_check: cannot write %s\n", argv[2]);
      return 1;
    }
    std::printf("stage_check: %s: %zu stages and the special one pass\n", argv[1], book.stages.size());
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "dalgona: the stages cannot be played: %s\n", e.what());
    return 1;
  }
  return 0;
}
