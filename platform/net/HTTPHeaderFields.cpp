/*
 * Keeps header fields in a plain vector and finds them by a linear search that ignores ASCII case.
 * Both writers check their input first, then look the name up and change the entry they find,
 * adding one only when there is none. Each name therefore has at most one entry, which is why
 * remove can stop after a single erase.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool HTTPHeaderFields::isValidName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed. Excluding
        // NUL here also matters to strchr, which would match it against the set's terminator.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return false;
        return std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
    });
}

bool HTTPHeaderFields::isValidValue(std::string_view value) {
    // The explicit length 3 keeps the NUL in the set; a plain C string would end before it.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::vector<HTTPHeaderFields::Field>::iterator HTTPHeaderFields::find(std::string_view field) {
    return std::find_if(fields_.begin(), fields_.end(),
                        [&](const Field& f) { return sameName(f.first, field); });
}

std::vector<HTTPHeaderFields::Field>::const_iterator HTTPHeaderFields::find(std::string_view field) const {
    return std::find_if(fields_.begin(), fields_.end(),
                        [&](const Field& f) { return sameName(f.first, field); });
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view field) const {
    auto it = find(field);
    if (it == fields_.end()) return std::nullopt;
    return it->second;
}

bool HTTPHeaderFields::setValue(std::optional<std::string> value, std::string_view field) {
    if (!isValidName(field)) return false;
    // Removing a field that is not there still counts as success.
    if (!value) {
        remove(field);
        return true;
    }
    if (!isValidValue(*value)) return false;
    if (auto it = find(field); it != fields_.end()) {
        it->second = std::move(*value);
    } else {
        fields_.emplace_back(std::string(field), std::move(*value));
    }
    return true;
}

bool HTTPHeaderFields::addValue(std::string_view value, std::string_view field) {
    if (!isValidName(field) || !isValidValue(value)) return false;
    if (auto it = find(field); it != fields_.end()) {
        // Adding "b" to a field holding "a" gives "a, b".
        it->second.append(", ").append(value);
    } else {
        fields_.emplace_back(std::string(field), std::string(value));
    }
    return true;
}

void HTTPHeaderFields::remove(std::string_view field) {
    if (auto it = find(field); it != fields_.end()) fields_.erase(it);
}

}  // namespace platform::net
