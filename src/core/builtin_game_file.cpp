/*
 * Builds the built-in game file text by filling a fixed JSON template with deployment values. Each
 * placeholder is replaced by a JSON string literal, so the template stays JSON whatever the values
 * hold.
 */
#include "core/builtin_game_file.h"

#include <string_view>
#include <utility>

#include "base/json_string_quote.h"
#include "deployment.h"

namespace orvane {
namespace {

// The file as it is written; each @NAME@ stands for a JSON string literal of a deployment value.
constexpr std::string_view kGameFileTemplate = R"({
  "id": @ID@,
  "title": "Aion",
  "subtitle": "ORVANE RU-1",
  "status": "active",
  "blocked": false,
  "clientRoot": "..\\Orvane_Aion\\Client",
  "serverRoot": "..\\Orvane_Aion\\Server",
  "dockerContainer": "orvane-aion-mysql",
  "databasePort": 3306,
  "loginPort": 2106,
  "gsAuthPort": 9014,
  "gamePort": 7777,
  "defaultAccount": "orvane",
  "serverHost": @IP@,
  "clientPackageUrl": @PACKAGE_URL@,
  "clientPackageChecksum": "",
  "clientLaunchModes": [
    {
      "id": "orvaneLocalLauncher",
      "title": "ORVANE Game Launcher",
      "cwd": "..\\Orvane_Aion\\Client",
      "exe": "..\\Orvane_Aion\\Client\\OrvaneLocalLauncher.exe",
      "primary": true,
      "args": [],
      "env": {
        "ORVANE_LS_IP": @IP@,
        "ORVANE_LS_PORT": "2106"
      }
    },
    {
      "id": "directAionBin",
      "title": "Direct Aion client",
      "cwd": "..\\Orvane_Aion\\Client\\bin32",
      "exe": "..\\Orvane_Aion\\Client\\bin32\\AION.bin",
      "primary": false,
      "args": [@IP_ARG@, "-port:2106", "-cc:1", "-lang:enu", "-ingameshop"],
      "requiresConfirmation": true,
      "warning": "Direct launch requires a compatible client package."
    }
  ]
}
)";

}  // namespace

std::string builtin_aion_game_file_text() {
    // The template writes its @NAME@ markers without quotes, so each literal must supply its own
    // quotes.
    auto q = [](std::string_view text) { return json_string_literal(text); };
    const std::string ip = deployment::kGameServerIp;
    const std::pair<std::string_view, std::string> values[] = {
        {"@ID@", q(deployment::kConnectedGameId)},
        {"@IP@", q(ip)},
        {"@IP_ARG@", q("-ip:" + ip)},
        {"@PACKAGE_URL@",
         q("https://" + std::string(deployment::kProductionHost) + "/download/aion/orvane-aion-client.zip")},
    };
    std::string text;
    // One pass from left to right, so a value is never searched again for names.
    for (std::size_t i = 0; i < kGameFileTemplate.size();) {
        bool replaced = false;
        for (const auto& [name, value] : values) {
            // No name is a prefix of another: @IP@ has @ where @IP_ARG@ has _. Because of this,
            // the order in which names are tried does not change the result.
            if (kGameFileTemplate.substr(i, name.size()) == name) {
                text += value;
                i += name.size();
                replaced = true;
                break;
            }
        }
        // Text that starts no name is copied one character at a time, so a lone @ passes through.
        if (!replaced)
            text += kGameFileTemplate[i++];
    }
    return text;
}

}  // namespace orvane
