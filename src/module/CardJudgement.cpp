/*
 * Judges a photographed card from its recognised text, a face entry and the colours of the photo.
 * Recognised lines are reduced to label evidence, which gathers in a dictionary the caller owns;
 * the decision then applies the service level's rule to it and tests a strip of the photo for
 * coloured ink once the rule has passed. Nothing is remembered between calls, so the labels and
 * the face entry must be in the dictionary before the decision is asked for.
 */
#include "module/CardJudgement.h"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/utils/ImageUtils.h"
#include "platform/graphics/DrawingContext.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

namespace {

using platform::graphics::DrawingContext;
using platform::graphics::Image;
using platform::graphics::Rect;
using platform::graphics::Size;

// The pointer form of any_cast gives null for another type instead of throwing, so a missing
// entry, a non-text value and an empty text all read as empty.
std::string textOf(const CardJudgement::Findings& findings, const std::string& key) {
    auto it = findings.find(key);
    if (it == findings.end()) return {};
    if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    return {};
}

// --- the card's printed labels

// The code point that starts at `pos` of UTF-8 text, and its length; a byte that starts no valid
// sequence counts as one code point of its own, so no text makes the reading fail.
char32_t codePointAt(std::string_view s, std::size_t pos, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    // The high bits of the lead byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // stray continuation byte such as 0x80 matches no pattern and gets 0.
    std::size_t n = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xe  ? 3
                    : (lead >> 3) == 0x1e ? 4
                                          : 0;
    // A sequence cut off by the end of the word is caught here, before the loop below could read
    // past it.
    if (n <= 1 || pos + n > s.size()) {
        length = 1;
        return lead;
    }
    // Strips the length bits from the lead byte. For 0xC3 0xA9 the mask is 0x1f, which leaves 3;
    // the loop then makes 3 << 6 | 0x29, which is 0xE9.
    char32_t c = lead & (0x7f >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xc0) != 0x80) {
            length = 1;
            return lead;
        }
        c = c << 6 | (byte(pos + i) & 0x3f);
    }
    length = n;
    return c;
}

// Code points that belong to the character before them: combining marks of the scripts a card may
// carry, variation selectors, emoji modifiers and tags, and the joiners.
bool extendsCharacter(char32_t c) {
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x0300, 0x036f},   {0x0483, 0x0489},   {0x0591, 0x05bd},   {0x05bf, 0x05bf}, {0x05c1, 0x05c2},
        {0x05c4, 0x05c5},   {0x05c7, 0x05c7},   {0x0610, 0x061a},   {0x064b, 0x065f}, {0x0670, 0x0670},
        {0x06d6, 0x06dc},   {0x06df, 0x06e4},   {0x06e7, 0x06e8},   {0x06ea, 0x06ed}, {0x0900, 0x0903},
        {0x093a, 0x093c},   {0x093e, 0x094f},   {0x0951, 0x0957},   {0x0962, 0x0963}, {0x0981, 0x0983},
        {0x09bc, 0x09bc},   {0x09be, 0x09cd},   {0x0e31, 0x0e31},   {0x0e34, 0x0e3a}, {0x0e47, 0x0e4e},
        {0x1ab0, 0x1aff},   {0x1b00, 0x1b04},   {0x1b34, 0x1b44},   {0x1dc0, 0x1dff}, {0x200c, 0x200d},
        {0x20d0, 0x20ff},   {0xa980, 0xa983},   {0xa9b3, 0xa9c0},   {0xfe00, 0xfe0f}, {0xfe20, 0xfe2f},
        {0x1f3fb, 0x1f3ff}, {0xe0020, 0xe007f}, {0xe0100, 0xe01ef},
    };
    for (const auto& [first, last] : ranges) {
        if (c >= first && c <= last) return true;
    }
    return false;
}

bool isRegionalIndicator(char32_t c) { return c >= 0x1f1e6 && c <= 0x1f1ff; }

// The user-perceived characters of a word, as byte ranges: a character is a code point with the
// marks that extend it, what a joiner ties to it, a pair of regional indicators, or CR LF.
std::vector<std::string_view> charactersOf(std::string_view word) {
    std::vector<std::string_view> characters;
    std::size_t pos = 0;
    // The first code point is taken unconditionally, even a lone combining mark, so each pass
    // advances and no character is empty. A non-empty word therefore yields at least one
    // character, which readLine relies on when it calls front() and back().
    while (pos < word.size()) {
        const std::size_t start = pos;
        std::size_t length = 0;
        const char32_t first = codePointAt(word, pos, length);
        pos += length;
        char32_t previous = first;
        bool pairedIndicator = false;
        while (pos < word.size()) {
            const char32_t next = codePointAt(word, pos, length);
            // Indicators join in twos: of four in a row, the second joins the first, the third is
            // turned away by pairedIndicator and starts a new character.
            const bool joins = extendsCharacter(next) || previous == 0x200d ||
                               (first == '\r' && next == '\n' && pos == start + 1) ||
                               (isRegionalIndicator(first) && isRegionalIndicator(next) && !pairedIndicator);
            if (!joins) break;
            if (isRegionalIndicator(next)) pairedIndicator = true;
            previous = next;
            pos += length;
        }
        characters.push_back(word.substr(start, pos - start));
    }
    return characters;
}

}  // namespace

CardJudgement::LineLabels CardJudgement::readLine(const std::string& text) {
    LineLabels labels;
    if (text == "NIK") {
        labels.nik = true;
        return labels;
    }
    const std::string_view line(text);
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = line.find(' ', start);
        const std::string_view word =
            line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
        if (!word.empty()) {
            const auto characters = charactersOf(word);
            labels.initials += characters.front();
            labels.finals += characters.back();
        }
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    // For "Berlaku Hingga" the initials are "BH" and the finals "ua", so the whole-text comparison
    // is what recognises that line. The other two tests catch lines whose words spell a label by
    // their first or last characters.
    labels.validity = text == "Berlaku Hingga" || labels.initials == "Berlaku" || labels.finals == "Hingga";
    return labels;
}

void CardJudgement::noteLabels(const platform::vision::Text& text, Findings& findings) {
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) {
            const LineLabels labels = readLine(line.text);
            if (labels.nik) {
                findings["NIK"] = line.text;
            } else if (labels.validity) {
                // The three entries are written together and are all non-empty, since a validity
                // line has at least one word. The rule tests them for emptiness and does not
                // compare their contents.
                findings["BerlakuHingga"] = line.text;
                findings["Berlaku"] = labels.initials;
                findings["Hingga"] = labels.finals;
            }
        }
    }
}

CardJudgement::Rule CardJudgement::applyRule(const std::string& serviceLevel, const Findings& findings) {
    const bool nik = !textOf(findings, "NIK").empty();
    const bool bh = !textOf(findings, "BerlakuHingga").empty();
    const bool berlaku = !textOf(findings, "Berlaku").empty();
    const bool hingga = !textOf(findings, "Hingga").empty();
    // A face counts by the presence of its key, whatever the value, because the screen stores an
    // empty image when it cannot draw one.
    const bool face = findings.count("face") != 0;
    bool passes = false;
    if (serviceLevel == VLMRConstants::SL_ID_RECOGNIZE_MED) {
        passes = (nik && bh) || berlaku || hingga || (nik && face);
    } else if (serviceLevel == VLMRConstants::SL_ID_RECOGNIZE_ADV) {
        passes = nik && bh && face;
    } else {
        return Rule::none;
    }
    return passes ? Rule::passes : Rule::fails;
}

std::optional<Image> CardJudgement::colourBand(const Image& photo, double previewWidth) {
    const double W = previewWidth;
    const Size size = photo.size();
    // Written as !(W > 0) so that a NaN width is refused along with zero and negative ones.
    if (!(W > 0) || !(size.width > 0) || !std::isfinite(W)) return std::nullopt;
    const double widthPixels = std::ceil(W);
    // Converting a double beyond the range of int is undefined, so the limit is checked before the
    // cast.
    if (widthPixels > INT32_MAX) return std::nullopt;
    auto context = DrawingContext::create(static_cast<int>(widthPixels), static_cast<int>(BAND_HEIGHT), false);
    if (!context) return std::nullopt;

    const double newH = std::floor(W / size.width * size.height);
    // A 1200 x 1600 photo at preview width 375 gives newH 500 and offset 125, so the band shows
    // scaled rows 125 to 325. A photo wider than it is high gives a negative offset, which moves
    // it down and leaves the top of the band unpainted.
    const double offset = std::floor((newH - W) / 1.0);
    context->drawImage(photo, Rect(0, -offset, W, newH));
    return context->makeImage();
}

CardJudgement::Verdict CardJudgement::decide(const std::string& serviceLevel, const Findings& findings,
                                             const Image& photo, double previewWidth) {
    // Comes before the rule, so empty findings are refused even at a level that has no rule.
    if (findings.empty()) return Verdict::notProper;
    const std::optional<Image> band = colourBand(photo, previewWidth);
    switch (applyRule(serviceLevel, findings)) {
        case Rule::none:
            return Verdict::undecided;
        case Rule::fails:
            return Verdict::notProper;
        case Rule::passes:
            break;
    }
    // A band that cannot be made shows no ink.
    return band && ImageUtils::isPhotoColored(*band) ? Verdict::accepted : Verdict::copied;
}

}  // namespace velmora
