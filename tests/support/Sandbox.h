#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dispatch/Clock.h"

namespace platform::dispatch {
class RunLoop;
}

namespace velmora::testing {

// Gives each test its own settings and documents folders, a manual clock on the main queue and
// a record of console lines; restores everything afterwards.
class Sandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::dispatch::RunLoop& mainLoop();
    void runUntilIdle();
    void advance(double seconds);

    const std::string& root() const { return root_; }
    const std::string& configDir() const { return configDir_; }
    const std::string& documentsDir() const { return documentsDir_; }
    std::vector<std::string> consoleLines() const;

    std::shared_ptr<platform::dispatch::ManualClock> clock;

private:
    std::string root_, configDir_, documentsDir_;
    struct Lines;
    std::shared_ptr<Lines> lines_;
};

// A fresh temporary directory, removed with its content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The names a directory holds, "." and ".." left out, in the order the directory lists them; none
// when it cannot be read.
std::vector<std::string> entriesOf(const std::string& dir);

}  // namespace velmora::testing
