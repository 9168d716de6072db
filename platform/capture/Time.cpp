/*
 * Does exact arithmetic on rational times in 128-bit integers and narrows to 64 bits at the end.
 * Sums, differences and timescale changes end in fromRational(), which finds a timescale the value
 * fits and sets the rounding flag; combine() settles invalid, indefinite and infinite operands
 * before that. Those kinds are built with a timescale of 0, so each path must sort them out before
 * it divides or cross-multiplies.
 */
#include "platform/capture/Time.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>

namespace platform::capture {

namespace {

__extension__ typedef __int128 Int128;

constexpr Int128 INT64_HIGH = std::numeric_limits<std::int64_t>::max();
constexpr Int128 INT64_LOW = std::numeric_limits<std::int64_t>::min();

Int128 magnitude(Int128 x) { return x < 0 ? -x : x; }

// round(num * scale / den), half away from zero, for den > 0. Callers keep |num| below 2^96 and
// scale below 2^31, so the product stays inside 128 bits.
Int128 scaleRounded(Int128 num, Int128 scale, Int128 den, bool& exact) {
    const Int128 product = num * scale;
    Int128 quotient = product / den;
    const Int128 remainder = product % den;
    exact = remainder == 0;
    // The sign comes from the product because the quotient may already be 0: -1/2 divides to 0
    // with remainder -1, and 2 * 1 >= 2 makes it -1.
    if (2 * magnitude(remainder) >= den) quotient += product < 0 ? -1 : 1;
    return quotient;
}

// num/den seconds on `timescale`, halving the timescale while the value does not fit 64 bits.
Time fromRational(Int128 num, Int128 den, std::int32_t timescale, std::int64_t epoch, bool rounded) {
    bool exact = true;
    Int128 value = scaleRounded(num, timescale, den, exact);
    while (value > INT64_HIGH || value < INT64_LOW) {
        if (timescale == 1) return num > 0 ? Time::positiveInfinity() : Time::negativeInfinity();
        timescale /= 2;
        // Starts again from num/den, so the rounding of earlier attempts does not add up. For
        // INT64_MAX/2 + INT64_MAX/2 the value is too large on timescale 2, while timescale 1 holds
        // INT64_MAX exactly and leaves the flag unset.
        value = scaleRounded(num, timescale, den, exact);
    }
    std::uint32_t flags = Time::VALID;
    if (rounded || !exact) flags |= Time::HAS_BEEN_ROUNDED;
    return Time{static_cast<std::int64_t>(value), timescale, flags, epoch};
}

// The order of the kinds of time; numeric times are told apart further.
int rank(const Time& t) {
    if (!t.isValid()) return 4;
    if (t.isPositiveInfinity()) return 3;
    if (t.isIndefinite()) return 2;
    if (t.isNegativeInfinity()) return 0;
    return 1;
}

Time combine(const Time& a, const Time& b, bool subtracting) {
    if (!a.isValid() || !b.isValid()) return Time::invalid();
    if (a.isIndefinite() || b.isIndefinite()) return Time::indefinite();
    // Subtracting an infinity counts as adding the opposite one, so the checks below serve both
    // operations: +infinity minus +infinity sets bNegative and is invalid.
    const bool bPositive = subtracting ? b.isNegativeInfinity() : b.isPositiveInfinity();
    const bool bNegative = subtracting ? b.isPositiveInfinity() : b.isNegativeInfinity();
    if (a.isPositiveInfinity() || a.isNegativeInfinity() || bPositive || bNegative) {
        if ((a.isPositiveInfinity() && bNegative) || (a.isNegativeInfinity() && bPositive))
            return Time::invalid();
        return a.isPositiveInfinity() || bPositive ? Time::positiveInfinity() : Time::negativeInfinity();
    }
    if (a.epoch != b.epoch) return Time::invalid();

    std::int32_t timescale = a.timescale;
    if (a.timescale != b.timescale) {
        // The product of two timescales stays below 2^62, so the multiple cannot overflow 64 bits.
        // 600 and 1000 give 3000.
        const std::int64_t common =
            std::lcm(static_cast<std::int64_t>(a.timescale), static_cast<std::int64_t>(b.timescale));
        timescale = common <= Time::MAX_TIMESCALE ? static_cast<std::int32_t>(common) : Time::MAX_TIMESCALE;
    }
    // Each product stays within 2^94 and the sum within 2^95, inside the bound scaleRounded() asks
    // for. For 1/2 + 1/3 this is (3 + 2) / 6, which on timescale 6 gives 5/6.
    const Int128 left = static_cast<Int128>(a.value) * b.timescale;
    const Int128 right = static_cast<Int128>(b.value) * a.timescale;
    const Int128 num = subtracting ? left - right : left + right;
    const Int128 den = static_cast<Int128>(a.timescale) * b.timescale;
    return fromRational(num, den, timescale, a.epoch, a.hasBeenRounded() || b.hasBeenRounded());
}

}  // namespace

Time Time::make(std::int64_t value, std::int32_t timescale, std::int64_t epoch) {
    if (timescale <= 0) return invalid();
    return Time{value, timescale, VALID, epoch};
}

Time Time::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    if (preferredTimescale <= 0 || std::isnan(seconds)) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    std::int32_t timescale = preferredTimescale;
    // 2^63 as a double; anything at or beyond it does not fit a 64-bit value.
    constexpr double LIMIT = 9223372036854775808.0;
    double scaled = seconds * timescale;
    // 1e17 seconds on 600 is 6e19, too large, so the timescale goes to 300, 150 and then 75, where
    // 7.5e18 fits. Casting a double outside the 64-bit range would be undefined behaviour.
    while (std::fabs(scaled) >= LIMIT) {
        if (timescale == 1) return seconds > 0 ? positiveInfinity() : negativeInfinity();
        timescale /= 2;
        scaled = seconds * timescale;
    }
    const double rounded = std::round(scaled);
    std::uint32_t flags = VALID;
    if (rounded != scaled) flags |= HAS_BEEN_ROUNDED;
    return Time{static_cast<std::int64_t>(rounded), timescale, flags, 0};
}

double Time::seconds() const {
    if (!isValid() || isIndefinite()) return std::numeric_limits<double>::quiet_NaN();
    if (isPositiveInfinity()) return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity()) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(value) / timescale;
}

Time Time::convertScale(std::int32_t newTimescale) const {
    if (!isNumeric()) return *this;
    if (newTimescale <= 0) return invalid();
    if (newTimescale == timescale) return *this;
    // The rounded flag sticks: 1/3 on 10 becomes 3/10 rounded, and that on 30 is an exact 9/30,
    // still flagged.
    return fromRational(value, timescale, newTimescale, epoch, hasBeenRounded());
}

Time Time::add(const Time& a, const Time& b) { return combine(a, b, false); }

Time Time::subtract(const Time& a, const Time& b) { return combine(a, b, true); }

int Time::compare(const Time& a, const Time& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra != 1) return 0;
    if (a.epoch != b.epoch) return a.epoch < b.epoch ? -1 : 1;
    // Cross-multiplying avoids a division that would round: 1/2 and 2/4 both give 4. The order
    // holds for positive timescales, which make() insists on.
    const Int128 left = static_cast<Int128>(a.value) * b.timescale;
    const Int128 right = static_cast<Int128>(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

std::string Time::description() const {
    if (!isValid()) return "invalid";
    if (isPositiveInfinity()) return "+infinity";
    if (isNegativeInfinity()) return "-infinity";
    if (isIndefinite()) return "indefinite";
    char text[96];
    std::snprintf(text, sizeof text, "%lld/%d%s", static_cast<long long>(value), timescale,
                  hasBeenRounded() ? " (rounded)" : "");
    std::string out = text;
    if (epoch != 0) out += " epoch " + std::to_string(epoch);
    return out;
}

}  // namespace platform::capture
