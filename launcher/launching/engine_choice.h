#pragma once
// Which program stands for the launcher's OpenGL engine and its software engine. The
// engine files of the game folder win when present; otherwise the program the player
// chose (an engine found on PATH or in /usr/games, or any program picked by hand) is
// started. The choice is kept in the per-user store.
#include <string>
#include <vector>

#include "platform/engine_programs.h"

namespace ost {

enum class LaunchKind;

inline constexpr const char* kEngineChoiceKey = "Software\\Ambrel\\Ostrand\\Engines";
inline constexpr const char* kOpenGlEngineValue = "OpenGL";
inline constexpr const char* kSoftwareEngineValue = "Software";

struct EngineChoice {
    std::string openGl;    // program path; empty: none chosen
    std::string software;  // program path; empty: none chosen
};

EngineChoice LoadEngineChoice();
void SaveEngineChoice(const EngineChoice& choice);

// The engine file of the game folder for kind and renderer ("glvarn.exe", ...); empty for
// a renderer that names none.
std::string EngineFileName(LaunchKind kind, int renderer);

struct ResolvedEngine {
    std::string program;  // the path to start; empty when the renderer names no engine
    platform::EngineFamily family = platform::EngineFamily::Classic;
    bool gameFolderFile = false;  // the engine file of the game folder itself
};

// The game folder's engine file when it exists (or when nothing was chosen: its start
// then fails as a missing engine does); else the chosen program for the renderer.
ResolvedEngine ResolveEngine(LaunchKind kind, int renderer, const EngineChoice& choice);

// The programs the player may choose from: the chosen ones first (when not found by the
// search), then every engine found on PATH and in /usr/games.
std::vector<std::string> EngineCandidates(const EngineChoice& choice);

}  // namespace ost
