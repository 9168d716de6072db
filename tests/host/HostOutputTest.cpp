/*
 * Checks that a stream fed through HostOutput takes nothing more once it is closed, and that the
 * closing callback may write the last line. The tests print and close, then compare the stream's
 * lines and the callbacks' effects, first on one thread, then with a print racing the close.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostOutput.h"

namespace {

std::vector<std::string> linesOf(const std::ostringstream& stream) {
    std::vector<std::string> lines;
    std::istringstream in(stream.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(HostOutputTest, NothingFollowsTheClosingLine) {
    host::HostOutput output;
    std::ostringstream out;
    int thens = 0;
    EXPECT_TRUE(output.print(out, "first", [&] { ++thens; }));
    int lasts = 0;
    output.close([&] {
        ++lasts;
        out << "no callback within 2.4 s\n";
    });
    EXPECT_FALSE(output.print(out, "complete", [&] { ++thens; }));
    // A second close is ignored: its callback never runs, so `lasts` stays 1.
    output.close([&] { ++lasts; });
    EXPECT_EQ(linesOf(out), (std::vector<std::string>{"first", "no callback within 2.4 s"}));
    EXPECT_EQ(thens, 1) << "a dropped line decides nothing";
    EXPECT_EQ(lasts, 1);
}

TEST(HostOutputTest, ACallbackRacingTheTimeOutEitherComesFirstOrNotAtAll) {
    for (int run = 0; run < 200; ++run) {
        host::HostOutput output;
        std::ostringstream out;
        bool completed = false;
        std::thread library([&] { output.print(out, "complete", [&] { completed = true; }); });
        // Both callbacks touch `completed` without a lock of their own, so the test relies on
        // print and close excluding each other.
        output.close([&] {
            if (!completed) out << "time-out\n";
        });
        library.join();
        const auto lines = linesOf(out);
        ASSERT_EQ(lines.size(), 1u) << out.str();
        EXPECT_EQ(lines[0], completed ? "complete" : "time-out");
    }
}

}  // namespace
