/*
 * Validates HTTP header fields, stores them in order and looks them up without regard to case.
 * Each field lives in fields_, and positions_ maps its lower-cased name to its index there, so
 * adding or removing a field must change both together. The setters check their input before
 * touching either, so a refused call leaves the fields as they were.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>
#include <cstring>

namespace platform::net {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), lower);
    return key;
}

}  // namespace

bool HTTPHeaderFields::isValidName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        // Refusing NUL here matters for the next test too: strchr would match it against the
        // terminator of its list.
        if (u <= 0x20 || u >= 0x7f) return false;
        return std::strchr("\"(),/:;<=>?@[\\]{}", c) == nullptr;
    });
}

bool HTTPHeaderFields::isValidValue(std::string_view value) {
    // The length is given because the literal, read as a C string, would end before its NUL.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::size_t HTTPHeaderFields::find(std::string_view field) const {
    auto it = positions_.find(lowered(field));
    return it == positions_.end() ? NOT_FOUND : it->second;
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view field) const {
    auto at = find(field);
    if (at == NOT_FOUND) return std::nullopt;
    return fields_[at].second;
}

bool HTTPHeaderFields::setValue(std::optional<std::string> value, std::string_view field) {
    if (!isValidName(field)) return false;
    if (!value) {
        remove(field);
        return true;
    }
    if (!isValidValue(*value)) return false;
    // A new entry's index is the current size, so this must run before emplace_back; for a known
    // name try_emplace keeps the old index.
    auto [it, added] = positions_.try_emplace(lowered(field), fields_.size());
    if (added) {
        fields_.emplace_back(std::string(field), std::move(*value));
    } else {
        fields_[it->second].second = std::move(*value);
    }
    return true;
}

bool HTTPHeaderFields::addValue(std::string_view value, std::string_view field) {
    if (!isValidName(field) || !isValidValue(value)) return false;
    auto [it, added] = positions_.try_emplace(lowered(field), fields_.size());
    if (added) {
        fields_.emplace_back(std::string(field), std::string(value));
    } else {
        fields_[it->second].second.append(", ").append(value);
    }
    return true;
}

bool HTTPHeaderFields::continueValue(std::string_view continuation, std::string_view field) {
    if (!isValidValue(continuation)) return false;
    auto at = find(field);
    if (at == NOT_FOUND) return false;
    fields_[at].second.append(" ").append(continuation);
    return true;
}

void HTTPHeaderFields::remove(std::string_view field) {
    auto it = positions_.find(lowered(field));
    if (it == positions_.end()) return;
    const std::size_t at = it->second;
    positions_.erase(it);
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(at));
    for (auto& [name, position] : positions_) {
        // Erasing shifts later fields down by one: with index 1 gone, the field at 2 is now at 1.
        if (position > at) --position;
    }
}

}  // namespace platform::net
