#include "json_text.h"

#include <cstdio>

std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': json += "\\\""; break;
            case '\\': json += "\\\\"; break;
            case '\n': json += "\\n"; break;
            case '\r': json += "\\r"; break;
            case '\t': json += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    json += escaped;
                } else {
                    json += c;
                }
        }
    }
    return json + "\"";
}

std::string JsonStringOrNull(const std::string& text, bool present) { return present ? JsonString(text) : "null"; }

std::string JsonNumberOrNull(std::uint32_t number, bool present) {
    return present ? std::to_string(number) : "null";
}

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string JsonObject(std::initializer_list<std::pair<const char*, std::string>> members) {
    std::string json = "{";
    for (const auto& [name, value] : members) {
        if (json.size() > 1) json += ", ";
        json += JsonString(name) + ": " + value;
    }
    return json + "}";
}

std::string JsonArray(const std::vector<std::string>& values) {
    std::string json = "[";
    for (const std::string& value : values) {
        if (json.size() > 1) json += ", ";
        json += value;
    }
    return json + "]";
}
