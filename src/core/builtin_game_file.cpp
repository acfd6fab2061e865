#include "core/builtin_game_file.h"

#include "deployment.h"
#include "platform/json_writer.h"

namespace orvane {

std::string builtin_aion_game_file_text() {
    auto q = [](std::string_view text) { return platform::json_string_literal(text); };
    const std::string ip = deployment::kGameServerIp;
    std::string t;
    t += "{\n";
    t += "  \"id\": " + q(deployment::kConnectedGameId) + ",\n";
    t += "  \"title\": \"Aion\",\n";
    t += "  \"subtitle\": \"ORVANE RU-1\",\n";
    t += "  \"status\": \"active\",\n";
    t += "  \"blocked\": false,\n";
    t += "  \"clientRoot\": \"..\\\\Orvane_Aion\\\\Client\",\n";
    t += "  \"serverRoot\": \"..\\\\Orvane_Aion\\\\Server\",\n";
    t += "  \"dockerContainer\": \"orvane-aion-mysql\",\n";
    t += "  \"databasePort\": 3306,\n";
    t += "  \"loginPort\": 2106,\n";
    t += "  \"gsAuthPort\": 9014,\n";
    t += "  \"gamePort\": 7777,\n";
    t += "  \"defaultAccount\": \"orvane\",\n";
    t += "  \"serverHost\": " + q(ip) + ",\n";
    t += "  \"clientPackageUrl\": " + q("https://" + std::string(deployment::kProductionHost) + "/download/aion/orvane-aion-client.zip") + ",\n";
    t += "  \"clientPackageChecksum\": \"\",\n";
    t += "  \"clientLaunchModes\": [\n";
    t += "    {\n";
    t += "      \"id\": \"orvaneLocalLauncher\",\n";
    t += "      \"title\": \"ORVANE Game Launcher\",\n";
    t += "      \"cwd\": \"..\\\\Orvane_Aion\\\\Client\",\n";
    t += "      \"exe\": \"..\\\\Orvane_Aion\\\\Client\\\\OrvaneLocalLauncher.exe\",\n";
    t += "      \"primary\": true,\n";
    t += "      \"args\": [],\n";
    t += "      \"env\": {\n";
    t += "        \"ORVANE_LS_IP\": " + q(ip) + ",\n";
    t += "        \"ORVANE_LS_PORT\": \"2106\"\n";
    t += "      }\n";
    t += "    },\n";
    t += "    {\n";
    t += "      \"id\": \"directAionBin\",\n";
    t += "      \"title\": \"Direct Aion client\",\n";
    t += "      \"cwd\": \"..\\\\Orvane_Aion\\\\Client\\\\bin32\",\n";
    t += "      \"exe\": \"..\\\\Orvane_Aion\\\\Client\\\\bin32\\\\AION.bin\",\n";
    t += "      \"primary\": false,\n";
    t += "      \"args\": [" + q("-ip:" + ip) + ", \"-port:2106\", \"-cc:1\", \"-lang:enu\", \"-ingameshop\"],\n";
    t += "      \"requiresConfirmation\": true,\n";
    t += "      \"warning\": \"Direct launch requires a compatible client package.\"\n";
    t += "    }\n";
    t += "  ]\n";
    t += "}\n";
    return t;
}

}  // namespace orvane
