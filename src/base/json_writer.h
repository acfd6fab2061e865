#pragma once
// Exact JSON text for the files the launcher writes: strings escaped as the stored files expect
// (quotation mark, backslash, \b \t \n \f \r, other controls as \u00xx, everything else as is).
#include <string>
#include <string_view>

namespace orvane {

void append_json_string(std::string& out, std::string_view text);
std::string json_string_literal(std::string_view text);

}  // namespace orvane
