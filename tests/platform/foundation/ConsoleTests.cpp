/*
 * Replacing the console sink returns the one installed before, still callable, so a caller can
 * pass lines on to it and later put it back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Console.h"

namespace {

using platform::foundation::Console;

TEST(ConsoleTest, SinkCapturesLinesAndCanBeRestored) {
    std::vector<std::string> first, second;
    auto previous = Console::setSink([&](const std::string& line) { first.push_back(line); });
    Console::log("one");
    auto mine = Console::setSink([&](const std::string& line) { second.push_back(line); });
    Console::log("two");
    ASSERT_TRUE(mine);
    mine("three");
    // Both lambdas refer to local vectors, so the earlier sink must be back before those vectors
    // are destroyed.
    Console::setSink(previous);
    EXPECT_EQ(first, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(second, std::vector<std::string>{"two"});
}

}  // namespace
