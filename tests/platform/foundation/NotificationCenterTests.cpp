/*
 * Follows notifications from post to observers: matching by name, order of delivery, owners that
 * disappear, and changes made by the observers themselves. Delivery is synchronous, so each test
 * can compare its log or counters as soon as post returns. Most tests build a center of their own,
 * which keeps their observers apart.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"

namespace {

using namespace platform::foundation;

TEST(NotificationCenterTest, DeliversToObserversOfTheNameInTheOrderAdded) {
    NotificationCenter center;
    std::vector<std::string> log;
    center.addObserver("keyboard",
                       [&](const Notification& n) { log.push_back("first:" + n.userInfo.dump()); });
    center.addObserver("other", [&](const Notification&) { log.push_back("other"); });
    center.addObserver("keyboard", [&](const Notification& n) { log.push_back("second:" + n.name); });
    center.post("keyboard", {{"height", 300}});
    // Without a second argument userInfo is JSON null, which the first observer logs as "null".
    center.post("keyboard");
    EXPECT_EQ(log, (std::vector<std::string>{"first:{\"height\":300}", "second:keyboard", "first:null",
                                             "second:keyboard"}));
}

TEST(NotificationCenterTest, ObserversWhoseOwnerIsGoneAreSkipped) {
    NotificationCenter center;
    int ownedCalls = 0, freeCalls = 0;
    auto owner = std::make_shared<int>(0);
    center.addObserver(
        "n", [&](const Notification&) { ++ownedCalls; }, owner);
    center.addObserver("n", [&](const Notification&) { ++freeCalls; });
    center.post("n");
    // The center does not keep the owner alive: once the last shared pointer is gone, the observer
    // is skipped. One post before and two after give 1 owned call and 3 free ones.
    owner.reset();
    center.post("n");
    center.post("n");
    EXPECT_EQ(ownedCalls, 1);
    EXPECT_EQ(freeCalls, 3);
}

TEST(NotificationCenterTest, OwnerThatDiesDuringAPostIsSkippedForTheRest) {
    NotificationCenter center;
    auto owner = std::make_shared<int>(0);
    int laterCalls = 0;
    // The first observer drops the owner in the middle of the post, so ownership has to be checked
    // right before each call and not once when the post begins.
    center.addObserver("n", [&](const Notification&) { owner.reset(); });
    center.addObserver(
        "n", [&](const Notification&) { ++laterCalls; }, owner);
    center.post("n");
    EXPECT_EQ(laterCalls, 0);
}

TEST(NotificationCenterTest, RemoveObserver) {
    NotificationCenter center;
    int a = 0, b = 0;
    const auto tokenA = center.addObserver("n", [&](const Notification&) { ++a; });
    const auto tokenB = center.addObserver("n", [&](const Notification&) { ++b; });
    EXPECT_NE(tokenA, tokenB);
    center.removeObserver(tokenA);
    // Removing a token twice, or one that was never given out, has no effect on the observers that
    // remain.
    center.removeObserver(tokenA);
    center.removeObserver(999999);
    center.post("n");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST(NotificationCenterTest, ObserversMayPostAndRemoveDuringDelivery) {
    NotificationCenter center;
    std::vector<std::string> log;
    // Declared before the observer because the callback captures it by reference and reads it
    // during delivery, when the token has been assigned.
    NotificationCenter::Token self = 0;
    self = center.addObserver("outer", [&](const Notification&) {
        log.push_back("outer");
        center.removeObserver(self);
        center.post("inner");
    });
    center.addObserver("inner", [&](const Notification&) { log.push_back("inner"); });
    // A null callback may be registered; posting to it must do nothing instead of calling an empty
    // function.
    center.addObserver("late", nullptr);
    center.post("outer");
    center.post("outer");
    center.post("late");
    // The observer removes itself and posts again from within its own delivery. The second "outer"
    // post therefore finds nobody and adds neither line.
    EXPECT_EQ(log, (std::vector<std::string>{"outer", "inner"}));
}

TEST(NotificationCenterTest, DefaultCenterIsShared) {
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
