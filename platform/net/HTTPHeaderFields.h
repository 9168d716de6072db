#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::net {

// HTTP header fields: names compare without regard to case, as HTTP has them, and keep the
// spelling under which they were first set. Fields stay in the order they were first set.
// A name that is not an HTTP token, or a value holding a line break or a NUL, is refused, so no
// caller can smuggle a header line or a second request into what is sent.
// A server decides how many fields an answer has, so a field is found through a hash of its name
// and values grow in place: reading a head costs time in proportion to its size.
class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    std::optional<std::string> value(std::string_view field) const;
    bool contains(std::string_view field) const { return find(field) != NOT_FOUND; }
    // Replaces the field's value; an absent value removes the field. False when refused.
    bool setValue(std::optional<std::string> value, std::string_view field);
    // Appends to an existing value with ", " between, as repeated fields combine. False when refused.
    bool addValue(std::string_view value, std::string_view field);
    // Carries an existing field's value on over a folded line: a space, then `continuation`. False
    // when the field is absent or the text refused.
    bool continueValue(std::string_view continuation, std::string_view field);
    void remove(std::string_view field);

    const std::vector<Field>& fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }

    static bool isValidName(std::string_view name);
    static bool isValidValue(std::string_view value);

private:
    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);

    std::size_t find(std::string_view field) const;

    std::vector<Field> fields_;
    // Lower-case name to position in `fields_`.
    std::unordered_map<std::string, std::size_t> positions_;
};

}  // namespace platform::net
