#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "RunNotes.h"

namespace {

const std::string BACK = "no --back-camera given: the card screen has no camera to take a photo with";
const std::string FRONT = "no --front-camera given: the liveness screen has no camera to see a face with";

velmora::VLMRConfig config(std::optional<std::string> product, std::optional<std::string> level) {
    velmora::VLMRConfig c;
    c.product = std::move(product);
    c.serviceLevel = std::move(level);
    return c;
}

// Without cameras: a note for each screen the run opens and waits on, none for a screen it never
// opens or leaves by its back button.
TEST(RunNotesTest, ACameraIsMissedOnlyWhereTheRunNeedsIt) {
    using Actions = std::optional<std::deque<std::string>>;
    struct Case {
        const char* what;
        std::optional<std::string> product, level;
        Actions actions;
        std::vector<std::string> notes;
    };
    const std::vector<Case> cases = {
        {"card, natural road", "01", "62011", std::nullopt, {BACK}},
        {"real-ID card, any level", "06", "1", std::nullopt, {BACK}},
        {"card at a level it refuses", "01", "62000", std::nullopt, {}},
        {"card left at once", "01", "62011", std::deque<std::string>{"back"}, {}},
        {"shutter pressed before leaving", "01", "62010", std::deque<std::string>{"shutter", "back"}, {BACK}},
        {"card screen kept open", "01", "62012", std::deque<std::string>{"torch"}, {BACK}},
        {"liveness, natural road", "00", "62000", std::nullopt, {FRONT}},
        {"liveness at a level it refuses", "00", "62011", std::nullopt, {}},
        {"liveness left at once", "00", "62001", std::deque<std::string>{"back"}, {}},
        {"form, natural road", "02", "62020", std::nullopt, {FRONT}},
        {"form sent without a selfie", "02", "62020", std::deque<std::string>{"send"}, {}},
        {"form's selfie, then waiting", "02", "62020", std::deque<std::string>{"selfie"}, {FRONT}},
        {"form's selfie left", "02", "62020", std::deque<std::string>{"selfie", "back", "ok", "back"}, {}},
        {"identity data without a screen", "02", "62021", std::nullopt, {}},
        {"no product", std::nullopt, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::cameraNotes(config(c.product, c.level), c.actions, false, false), c.notes) << c.what;
    }
    EXPECT_TRUE(host::cameraNotes(config("01", "62011"), std::nullopt, true, false).empty());
    EXPECT_TRUE(host::cameraNotes(config("00", "62000"), std::nullopt, false, true).empty());
}

TEST(RunNotesTest, TheTimeOutSaysWhenTheProductCodeIsOneTheLibraryNeverAnswers) {
    for (const char* known : {"00", "01", "02", "03", "04", "05", "06"}) {
        EXPECT_EQ(host::silenceNote(config(known, "62000")), "") << known;
    }
    const std::string rule = "the library answers nothing for a product code other than \"00\" to \"06\"";
    EXPECT_EQ(host::silenceNote(config("07", "62000")), rule + ", and the request's is another");
    EXPECT_EQ(host::silenceNote(config(" 01", "62011")), rule + ", and the request's is another");
    EXPECT_EQ(host::silenceNote(config(std::nullopt, std::nullopt)), rule + ", and the request has none");
}

}  // namespace
