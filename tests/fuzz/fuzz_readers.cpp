// The stored-file readers: settings, session hint and game file, chosen by the build.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/unicode_text.h"
#include "core/session_hint.h"
#include "core/settings_file.h"
#include "games/game_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
#if defined(ORVANE_FUZZ_SETTINGS)
    // Whatever reads back must encode again: the next save may not fail on it.
    if (auto config = orvane::launcher_config_from_text(text)) {
        if (!orvane::encode_launcher_config(*config) && orvane::is_valid_utf8(text))
            __builtin_trap();
    }
#elif defined(ORVANE_FUZZ_SESSION_HINT)
    if (auto state = orvane::session_state_from_text(text))
        (void)orvane::encode_session_hint(*state);
#elif defined(ORVANE_FUZZ_GAME_FILE)
    (void)orvane::parse_game_config_text(text);
#endif
    return 0;
}
