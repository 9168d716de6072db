/*
 * Tests the card screen's verdict on a photo from the shutter to the callback it fires. A test
 * opens the screen with a product and a level, scripts the text lines and faces to be found, and
 * takes a photo. The photo then ends in a refusal alert with the camera running again, or in a
 * success mark followed by the dismissal and one complete callback. Time moves only by advance(),
 * so pending reports, the success second and the dismissal can each be stopped halfway. A
 * parameterized table covers the rules, and single tests cover languages, errors, overlapping
 * photos, storage failure and going back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CardScreenTestSupport.h"
#include "platform/capture/Photo.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Base64.h"
#include "platform/ui/NamedImage.h"

namespace velmora {
namespace {

using platform::ui::ViewController;
using platform::vision::ScriptedFaceLandmarksDetector;
using testing::CardScreenFixture;
using LineBlocks = std::vector<std::vector<std::string>>;

// Compared with the alert's text as a whole, line break included.
const std::string NOT_PROPER = "It is not a proper E-KTP image,\nplease try again.";
const std::string COPIED = "Copied E-KTP is not acceptable,\nplease try again.";
const std::string NOT_PROPER_ID = "Ini bukan gambar E-KTP yang baik,\nsilakan coba lagi.";
const std::string COPIED_ID = "Salinan E-KTP tidak dapat diterima,\nsilakan coba lagi.";

// Adds to the card screen fixture the two possible ends of a photo, refusal() and handedBack(), so
// that the tests check the state around a verdict as well as the verdict itself.
class CardJudgementTest : public CardScreenFixture {
protected:
    // Takes effect for photos taken afterwards. The empty list is spelled out with its type
    // because both arms of the conditional need the same one.
    void withFace(bool face) {
        faces->setObservations(face ? std::vector{ScriptedFaceLandmarksDetector::face({0.3, 0.3, 0.3, 0.3})}
                                    : std::vector<platform::vision::FaceObservation>{});
    }
    // The refusal shown for the last photo: the alert's message, with the state a refusal leaves.
    std::optional<std::string> refusal() {
        // Without an alert nothing is checked here and the empty result goes to the caller, whose
        // comparison with the expected text then fails.
        auto message = alertMessage();
        if (message) {
            EXPECT_TRUE(screen->tempOCR.empty());
            EXPECT_TRUE(screen->session->isRunning());
            EXPECT_FALSE(spinnerShown());
            EXPECT_FALSE(screen->indicatorLoading->isAnimating());
            EXPECT_TRUE(screen->imgPicture->image().has_value());  // the refused photo stays shown
            EXPECT_EQ(alertOnShow()->title(), "");
        }
        return message;
    }
    // Checks the hand-back of an accepted photo and returns its parameters.
    nlohmann::json handedBack() {
        // Call this once, straight after an accepted photo and before time moves, because it plays
        // the ending through: 0.9 + 0.1 seconds of success mark, then the dismissal, then the
        // callback.
        EXPECT_FALSE(screen->session->isRunning());
        EXPECT_FALSE(spinnerShown());
        EXPECT_TRUE(testing::sameImage(
            screen->imgSuccess->image(),
            platform::ui::imageNamed("vlmr_ic_success.png", platform::foundation::Bundle::library())));
        EXPECT_EQ(IdRecognizeViewControllerTestPeer::remainingTime(*screen), 1);
        advance(0.9);
        EXPECT_TRUE(fired.empty());  // the success mark shows for one second
        advance(0.1);
        EXPECT_TRUE(fired.empty());  // and the dismissal runs before `complete`
        advance(ViewController::TRANSITION_DURATION);
        // Leaves before fired[0] is read, which would be out of range if nothing had fired; the
        // caller gets a null JSON value.
        if (fired.size() != 1 || fired[0].callback != "complete") {
            ADD_FAILURE() << "expected exactly one complete";
            return {};
        }
        EXPECT_FALSE(fired[0].screenStillPresented);
        EXPECT_EQ(fired[0].response, screen->response);
        EXPECT_FALSE(fired[0].message.has_value());
        EXPECT_EQ(fired[0].data["trxId"], "trx-9");
        // Waits well past the end to show that the countdown does not complete a second time.
        advance(5.0);
        EXPECT_EQ(fired.size(), 1u);
        // The parameters travel as JSON text inside the payload, so they need a parse of their
        // own.
        return nlohmann::json::parse(fired[0].data["params"].get<std::string>());
    }
};

// --- the decision table

struct RuleCase {
    // The name becomes part of the test's name, so it has to be unique and made of letters, digits
    // and underscores.
    std::string name;
    std::string product;
    std::string level;
    // The outer list holds the text blocks, each inner one the lines of its block.
    LineBlocks lines;
    bool face;
    bool coloured;
    std::optional<std::string> refusal;  // none: accepted
};

// GoogleTest finds this by argument type and prints the case's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class CardRuleTest : public CardJudgementTest, public ::testing::WithParamInterface<RuleCase> {};

// Runs one row of the table: script the findings, take one photo, then check either the refusal or
// the complete hand-back with the stored file.
TEST_P(CardRuleTest, APhotoIsJudgedByItsLevelsRuleOnItsOwnFindings) {
    const RuleCase& c = GetParam();
    ASSERT_NE(open(c.product, c.level), nullptr);
    recognizer->setLines(c.lines);
    withFace(c.face);
    shoot(c.coloured ? testing::colouredPhoto() : testing::greyPhoto());
    // Counted before the verdict is looked at, so the rows that accept anything also prove that
    // both examinations ran exactly once.
    EXPECT_EQ(recognizer->processCount(), 1u);  // the examinations run in every mode
    EXPECT_EQ(faces->performCount(), 1u);

    if (c.refusal) {
        EXPECT_EQ(refusal(), c.refusal);
        EXPECT_TRUE(fired.empty());
        return;
    }
    EXPECT_EQ(alertOnShow(), nullptr);
    const nlohmann::json params = handedBack();
    const std::string saved = documentsDir() + "/idImage.jpg";
    ASSERT_TRUE(std::filesystem::exists(saved));
    // Product "06" gets the location of the stored file and nothing else; the other product gets
    // the picture itself as Base64 text.
    if (c.product == "06") {
        EXPECT_EQ(params, nlohmann::json({{"idImagePath", "file://" + saved}}));
    } else {
        ASSERT_TRUE(params.contains("idImage"));
        const auto jpeg = platform::graphics::base64Decode(params["idImage"].get<std::string>());
        ASSERT_TRUE(jpeg && jpeg->size() > 2);
        // FF D8 are the two bytes every JPEG file begins with.
        EXPECT_EQ((*jpeg)[0], 0xFF);
        EXPECT_EQ((*jpeg)[1], 0xD8);
    }
}

// NIK_BH spreads the labels over two blocks and adds an unrelated line, so the labels must be
// found across blocks.
const LineBlocks NIK = {{"NIK"}};
const LineBlocks BH = {{"Berlaku Hingga"}};
const LineBlocks NIK_BH = {{"PROVINSI", "NIK"}, {"Berlaku Hingga"}};

// Level 62011 takes the validity line alone, or "NIK" with a face; 62012 wants all three; 62010
// and product "06" take anything, even a grey photo. Both stricter levels look at the findings
// before the colour: adv_nothing is grey as well, yet is refused as not proper and not as copied.
// The validity label also counts when spelled by first letters, as "Bu eh ri li ak ku uk" gives
// B-e-r-l-a-k-u, or by last letters, as "aH bi cn dg eg fa" gives H-i-n-g-g-a.
INSTANTIATE_TEST_SUITE_P(
    Levels, CardRuleTest,
    ::testing::Values(
        RuleCase{"med_validity_line_alone", "01", "62011", BH, false, true, std::nullopt},
        RuleCase{
            "med_validity_by_initials", "01", "62011", {{"Bu eh ri li ak ku uk"}}, false, true, std::nullopt},
        RuleCase{"med_validity_by_finals", "01", "62011", {{"aH bi cn dg eg fa"}}, false, true, std::nullopt},
        RuleCase{"med_nik_with_face", "01", "62011", NIK, true, true, std::nullopt},
        RuleCase{"med_nik_without_face", "01", "62011", NIK, false, true, NOT_PROPER},
        RuleCase{"med_face_alone", "01", "62011", {}, true, true, NOT_PROPER},
        RuleCase{"med_nothing", "01", "62011", {{"REPUBLIK"}}, false, true, NOT_PROPER},
        RuleCase{"med_passes_but_no_ink", "01", "62011", BH, false, false, COPIED},
        RuleCase{"adv_all_three", "01", "62012", NIK_BH, true, true, std::nullopt},
        RuleCase{"adv_labels_without_face", "01", "62012", NIK_BH, false, true, NOT_PROPER},
        RuleCase{"adv_validity_and_face_without_nik", "01", "62012", BH, true, true, NOT_PROPER},
        RuleCase{"adv_nik_and_face_without_validity", "01", "62012", NIK, true, true, NOT_PROPER},
        RuleCase{"adv_nothing", "01", "62012", {}, false, false, NOT_PROPER},
        RuleCase{"adv_passes_but_no_ink", "01", "62012", NIK_BH, true, false, COPIED},
        RuleCase{"ent_accepts_anything", "01", "62010", {}, false, false, std::nullopt},
        RuleCase{"realid_accepts_anything", "06", "", {}, false, false, std::nullopt}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

// --- messages and errors

TEST_F(CardJudgementTest, RefusalsSpeakTheStoredLanguage) {
    struct Case {
        std::optional<std::string> locale;
        std::string notProper, copied;
    };
    // No stored language and one without texts of its own, "fr", both fall back to English.
    const Case cases[] = {{std::nullopt, NOT_PROPER, COPIED},
                          {"en", NOT_PROPER, COPIED},
                          {"fr", NOT_PROPER, COPIED},
                          {"id", NOT_PROPER_ID, COPIED_ID}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.value_or("none"));
        // The language is stored or removed before the screen opens, so each pass speaks its own.
        ConfigManager config;
        if (c.locale) {
            config.saveLang(*c.locale);
        } else {
            config.removeLang();
        }
        // Drops the cancel that the previous pass fired when it left the screen.
        fired.clear();
        ASSERT_NE(open("01", "62011"), nullptr);
        // Each refusal needs its own photo: a coloured one without findings is not proper, and a
        // grey one with the validity line passes the findings and fails on colour.
        recognizer->setLines({});
        shoot(testing::colouredPhoto());
        EXPECT_EQ(refusal(), c.notProper);
        closeAlert();
        recognizer->setLines(BH);
        shoot(testing::greyPhoto());
        EXPECT_EQ(refusal(), c.copied);
        closeAlert();
        // Leaves the screen and lets the dismissal finish, so that the next pass can present a new
        // one.
        screen->btnBack->sendAction();
        advance(ViewController::TRANSITION_DURATION);
    }
}

TEST_F(CardJudgementTest, ARecognitionErrorRefusesWithItsOneAlertAndTheNextPhotoStartsAfresh) {
    ASSERT_NE(open("01", "62011"), nullptr);
    recognizer->setError("The recognizer failed.");
    // The face is found although the text fails. At this level a face alone is not enough, so the
    // refusal stands.
    withFace(true);
    shoot(testing::colouredPhoto());
    EXPECT_EQ(refusal(), NOT_PROPER);
    const auto first = alertOnShow();
    closeAlert();
    EXPECT_EQ(alertOnShow(), nullptr);  // no second alert was queued behind it

    recognizer->setLines(BH);
    shoot(testing::colouredPhoto());
    EXPECT_EQ(alertOnShow(), nullptr);
    EXPECT_TRUE(handedBack().contains("idImage"));
}

// Product "06" accepts without any finding, so neither the failed recognition nor the grey photo
// may raise an alert.
TEST_F(CardJudgementTest, InAnAcceptingModeARecognitionErrorDoesNotCallTheAcceptedPhotoImproper) {
    ASSERT_NE(open("06", ""), nullptr);
    recognizer->setError("The recognizer failed.");
    shoot(testing::greyPhoto());
    EXPECT_EQ(alertOnShow(), nullptr);
    EXPECT_TRUE(handedBack().contains("idImagePath"));
}

// --- one photo at a time, each on its own findings

TEST_F(CardJudgementTest, ThreePhotosInARowCarryNoFindingsOver) {
    // At this level "NIK" and a face pass together and fail apart. The first photo brings one and
    // the second the other, so findings kept from either would turn a later refusal into an
    // acceptance.
    ASSERT_NE(open("01", "62011"), nullptr);
    recognizer->setLines(NIK);
    shoot(testing::colouredPhoto());  // a "NIK" line without a face
    EXPECT_EQ(refusal(), NOT_PROPER);
    closeAlert();

    recognizer->setLines({});
    withFace(true);
    shoot(testing::colouredPhoto());  // a face alone: with the first photo's "NIK" it would pass
    EXPECT_EQ(refusal(), NOT_PROPER);
    closeAlert();

    withFace(false);
    shoot(testing::colouredPhoto());  // nothing at all
    EXPECT_EQ(refusal(), NOT_PROPER);
    closeAlert();
    // Three captures show that the shutter worked again after each alert was closed.
    EXPECT_EQ(photos->captureCount(), 3);
    EXPECT_TRUE(fired.empty());
}

TEST_F(CardJudgementTest, TheDecisionWaitsForThisPhotosReportWithoutBlocking) {
    ASSERT_NE(open("01", "62011"), nullptr);
    // A holding recognizer keeps its report back until release(), which leaves the screen in the
    // middle of judging.
    recognizer->setHolding(true);
    recognizer->setLines(BH);
    shoot(testing::colouredPhoto());
    EXPECT_TRUE(spinnerShown());
    EXPECT_FALSE(screen->session->isRunning());
    EXPECT_TRUE(screen->imgPicture->image().has_value());
    EXPECT_FALSE(screen->imgPicture->isHidden());

    // While the photo is judged the shutter does nothing, and a photo that still arrives is dropped.
    press();
    EXPECT_EQ(photos->captureCount(), 1);
    const auto lines = consoleLines().size();
    // Calls the capture callback directly, past the shutter. The late photo costs one console line
    // and no second recognition; being grey, it would also have changed the verdict to copied.
    screen->didFinishProcessingPhoto(*screen->photoOutput,
                                     platform::capture::Photo(testing::greyPhoto(), {}, 0), std::nullopt);
    ASSERT_EQ(consoleLines().size(), lines + 1);
    EXPECT_EQ(recognizer->processCount(), 1u);

    // Ten seconds without a report bring neither an alert nor a callback: the screen keeps waiting
    // and does not time out.
    advance(10.0);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(alertMessage(), std::nullopt);
    recognizer->release();
    runUntilIdle();
    EXPECT_TRUE(handedBack().contains("idImage"));
}

TEST_F(CardJudgementTest, TwoQuickPressesTakeTwoPhotosAndTheSecondIsDroppedWhileTheFirstIsJudged) {
    ASSERT_NE(open("01", "62010"), nullptr);
    photos->enqueuePhoto(testing::colouredPhoto());
    photos->enqueuePhoto(testing::greyPhoto());
    // Both presses come before the run loop turns, so the second capture is requested while no
    // photo has been delivered yet and judging has not begun.
    screen->btnTakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);
    screen->btnTakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);
    // Counted after the presses, so the one added line comes from the delivery of the photos.
    const auto lines = consoleLines().size();
    runUntilIdle();
    EXPECT_EQ(photos->captureCount(), 2);
    EXPECT_EQ(consoleLines().size(), lines + 1);
    EXPECT_EQ(faces->performCount(), 1u);
    EXPECT_TRUE(handedBack().contains("idImage"));
}

TEST_F(CardJudgementTest, BackWhileTheReportIsPendingEndsTheJudgement) {
    ASSERT_NE(open("01", "62012"), nullptr);
    recognizer->setHolding(true);
    // The held report carries an error, which would raise an alert if the screen were still
    // judging when it arrived.
    recognizer->setError("late failure");
    shoot(testing::colouredPhoto());
    screen->btnBack->sendAction();
    advance(ViewController::TRANSITION_DURATION);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");

    // The test gives up its own reference and watches through a weak one. The screen must live
    // until the report has been delivered and be gone afterwards; a screen still alive then would
    // mean something keeps holding it.
    std::weak_ptr<IdRecognizeViewController> weak = screen;
    screen.reset();
    EXPECT_FALSE(weak.expired());  // the pending report holds the screen
    recognizer->release();
    runUntilIdle();
    advance(5.0);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(root->presentedViewController(), nullptr);  // no alert, no camera, no complete
}

// --- what the camera delivers

TEST_F(CardJudgementTest, APhotoThatCannotBeJudgedIsRefusedAndTheCameraStartsAgain) {
    ASSERT_NE(open("01", "62011"), nullptr);
    // A valid PNG signature followed by 200 bytes that form no image, so recognizing the format
    // alone is not enough to get a photo.
    std::vector<std::uint8_t> pngThenGarbage = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (int i = 0; i < 200; ++i) pngThenGarbage.push_back(static_cast<std::uint8_t>(i * 7));
    std::vector<std::uint8_t> shortJpeg = testing::colouredPhoto();
    // The beginning of a real JPEG, cut off before its picture data is complete.
    shortJpeg.resize(200);
    struct Case {
        const char* name;
        std::optional<std::vector<std::uint8_t>> file;  // absent: a capture error without data
    } cases[] = {
        {"capture error without a photo", std::nullopt},
        {"not an image", std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
        {"PNG signature then garbage", pngThenGarbage},
        {"200 bytes of a JPEG", shortJpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file) {
            photos->enqueuePhoto(*c.file);
        } else {
            photos->enqueueError("The sensor is busy.");
        }
        press();
        EXPECT_EQ(alertMessage(), NOT_PROPER);
        EXPECT_FALSE(spinnerShown());
        EXPECT_TRUE(screen->session->isRunning());
        // The count stays at zero through all the cases: data that gives no picture is refused
        // before a face is looked for.
        EXPECT_EQ(faces->performCount(), 0u);
        closeAlert();
    }
    const auto lines = consoleLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "The sensor is busy."), lines.end());
    EXPECT_TRUE(fired.empty());

    // An error that comes with a photo is only logged, and the photo is judged as usual; the
    // validity line in NIK_BH makes it pass.
    photos->enqueueError("Partly failed.", testing::colouredPhoto());
    recognizer->setLines(NIK_BH);
    press();
    const auto later = consoleLines();
    EXPECT_NE(std::find(later.begin(), later.end(), "Partly failed."), later.end());
    EXPECT_TRUE(handedBack().contains("idImage"));
}

// A device that cannot keep the photo is reported as that, once, through the interrupt callback:
// not as a card that is not proper, and with no alert from the photo's late recognition report.
TEST_F(CardJudgementTest, APhotoThatCannotBeStoredInterruptsWithTheReasonInsteadOfBlamingTheCard) {
    // Both products need the stored file, although only "06" hands back its location.
    for (const char* product : {"01", "06"}) {
        SCOPED_TRACE(product);
        fired.clear();
        // A directory under the photo's file name makes the write fail.
        std::filesystem::create_directories(documentsDir() + "/idImage.jpg");  // no file can take its place
        ASSERT_NE(open(product, std::string(product) == "01" ? "62010" : ""), nullptr);
        // The failed recognition is held until the dismissal is over, so its report reaches a
        // screen that has already been interrupted and must stay silent.
        recognizer->setHolding(true);
        recognizer->setError("The recognizer failed.");
        shoot(testing::colouredPhoto());
        advance(ViewController::TRANSITION_DURATION);
        recognizer->release();
        runUntilIdle();
        advance(2.0);
        EXPECT_EQ(alertOnShow(), nullptr);
        ASSERT_EQ(fired.size(), 1u);
        EXPECT_EQ(fired[0].callback, "interrupt");
        EXPECT_EQ(fired[0].message, IdRecognizeViewController::STORAGE_FAILED_MESSAGE);
        const auto lines = consoleLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "The card photo could not be stored in the documents directory; the "
                            "verification is interrupted."),
                  lines.end());
        // Removes the directory again; this works because nothing was written into it.
        std::filesystem::remove(documentsDir() + "/idImage.jpg");
    }
}

// --- the ending

TEST_F(CardJudgementTest, BackDuringTheSuccessSecondCancelsAndTheTickCompletesNothing) {
    ASSERT_NE(open("01", "62010"), nullptr);
    shoot(testing::colouredPhoto());
    // Half of the success second has passed, so the countdown is still running when the back
    // button is pressed.
    advance(0.5);
    screen->btnBack->sendAction();
    advance(ViewController::TRANSITION_DURATION);
    // Runs past the moment at which the countdown would have ended; the cancel stays the only
    // callback, and the timer is no longer valid.
    advance(2.0);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "cancel");
    EXPECT_TRUE(fired[0].data.empty());
    EXPECT_FALSE(IdRecognizeViewControllerTestPeer::timerValid(*screen));
}

TEST_F(CardJudgementTest, AMissingTransactionIdOrProductGivesEmptyTextsToThePayload) {
    ASSERT_NE(open("06", "", std::nullopt), nullptr);
    // Erased after opening, so the screen starts normally and the product is missing only when the
    // payload is put together. Neither picture parameter is then added, which leaves the text "{}"
    // and not an empty string, while the missing transaction id does become an empty string.
    screen->dataCore.erase("product");
    shoot(testing::colouredPhoto());
    finishSuccess();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].data, nlohmann::json({{"trxId", ""}, {"params", "{}"}}));
}

}  // namespace
}  // namespace velmora
