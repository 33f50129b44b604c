// JSON text written straight into a buffer, for the lines the probe writes
// most (a hello each): strings escaped as nlohmann-json escapes them, so a
// line reads the same whichever way it was built, and numbers without a
// detour through a JSON object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace probe {

// `text` with each well-formed UTF-8 sequence as it is and each byte that
// is not part of one as the character of its own number (U+0080 to
// U+00FF): always valid UTF-8, and unchanged when it was.
void AppendUtf8(std::string& out, std::string_view text);

// `text` as a JSON string (quoted and escaped), read as AppendUtf8 reads it.
void AppendJsonString(std::string& out, std::string_view text);

// `bytes` with each byte the character of its own number (U+0000 to
// U+00FF), as UTF-8, neither quoted nor escaped.
void AppendLatin1(std::string& out, std::string_view bytes);

// `bytes` as a JSON string with each byte the character of its own number
// (U+0000 to U+00FF): no byte lost or altered, and a script gets them back
// by encoding the string as Latin-1.
void AppendLatin1String(std::string& out, std::string_view bytes);

// A whole number in decimal.
void AppendNumber(std::string& out, std::uint64_t value);

}  // namespace probe
