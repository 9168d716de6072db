/*
 * Gives two separate verdicts on a card photo, one from recognised text plus a face flag, the
 * other from pixel colours. findingsOf reduces the text to a few strings, non-empty when a label
 * was seen, and passesRule decides from those and the flag alone. band cuts the strip meant for
 * isColored. No state is kept between calls.
 */
#include "tools/cardgen/CardJudge.h"

#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

namespace velmora::cardgen {

namespace {

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words(1);
    for (char c : line) {
        if (c == ' ') {
            words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    return words;
}

// First or last code point of a UTF-8 word.
std::string firstCharacter(const std::string& w) {
    std::size_t n = 1;
    while (n < w.size() && (static_cast<unsigned char>(w[n]) & 0xC0) == 0x80) ++n;
    return w.substr(0, n);
}
std::string lastCharacter(const std::string& w) {
    // The word must not be empty, or size() - 1 wraps around; findingsOf skips the empty words
    // wordsOf yields for doubled or outer spaces.
    std::size_t start = w.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(w[start]) & 0xC0) == 0x80) --start;
    return w.substr(start);
}

}  // namespace

CardJudge::Findings CardJudge::findingsOf(const platform::vision::Text& text, bool face) {
    Findings f;
    f.face = face;
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) {
            std::string initials, finals;
            for (const auto& w : wordsOf(line.text)) {
                if (w.empty()) continue;
                initials += firstCharacter(w);
                finals += lastCharacter(w);
            }
            if (line.text == "NIK") {
                f.nik = line.text;
            } else if (line.text == "Berlaku Hingga" || initials == "Berlaku" || finals == "Hingga") {
                f.berlakuHingga = line.text;
                // "Berlaku Hingga" itself gives "BH" and "ua", so a matching line always fills
                // both; a later match replaces an earlier one.
                f.berlaku = initials;
                f.hingga = finals;
            }
        }
    }
    return f;
}

bool CardJudge::passesRule(const std::string& serviceLevel, const Findings& f) {
    if (f.empty()) return false;
    const bool nik = !f.nik.empty(), bh = !f.berlakuHingga.empty();
    // A validity line from findingsOf passes here alone, since it fills berlaku; NIK needs that
    // line or a face.
    if (serviceLevel == "62011")
        return (nik && bh) || !f.berlaku.empty() || !f.hingga.empty() || (nik && f.face);
    if (serviceLevel == "62012") return nik && bh && f.face;
    return false;
}

cv::Mat CardJudge::band(const cv::Mat& photoBgr, double previewWidth) {
    const int w = static_cast<int>(previewWidth);
    const double newH = std::floor(previewWidth / photoBgr.cols * photoBgr.rows);
    // A 1200 x 1600 photo at 390 scales to 520 rows, so the offset is 130 and rows 130 to 329 are
    // taken. A landscape photo gives a negative offset, leaving the top rows black.
    const int offset = static_cast<int>(std::floor(newH - previewWidth));
    cv::Mat scaled;
    cv::resize(photoBgr, scaled, {w, static_cast<int>(newH)}, 0, 0, cv::INTER_AREA);
    cv::Mat out(200, w, CV_8UC3, cv::Scalar(0, 0, 0));
    for (int y = 0; y < 200; ++y) {
        const int source = y + offset;
        if (source >= 0 && source < scaled.rows) scaled.row(source).copyTo(out.row(y));
    }
    return out;
}

bool CardJudge::isColored(const cv::Mat& bandBgr) {
    static const int inks[5][3] = {
        {0xff, 0x00, 0x00}, {0xb3, 0x29, 0x28}, {0xd0, 0x1b, 0x2b}, {0x00, 0x00, 0xff}, {0x2d, 0x43, 0x7b}};
    for (int y = 0; y < bandBgr.rows; ++y) {
        const auto* row = bandBgr.ptr<cv::Vec3b>(y);
        for (int x = 0; x < bandBgr.cols; ++x) {
            for (const auto& ink : inks) {
                // Inks are listed red first, pixels blue first, hence the crossed indices. Black
                // is at least 235 from every ink, so band's padding cannot match.
                const int d = std::abs(row[x][2] - ink[0]) + std::abs(row[x][1] - ink[1]) +
                              std::abs(row[x][0] - ink[2]);
                if (d < 100) return true;
            }
        }
    }
    return false;
}

}  // namespace velmora::cardgen
