/*
 * Checks which recognized lines a card screen writes into its tempOCR map. Each table case opens a
 * new screen, scripts the lines, takes a photo and compares the whole map, so an extra entry fails
 * just as a missing one does. A NIK line must match exactly. A validity line is noted if it is
 * exactly the label, if the first letters of its words spell Berlaku, or if their last letters
 * spell Hingga.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CardScreenTestSupport.h"

namespace velmora {
namespace {

using LineBlocks = std::vector<std::vector<std::string>>;
using Entries = std::map<std::string, std::string>;

// At service level "62010" a photo is accepted at once and the report that comes in afterwards is
// noted and kept, so the entries a report writes can be read.
class CardLabelTest : public testing::CardScreenFixture {
protected:
    Entries labelsOf(const LineBlocks& lines) {
        fired.clear();
        if (!open("01", "62010")) {
            // The fatal ASSERT macros cannot be used in a function that returns a value, so the
            // failure is recorded and an empty map returned. Cases that expect no entries still
            // fail this way.
            ADD_FAILURE() << "no screen";
            return {};
        }
        recognizer->setLines(lines);
        shoot(testing::colouredPhoto());
        Entries entries;
        for (const auto& [key, value] : screen->tempOCR) {
            // The pointer form of any_cast gives null for another type instead of throwing, so a
            // wrongly typed value shows up as a mismatch in the comparison.
            if (const auto* text = std::any_cast<std::string>(&value)) {
                entries[key] = *text;
            } else {
                entries[key] = "<not text>";
            }
        }
        finishSuccess();
        EXPECT_EQ(fired.size(), 1u);
        return entries;
    }
};

struct LabelCase {
    std::string name;
    LineBlocks lines;
    Entries entries;
};

// A noted validity line fills three keys at once: the full text, the first letters and the last
// letters. "Berlaku Hingga" gives "BH" and "ua", while "aH bi cn dg eg fa" gives "abcdef" and
// "Hingga" and so matches through its last letters.
TEST_F(CardLabelTest, LinesAreNotedOnlyWhenTheyAreOrSpellTheCardsLabels) {
    const std::string acute = "\xCC\x81";  // U+0301 COMBINING ACUTE ACCENT
    const LabelCase cases[] = {
        {"exact NIK", {{"NIK"}}, {{"NIK", "NIK"}}},
        {"NIK with blanks or in lower case", {{" NIK", "NIK ", "nik", "NIK:"}}, {}},
        {"exact validity label",
         {{"Berlaku Hingga"}},
         {{"BerlakuHingga", "Berlaku Hingga"}, {"Berlaku", "BH"}, {"Hingga", "ua"}}},
        {"validity label and a third word", {{"Berlaku Hingga SEUMUR"}}, {}},
        {"first letters spell Berlaku",
         {{"Bu eh ri li ak ku uk"}},
         {{"BerlakuHingga", "Bu eh ri li ak ku uk"}, {"Berlaku", "Berlaku"}, {"Hingga", "uhiikuk"}}},
        {"last letters spell Hingga",
         {{"aH bi cn dg eg fa"}},
         {{"BerlakuHingga", "aH bi cn dg eg fa"}, {"Berlaku", "abcdef"}, {"Hingga", "Hingga"}}},
        {"a later line overwrites, across blocks",
         {{"Berlaku Hingga"}, {"aH bi cn dg eg fa"}},
         {{"BerlakuHingga", "aH bi cn dg eg fa"}, {"Berlaku", "abcdef"}, {"Hingga", "Hingga"}}},
        {"a later line overwrites, within a block",
         {{"aH bi cn dg eg fa", "Berlaku Hingga"}},
         {{"BerlakuHingga", "Berlaku Hingga"}, {"Berlaku", "BH"}, {"Hingga", "ua"}}},
        {"NIK and validity are independent",
         {{"NIK"}, {"PROVINSI JAWA"}, {"Berlaku Hingga"}},
         {{"NIK", "NIK"}, {"BerlakuHingga", "Berlaku Hingga"}, {"Berlaku", "BH"}, {"Hingga", "ua"}}},
        {"a leading blank changes the text but adds no letter",
         {{" Berlaku Hingga", " B e r l a k u"}},
         {{"BerlakuHingga", " B e r l a k u"}, {"Berlaku", "Berlaku"}, {"Hingga", "Berlaku"}}},
        {"doubled and trailing blanks add no letter",
         {{"B  e r l a k u "}},
         {{"BerlakuHingga", "B  e r l a k u "}, {"Berlaku", "Berlaku"}, {"Hingga", "Berlaku"}}},
        {"a tab does not separate words", {{"B\te r l a k u"}}, {}},
        {"a mark stays with its letter at the end of a word",
         {{"Be" + acute + " e r l a k u"}},
         {{"BerlakuHingga", "Be" + acute + " e r l a k u"},
          {"Berlaku", "Berlaku"},
          {"Hingga", "e" + acute + "erlaku"}}},
        {"a mark stays with its letter at the start of a word", {{"B" + acute + "x e r l a k u"}}, {}},
        {"damaged text, an empty line and a lone blank", {{"\xFF\xFE", "", " "}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelsOf(c.lines), c.entries);
    }
}

TEST_F(CardLabelTest, AnErrorReportAfterAnAcceptedPhotoWritesNothing) {
    ASSERT_NE(open("01", "62010"), nullptr);
    // The photo has been accepted before the report comes in, so the error leaves the map empty
    // and the screen still ends with "complete".
    recognizer->setError("failed");
    shoot(testing::colouredPhoto());
    EXPECT_TRUE(screen->tempOCR.empty());
    finishSuccess();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
}

}  // namespace
}  // namespace velmora
