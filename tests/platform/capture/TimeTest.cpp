/*
 * Checks a time type that stores an integer value over an integer timescale, with an epoch and
 * special kinds: invalid, indefinite and the two infinities. The tests go from construction,
 * through ordering and sums, to changes of timescale. Two rules run through them: results stay
 * exact integers where the timescale allows it, and a result that had to be rounded says so
 * through hasBeenRounded. Sums too large for the value lose timescale first and turn infinite only
 * when that no longer helps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/capture/Time.h"

namespace {

using platform::capture::Time;

// The largest value a time can hold. Its negation also fits in 64 bits, so both ends of the range
// can be written without overflow.
constexpr std::int64_t INT64_HIGH = std::numeric_limits<std::int64_t>::max();

TEST(TimeTest, MakeAndSeconds) {
    EXPECT_TRUE(Time::make(1, 30).isNumeric());
    EXPECT_DOUBLE_EQ(Time::make(3, 2).seconds(), 1.5);
    EXPECT_FALSE(Time::make(1, 0).isValid());
    EXPECT_FALSE(Time::make(1, -5).isValid());
    EXPECT_TRUE(std::isnan(Time::invalid().seconds()));
    EXPECT_EQ(Time::positiveInfinity().seconds(), std::numeric_limits<double>::infinity());

    // 0.5 * 600 is exactly 300, so the rounded flag stays clear. A third of 1000 is 333.33, which
    // is stored as 333 and flagged.
    const Time t = Time::makeWithSeconds(0.5, 600);
    EXPECT_EQ(t.value, 300);
    EXPECT_EQ(t.timescale, 600);
    EXPECT_FALSE(t.hasBeenRounded());
    const Time third = Time::makeWithSeconds(1.0 / 3.0, 1000);
    EXPECT_EQ(third.value, 333);
    EXPECT_TRUE(third.hasBeenRounded());
    EXPECT_FALSE(Time::makeWithSeconds(std::nan(""), 600).isValid());
    // 1e300 * 600 is far beyond 64 bits. The result takes the infinity of the matching sign
    // instead of a wrapped integer.
    EXPECT_TRUE(Time::makeWithSeconds(1e300, 600).isPositiveInfinity());
    EXPECT_TRUE(Time::makeWithSeconds(-1e300, 600).isNegativeInfinity());
}

// The list holds zero, both numeric extremes and the other special kinds, because an invalid
// operand must win over each of them, on either side of the operator.
TEST(TimeTest, InvalidTimePoisonsArithmeticAndSortsLast) {
    const Time invalid = Time::invalid();
    const Time valids[] = {Time::make(0, 1),         Time::make(-INT64_HIGH, 1), Time::make(INT64_HIGH, 1),
                           Time::positiveInfinity(), Time::negativeInfinity(),   Time::indefinite()};
    for (const Time& t : valids) {
        SCOPED_TRACE(t.description());
        EXPECT_FALSE((t - invalid).isValid());
        EXPECT_FALSE((invalid - t).isValid());
        EXPECT_FALSE((t + invalid).isValid());
        EXPECT_GT(invalid, t);
        EXPECT_LT(t, invalid);
        EXPECT_GT(t - invalid, Time::make(1, 5));  // the frame-rate test lets such a difference pass
    }
    EXPECT_EQ(invalid, Time::invalid());
    EXPECT_EQ(Time::compare(invalid, invalid), 0);
}

TEST(TimeTest, OrdersKindsOfTime) {
    EXPECT_LT(Time::negativeInfinity(), Time::make(-INT64_HIGH, 1));
    EXPECT_LT(Time::make(INT64_HIGH, 1), Time::indefinite());
    EXPECT_LT(Time::indefinite(), Time::positiveInfinity());
    EXPECT_LT(Time::positiveInfinity(), Time::invalid());
    EXPECT_EQ(Time::positiveInfinity(), Time::positiveInfinity());
    // The epoch is compared before the value: 5 s in epoch 0 comes before 1 s in epoch 1.
    EXPECT_LT(Time::make(5, 1, /*epoch*/ 0), Time::make(1, 1, /*epoch*/ 1));
}

// The expected result is exactly -1, 0 or 1, and the loop below also checks the swapped pair
// against its negation.
struct CompareCase {
    Time a, b;
    int expected;
};

// The cases need integer arithmetic. For 1/3 against 333333333/1000000000 the cross products are
// 1000000000 and 999999999, so the first is greater, though only by a third of a nanosecond.
TEST(TimeTest, ComparesExactlyAcrossTimescales) {
    const CompareCase cases[] = {
        {Time::make(1, 2), Time::make(2, 4), 0},
        {Time::make(1, 3), Time::make(333333333, 1000000000), 1},
        {Time::make(6, 30), Time::make(1, 5), 0},
        {Time::make(199999999, 1000000000), Time::make(1, 5), -1},
        // Values a double cannot tell apart.
        {Time::make(INT64_HIGH, 1000000000), Time::make(INT64_HIGH - 1, 1000000000), 1},
        {Time::make(INT64_HIGH - 1, 999999999), Time::make(INT64_HIGH, 1000000000), 1},
        {Time::make(-7, 3), Time::make(-14, 6), 0},
        {Time::make(-1, 3), Time::make(0, 7), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.description() + " vs " + c.b.description());
        EXPECT_EQ(Time::compare(c.a, c.b), c.expected);
        EXPECT_EQ(Time::compare(c.b, c.a), -c.expected);
    }
}

// Value and timescale are checked as separate fields because compare gives 0 for 1/2 and 2/4, so
// it could not show which timescale a sum ended on.
struct ArithmeticCase {
    Time a, b;
    bool subtract;
    std::int64_t value;
    std::int32_t timescale;
    bool rounded;
};

TEST(TimeTest, AddsAndSubtractsOnACommonTimescale) {
    const ArithmeticCase cases[] = {
        {Time::make(7, 30), Time::make(1, 30), true, 6, 30, false},
        {Time::make(1, 30), Time::make(1, 20), false, 5, 60, false},
        {Time::make(12, 30), Time::make(1, 5), true, 6, 30, false},
        {Time::make(0, 30), Time::make(1, 30), true, -1, 30, false},
        {Time::make(1, 3), Time::make(1, 7), true, 4, 21, false},
    };
    // The common timescale is the least common multiple. For 1/30 + 1/20 it is 60, the values
    // become 2 and 3, and the sum is 5/60. The result is not reduced: 12/30 - 1/5 stays 6/30.
    for (const auto& c : cases) {
        const Time r = c.subtract ? c.a - c.b : c.a + c.b;
        SCOPED_TRACE(r.description());
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.timescale, c.timescale);
        EXPECT_EQ(r.hasBeenRounded(), c.rounded);
    }
    // lcm(600, 1e9) = 3e9 does not fit 32 bits: the result goes to the largest timescale, rounded.
    const Time r = Time::make(1, 600) - Time::make(1, 1000000000);
    EXPECT_EQ(r.timescale, Time::MAX_TIMESCALE);
    EXPECT_TRUE(r.hasBeenRounded());
    // Rounding to the nearest tick moves the result by at most half a tick, which is the tolerance
    // used here.
    EXPECT_NEAR(r.seconds(), 1.0 / 600 - 1e-9, 0.5 / Time::MAX_TIMESCALE);
}

TEST(TimeTest, OverflowHalvesTheTimescaleThenBecomesInfinite) {
    // Two of these add up to 2 * INT64_HIGH halves, which does not fit. Halving the timescale to 1
    // halves the value as well, and it fits again with nothing lost.
    const Time big = Time::make(INT64_HIGH, 2);
    const Time sum = big + big;  // INT64_HIGH seconds: fits on timescale 1
    EXPECT_TRUE(sum.isNumeric());
    EXPECT_EQ(sum.timescale, 1);
    EXPECT_EQ(sum.value, INT64_HIGH);
    // Timescale 1 cannot be halved any further, so an overflow here has only infinity left.
    EXPECT_TRUE((Time::make(INT64_HIGH, 1) + Time::make(1, 1)).isPositiveInfinity());
    // Subtracting 2 matters: -INT64_HIGH - 1 would still be a valid 64-bit integer, while
    // -INT64_HIGH - 2 is not.
    EXPECT_TRUE((Time::make(-INT64_HIGH, 1) - Time::make(2, 1)).isNegativeInfinity());
}

TEST(TimeTest, InfiniteAndIndefiniteArithmetic) {
    const Time one = Time::make(1, 1);
    EXPECT_TRUE((Time::positiveInfinity() - one).isPositiveInfinity());
    EXPECT_TRUE((one - Time::positiveInfinity()).isNegativeInfinity());
    // Infinities that cancel have no meaningful result, so they give invalid, whereas a finite
    // operand leaves an infinity as it is.
    EXPECT_FALSE((Time::positiveInfinity() - Time::positiveInfinity()).isValid());
    EXPECT_FALSE((Time::positiveInfinity() + Time::negativeInfinity()).isValid());
    EXPECT_TRUE((Time::indefinite() - one).isIndefinite());
    EXPECT_FALSE((Time::make(1, 1, 0) - Time::make(1, 1, 1)).isValid());  // different epochs
}

TEST(TimeTest, ConvertScaleRoundsHalfAwayFromZero) {
    EXPECT_EQ(Time::make(1, 3).convertScale(2).value, 1);  // 0.667 -> 1
    EXPECT_EQ(Time::make(1, 4).convertScale(2).value, 1);  // 0.5 -> 1
    // -1/4 on timescale 2 is -0.5, which goes to -1. Rounding half upwards would give 0.
    EXPECT_EQ(Time::make(-1, 4).convertScale(2).value, -1);
    EXPECT_TRUE(Time::make(1, 4).convertScale(2).hasBeenRounded());
    EXPECT_FALSE(Time::make(1, 2).convertScale(4).hasBeenRounded());
    EXPECT_EQ(Time::make(1, 2).convertScale(4).value, 2);
}

}  // namespace
