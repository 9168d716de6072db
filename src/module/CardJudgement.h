#pragma once

#include <any>
#include <map>
#include <optional>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/vision/Text.h"

namespace velmora {

// The card screen's judgement of a photo by its examinations, in one place: what a recognised line
// says about the card's printed labels, the rule of each service level, the colour band cut from
// the photo and its colour-ink test. The screen decides with it, and so do the tools and benchmarks
// that measure the screen's judgement, so there is one implementation of the rules.
//
// The examinations' results are a dictionary as the screen's `tempOCR`: label texts
// (std::string) under "NIK", "BerlakuHingga", "Berlaku", "Hingga", and anything under "face" when
// a face was found.
class CardJudgement {
public:
    CardJudgement() = delete;

    using Findings = std::map<std::string, std::any>;

    // What one recognised line says. Words are split at every single blank; an empty word (from a
    // leading, trailing or doubled blank) has no first or last character and adds nothing.
    struct LineLabels {
        bool nik = false;       // the line reads exactly "NIK"
        bool validity = false;  // reads "Berlaku Hingga", or its initials spell Berlaku, or finals Hingga
        std::string initials;   // first user-perceived character of every word
        std::string finals;     // last one of every word
    };
    static LineLabels readLine(const std::string& text);

    // Notes the labels of a recognition report in `findings`, line by line in the report's order,
    // adding or replacing entries and never removing one.
    static void noteLabels(const platform::vision::Text& text, Findings& findings);

    enum class Rule { passes, fails, none };
    // The rule of "62011" or "62012" on the findings; `none` for any other level.
    static Rule applyRule(const std::string& serviceLevel, const Findings& findings);

    // The colour band: `previewWidth` by 200 points at one pixel a point, showing the photo scaled
    // to that width from (scaled height - width) points below its top. None when the preview or the
    // photo has no width, or no bitmap can be made.
    static std::optional<platform::graphics::Image> colourBand(const platform::graphics::Image& photo,
                                                                double previewWidth);
    static constexpr double BAND_HEIGHT = 200.0;

    enum class Verdict { accepted, notProper, copied, undecided };
    // The whole decision at a level that reads labels, once the recognition has reported without
    // an error: nothing found, or the rule failed, is not proper; a rule passed with a band that
    // shows coloured ink accepts, one without (or without a band) is a copy; a level without a rule
    // decides nothing.
    static Verdict decide(const std::string& serviceLevel, const Findings& findings,
                          const platform::graphics::Image& photo, double previewWidth);
};

}  // namespace velmora
