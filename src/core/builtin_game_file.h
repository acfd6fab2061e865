#pragma once
// The game file the launcher seeds at start-up when config/games has none for the connected game.
#include <string>

namespace orvane {

// The built-in config/games/<connected game id>.json text, byte for byte.
std::string builtin_aion_game_file_text();

}  // namespace orvane
