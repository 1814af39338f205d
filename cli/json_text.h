#pragma once
// The few pieces of JSON that --json needs, as text.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// A JSON string: quoted, with quotes, backslashes and control characters
// escaped. The text is UTF-8 and stays so.
std::string JsonString(const std::string& text);

// The value, or null when `present` is false.
std::string JsonStringOrNull(const std::string& text, bool present);
std::string JsonNumberOrNull(std::uint32_t number, bool present);
std::string JsonBool(bool value);

// An object of members whose values are already JSON, in the given order.
std::string JsonObject(std::initializer_list<std::pair<const char*, std::string>> members);
std::string JsonArray(const std::vector<std::string>& values);
