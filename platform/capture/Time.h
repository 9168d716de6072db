#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace platform::capture {

// A rational time: `value` / `timescale` seconds, with flags and an epoch, as frame time stamps
// are kept. All arithmetic and comparison is exact in integers; a result that cannot be held
// exactly is rounded (half away from zero) and flagged HAS_BEEN_ROUNDED.
//
// The invalid time (all fields zero) poisons arithmetic: any sum or difference with it is
// invalid. In comparisons an invalid time equals another invalid time and is greater than every
// other time; otherwise negative infinity < numeric times < indefinite < positive infinity.
// Numeric times of different epochs order by epoch first, and their difference is invalid.
struct Time {
    static constexpr std::uint32_t VALID = 1u << 0;
    static constexpr std::uint32_t HAS_BEEN_ROUNDED = 1u << 1;
    static constexpr std::uint32_t POSITIVE_INFINITY = 1u << 2;
    static constexpr std::uint32_t NEGATIVE_INFINITY = 1u << 3;
    static constexpr std::uint32_t INDEFINITE = 1u << 4;
    static constexpr std::int32_t MAX_TIMESCALE = 0x7fffffff;

    std::int64_t value = 0;
    std::int32_t timescale = 0;
    std::uint32_t flags = 0;
    std::int64_t epoch = 0;

    static constexpr Time invalid() { return {}; }
    static constexpr Time zero() { return {0, 1, VALID, 0}; }
    static constexpr Time positiveInfinity() { return {0, 0, VALID | POSITIVE_INFINITY, 0}; }
    static constexpr Time negativeInfinity() { return {0, 0, VALID | NEGATIVE_INFINITY, 0}; }
    static constexpr Time indefinite() { return {0, 0, VALID | INDEFINITE, 0}; }
    // `value` / `timescale` seconds; invalid when the timescale is not positive.
    static Time make(std::int64_t value, std::int32_t timescale, std::int64_t epoch = 0);
    // The nearest time on `preferredTimescale`; NaN gives the invalid time, infinities and values
    // out of range the infinities.
    static Time makeWithSeconds(double seconds, std::int32_t preferredTimescale);

    bool isValid() const { return (flags & VALID) != 0; }
    bool isPositiveInfinity() const { return isValid() && (flags & POSITIVE_INFINITY) != 0; }
    bool isNegativeInfinity() const { return isValid() && (flags & NEGATIVE_INFINITY) != 0; }
    bool isIndefinite() const { return isValid() && (flags & INDEFINITE) != 0; }
    // Valid, finite and definite: a point on a time line.
    bool isNumeric() const {
        return isValid() && (flags & (POSITIVE_INFINITY | NEGATIVE_INFINITY | INDEFINITE)) == 0;
    }
    bool hasBeenRounded() const { return (flags & HAS_BEEN_ROUNDED) != 0; }

    // Seconds as a double: NaN for invalid and indefinite times, +/-infinity for the infinities.
    double seconds() const;
    // The same time on another timescale, rounded when it is not exact there.
    Time convertScale(std::int32_t newTimescale) const;

    // Same timescale: kept. Different timescales: their least common multiple, or MAX_TIMESCALE
    // (rounded) when that is larger; a value too large for 64 bits halves the timescale until it
    // fits, and becomes an infinity when even a timescale of 1 cannot hold it.
    static Time add(const Time& a, const Time& b);
    static Time subtract(const Time& a, const Time& b);
    // -1, 0 or 1 by the ordering above.
    static int compare(const Time& a, const Time& b);

    std::string description() const;

    friend Time operator+(const Time& a, const Time& b) { return add(a, b); }
    friend Time operator-(const Time& a, const Time& b) { return subtract(a, b); }
    // Equality is equality of the times, not of the fields: 1/2 == 2/4.
    friend bool operator==(const Time& a, const Time& b) { return compare(a, b) == 0; }
    friend std::weak_ordering operator<=>(const Time& a, const Time& b) {
        const int c = compare(a, b);
        return c < 0   ? std::weak_ordering::less
               : c > 0 ? std::weak_ordering::greater
                       : std::weak_ordering::equivalent;
    }
};

}  // namespace platform::capture
