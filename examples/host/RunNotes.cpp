/*
 * Works out, from the request's product and service level and the user's scripted actions, which
 * warnings a run deserves. Both public functions only read their arguments and return text, so
 * printing is left to the caller, and an empty result means there is nothing to say.
 */
#include "RunNotes.h"

#include <algorithm>
#include <initializer_list>

#include "velmora/VLMRConstants.h"

namespace host {

namespace {

using velmora::VLMRConstants;

// An absent code matches nothing, so a request without a product opens no screen in `cameraNotes`.
// The list holds pointers, so the constants are compared without being copied.
bool is(const std::optional<std::string>& code, std::initializer_list<const std::string*> codes) {
    return code && std::any_of(codes.begin(), codes.end(), [&](const std::string* c) { return *code == *c; });
}

bool has(const std::deque<std::string>& actions, const std::string& action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
}

}  // namespace

std::vector<std::string> cameraNotes(const velmora::VLMRConfig& config,
                                     const std::optional<std::deque<std::string>>& actions, bool backCamera,
                                     bool frontCamera) {
    const auto& product = config.product;
    const auto& level = config.serviceLevel;
    // REAL_ID counts at any service level, even an absent one; ID_RECOGNIZE needs one of the three
    // listed.
    const bool opensCard =
        is(product, {&VLMRConstants::REAL_ID}) ||
        (is(product, {&VLMRConstants::ID_RECOGNIZE}) &&
         is(level, {&VLMRConstants::SL_ID_RECOGNIZE_ENT, &VLMRConstants::SL_ID_RECOGNIZE_MED,
                    &VLMRConstants::SL_ID_RECOGNIZE_ADV}));
    const bool form = is(product, {&VLMRConstants::ID_VALIDATION}) && is(level, {&VLMRConstants::SL_ID_VALIDATION_UI});
    // The form counts when there is no script, or when the script has "selfie"; a script of "send"
    // alone needs no front camera.
    const bool opensLiveness =
        (is(product, {&VLMRConstants::PASSIVE_LIVENESS}) &&
         is(level, {&VLMRConstants::SL_PASSIVE_LIVENESS_MED, &VLMRConstants::SL_PASSIVE_LIVENESS_ADV})) ||
        (form && (!actions || has(*actions, "selfie")));
    // A user who leaves by the back button needs no camera, unless they press the shutter first.
    const bool leaves = actions && has(*actions, "back");

    std::vector<std::string> notes;
    // `leaves` is true only when `actions` is present, which makes the dereference after `||`
    // valid. Without a back camera, "back" alone gives no note, but "shutter,back" does.
    if (opensCard && !backCamera && (!leaves || has(*actions, "shutter"))) {
        notes.emplace_back("no --back-camera given: the card screen has no camera to take a photo with");
    }
    if (opensLiveness && !frontCamera && !leaves) {
        notes.emplace_back("no --front-camera given: the liveness screen has no camera to see a face with");
    }
    return notes;
}

std::string silenceNote(const velmora::VLMRConfig& config) {
    if (is(config.product,
           {&VLMRConstants::PASSIVE_LIVENESS, &VLMRConstants::ID_RECOGNIZE, &VLMRConstants::ID_VALIDATION,
            &VLMRConstants::ID_RECOGNIZE_ZOLOZ, &VLMRConstants::REAL_ID_ZOLOZ, &VLMRConstants::FACE_CAPTURE_ZOLOZ,
            &VLMRConstants::REAL_ID})) {
        return "";
    }
    // The code itself is not repeated: it is the request's text, and may hold anything.
    const std::string rule = "the library answers nothing for a product code other than \"00\" to \"06\"";
    // A product that is present but empty counts as "another", not as "none".
    return rule + (config.product ? ", and the request's is another" : ", and the request has none");
}

}  // namespace host
