#include "json_text.h"

#include <cstdio>

namespace {

struct Utf8Lead {
    std::size_t length;             // bytes in the sequence
    unsigned char low, high;        // the range of its second byte
};

// What a lead byte starts: length 0 for a byte that starts no well-formed
// sequence (stray, overlong, beyond U+10FFFF). The second byte's range also
// rules out surrogates and the overlong forms of three and four bytes.
Utf8Lead LeadOf(unsigned char lead) {
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const Utf8Lead lead = LeadOf(byte(at));
    if (lead.length <= 1) return lead.length;
    if (at + lead.length > text.size() || byte(at + 1) < lead.low || byte(at + 1) > lead.high) return 0;
    for (std::size_t i = 2; i < lead.length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return lead.length;
}

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

void AppendAscii(std::string& json, char c) {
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

}  // namespace

// Bytes that are not UTF-8 (a serial number or a path typed in another
// encoding) become U+FFFD each: strict parsers take the document whole.
std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at);
        if (length == 0)
            json += kReplacementCharacter;
        else if (length == 1)
            AppendAscii(json, text[at]);
        else
            json.append(text, at, length);
        at += length == 0 ? 1 : length;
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
