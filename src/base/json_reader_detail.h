/*
 * Gathers the error texts shared by the typed reads, the skipper and the tree parser, so that each
 * of them words the same failure the same way. It also holds a digit test that takes an optional
 * character. The texts are inline constexpr, so every source that includes this header shares one
 * definition of each, and editing one text changes that message on every reader path at once.
 */
#pragma once
// What the reader's sources share (json_reader.cpp and the record reader, tree parser, compact
// writer and value skipper beside it): serde_json's error texts and a digit test.
#include <optional>

#include "base/ascii_text.h"

namespace orvane::json_reader_detail {

inline constexpr const char* kEofValue = "EOF while parsing a value";
inline constexpr const char* kEofObject = "EOF while parsing an object";
inline constexpr const char* kEofList = "EOF while parsing a list";
inline constexpr const char* kEofString = "EOF while parsing a string";
inline constexpr const char* kExpectedValue = "expected value";
inline constexpr const char* kExpectedIdent = "expected ident";
inline constexpr const char* kExpectedColon = "expected `:`";
inline constexpr const char* kObjectCommaOrEnd = "expected `,` or `}`";
inline constexpr const char* kListCommaOrEnd = "expected `,` or `]`";
inline constexpr const char* kKeyMustBeString = "key must be a string";
inline constexpr const char* kTrailingComma = "trailing comma";
inline constexpr const char* kTrailingCharacters = "trailing characters";
inline constexpr const char* kInvalidNumber = "invalid number";
inline constexpr const char* kNumberOutOfRange = "number out of range";
inline constexpr const char* kInvalidEscape = "invalid escape";
inline constexpr const char* kControlCharacter = "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr const char* kLoneSurrogate = "lone leading surrogate in hex escape";
inline constexpr const char* kUnexpectedEndOfHexEscape = "unexpected end of hex escape";
inline constexpr const char* kRecursionLimit = "recursion limit exceeded";

// Takes what peek() returns, so the end of the text counts as not a digit and callers need no
// separate bounds check: is_digit(std::nullopt) is false.
inline bool is_digit(std::optional<unsigned char> c) { return c && is_ascii_digit(*c); }

}  // namespace orvane::json_reader_detail
