#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "module/controller/IdValidationViewController.h"
#include "platform/dispatch/RunLoop.h"

namespace velmora {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

// What one later request's callbacks saw.
struct Answer {
    std::string callback;
    std::optional<std::string> message;
    bool onMainQueue;
};

// A host that starts a second verification while the first one's screen is up.
class ScreenOnShowTest : public testing::HostScreenFixture {
protected:
    std::shared_ptr<IdValidationViewController> openForm() {
        auto request = testing::requestFor("02", "62020", "trx-first");
        request->vlmrID->name = "SITI RAHAYU";
        return startShowing<IdValidationViewController>(request);
    }

    VLMRResponseCallback note(std::vector<Answer>& answers, const std::string& name) {
        return [this, &answers, name](const std::shared_ptr<VLMRResponse>& response) {
            answers.push_back({name, response->message, mainLoop().isCurrent()});
        };
    }

    // Starts a request with callbacks of its own and lets the main queue run.
    std::vector<Answer> startAnother(const std::shared_ptr<VLMRRequest>& request) {
        std::vector<Answer> answers;
        vlmr->start(request, note(answers, "complete"), note(answers, "interrupt"), note(answers, "cancel"));
        EXPECT_TRUE(answers.empty()) << "nothing fires before start returns";
        runUntilIdle();
        advance(ViewController::TRANSITION_DURATION);
        return answers;
    }
};

// Before, a second screen's presentation was refused on the console and its host heard nothing.
TEST_F(ScreenOnShowTest, ASecondScreenIsRefusedAtOnceAndTheFirstGoesOn) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    const auto navigation = root->presentedViewController();

    const std::pair<const char*, const char*> screens[] = {
        {"00", "62000"}, {"01", "62011"}, {"02", "62020"}, {"06", nullptr}};
    for (const auto& [product, level] : screens) {
        SCOPED_TRACE(product);
        auto answers = startAnother(
            testing::requestFor(product, level ? std::optional<std::string>(level) : std::nullopt, "trx-second"));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].callback, "interrupt");
        EXPECT_EQ(answers[0].message, "Another verification is in progress.");
        EXPECT_TRUE(answers[0].onMainQueue);
        EXPECT_EQ(root->presentedViewController(), navigation);
        EXPECT_EQ(form->navigationController()->topViewController(), form);
    }
    EXPECT_TRUE(consoleLines().empty());

    // A verification without a screen does not compete for the window.
    auto headless = testing::requestFor("02", "62021", "trx-headless");
    auto answers = startAnother(headless);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].callback, "complete");

    // The first screen still answers through its own callbacks.
    EXPECT_TRUE(fired.empty());
    form->btnBack->sendAction();
    finishTransition();
    runUntilIdle();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_EQ(fired[0].message, "ID Validation Process Canceled");
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // Once it is gone a new verification opens its screen again.
    form.reset();
    auto again = openForm();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(fired.size(), 1u);
}

// A host that chains verifications starts the next one from the first one's callback, which
// fires once the first screen's dismissal has ended.
TEST_F(ScreenOnShowTest, AStartFromTheFirstScreensCallbackOpensTheNextScreen) {
    auto form = openForm();
    ASSERT_NE(form, nullptr);
    std::vector<Answer> next;
    form->cancel = [&, earlier = form->cancel](const std::shared_ptr<VLMRResponse>& response) {
        earlier(response);
        vlmr->start(testing::requestFor("02", "62020", "trx-next"), note(next, "complete"),
                    note(next, "interrupt"), note(next, "cancel"));
    };
    form->btnBack->sendAction();
    finishTransition();
    runUntilIdle();
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_TRUE(next.empty()) << "the next verification was refused";
    auto navigation = std::dynamic_pointer_cast<NavigationController>(root->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto nextForm = std::dynamic_pointer_cast<IdValidationViewController>(navigation->topViewController());
    ASSERT_NE(nextForm, nullptr);
    EXPECT_NE(nextForm, form);
}

}  // namespace
}  // namespace velmora
