#pragma once
// Exact JSON text for the files the launcher writes: strings escaped as the stored files expect
// (quotation mark, backslash, \b \t \n \f \r, other controls as \u00xx, everything else as is).
#include <string>
#include <string_view>

namespace orvane {

// How a quoted text escapes its controls: as a JSON string (above), or as error messages show a
// text (\t \n \r, \0, other controls and DEL as \u{x}). Both escape quotation mark and backslash.
enum class QuoteStyle { Json, ErrorMessage };
void append_quoted(std::string& out, std::string_view text, QuoteStyle style);

inline void append_json_string(std::string& out, std::string_view text) { append_quoted(out, text, QuoteStyle::Json); }
std::string json_string_literal(std::string_view text);

}  // namespace orvane
