#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// HTTP header fields: names compare without regard to case, as HTTP has them, and keep the
// spelling under which they were first set. Fields stay in the order they were first set.
// A name that is not an HTTP token, or a value holding a line break or a NUL, is refused, so no
// caller can smuggle a header line or a second request into what is sent.
class HTTPHeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    std::optional<std::string> value(std::string_view field) const;
    bool contains(std::string_view field) const { return value(field).has_value(); }
    // Replaces the field's value; an absent value removes the field. False when refused.
    bool setValue(std::optional<std::string> value, std::string_view field);
    // Appends to an existing value with ", " between, as repeated fields combine. False when refused.
    bool addValue(std::string_view value, std::string_view field);
    void remove(std::string_view field);

    const std::vector<Field>& fields() const { return fields_; }
    std::size_t size() const { return fields_.size(); }
    bool empty() const { return fields_.empty(); }

    static bool isValidName(std::string_view name);
    static bool isValidValue(std::string_view value);

private:
    std::vector<Field>::iterator find(std::string_view field);
    std::vector<Field>::const_iterator find(std::string_view field) const;

    std::vector<Field> fields_;
};

}  // namespace platform::net
