#pragma once
// What the game asks of the device it runs on.
#include <string>

namespace engine {

enum class Platform { Desktop, Android, IOS };

Platform CurrentPlatform();
void SetPlatformForTest(Platform p);

// The app's persistent data folder (phones) and its data folder (desktop:
// "<folder of the executable>/dalgona_Data"). Neither is created here.
std::string PersistentDataPath();
std::string AppDataPath();
// Folder of the running executable.
std::string ExecutableFolder();

}  // namespace engine
