/*
 * Passes Instance calls to the installed finder; null until one is set.
 */
#include "carving/carving_host.h"

namespace {
CarvingHost* (*g_finder)() = nullptr;
}

CarvingHost* CarvingHost::Instance() { return g_finder ? g_finder() : nullptr; }
void CarvingHost::SetFinder(CarvingHost* (*finder)()) { g_finder = finder; }
