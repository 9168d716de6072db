#include "tools/cardgen/CardGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <tuple>

#ifndef VELMORA_FACES_DIR
// A relative path, so it is resolved against the working directory of the process unless the build
// defines another one.
#define VELMORA_FACES_DIR "tests/fixtures/faces"
#endif

namespace velmora::cardgen {

namespace {

// The card at 20 pixels a millimetre: 85.6 x 54 mm.
constexpr int CARD_W = CardGenerator::CARD_WIDTH;
constexpr int CARD_H = CardGenerator::CARD_HEIGHT;

// A portable random source: every draw is made from the raw 32-bit output of mt19937, whose
// sequence the standard fixes, so a seed gives the same photo with any standard library.
class Rng {
public:
    // Unsigned arithmetic wraps at 2^32, and because the multiplier is odd, different seeds give
    // different engine seeds. Neighbouring values, such as cardSeed and frameSeed produce for
    // consecutive variants, are thereby spread far apart.
    explicit Rng(std::uint32_t seed) : engine_(seed * 2654435761u + 12345u) {}
    // One engine draw. The divisor is 2^32, so the fraction starts at 0 and stays below 1.
    double uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
    int integer(int lo, int hiInclusive) {
        // The range must hold at least one value: with hiInclusive one below lo the modulus would
        // be zero. For integer(1, 6) an engine output of 20 gives 20 % 6 = 2, and so 3.
        return lo + static_cast<int>(engine_() % static_cast<std::uint32_t>(hiInclusive - lo + 1));
    }
    // Uses up one draw whatever the outcome, so callers that must not disturb a stream have to
    // skip the call itself, as the short-circuit tests in card() do.
    bool chance(double p) { return uniform(0, 1) < p; }
    double sign() { return chance(0.5) ? 1.0 : -1.0; }
    // Takes two draws for each value, the cosine half only; the sine half of the pair is not kept,
    // so the generator holds no state besides the engine.
    double gaussian() {
        // Box-Muller on two portable uniforms.
        const double u1 = std::max(uniform(0, 1), 1e-12), u2 = uniform(0, 1);
        // The floor of 1e-12 on u1 keeps the logarithm finite when the engine returns 0. It also
        // bounds the result: sqrt(-2 ln 1e-12) is about 7.4 standard deviations.
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        // The list must not be empty, since the range would then be empty too. The result refers
        // into the list, so with a temporary vector it has to be used within the same expression.
        return items[static_cast<std::size_t>(integer(0, static_cast<int>(items.size()) - 1))];
    }
    // Built as text rather than as a number so that leading zeros survive and the length is
    // exactly `count`.
    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>('0' + integer(0, 9));
        return s;
    }

private:
    std::mt19937 engine_;
};

// OpenCV images are stored blue first, so the arguments are swapped here and callers can write
// colours in the usual red, green, blue order.
cv::Scalar rgb(int r, int g, int b) { return cv::Scalar(b, g, r); }

// The fields of one entry belong together: province and regency make the two header lines, city is
// the place of birth and of issue, and code starts the card number. Picking a whole entry keeps
// them consistent on a card.
struct Region {
    std::string province, regency, city, code;
};

const std::vector<Region> REGIONS = {
    {"JAWA BARAT", "KABUPATEN BANDUNG", "BANDUNG", "3204"},
    {"JAWA TENGAH", "KABUPATEN SEMARANG", "SEMARANG", "3322"},
    {"JAWA TIMUR", "KABUPATEN SIDOARJO", "SIDOARJO", "3515"},
    {"DKI JAKARTA", "JAKARTA SELATAN", "JAKARTA SELATAN", "3174"},
    {"BANTEN", "KABUPATEN TANGERANG", "TANGERANG", "3603"},
    {"SUMATERA UTARA", "KOTA MEDAN", "MEDAN", "1271"},
    {"BALI", "KABUPATEN BADUNG", "BADUNG", "5103"},
    {"SULAWESI SELATAN", "KOTA MAKASSAR", "MAKASSAR", "7371"},
    {"DI YOGYAKARTA", "KABUPATEN SLEMAN", "SLEMAN", "3404"},
    {"KALIMANTAN TIMUR", "KOTA SAMARINDA", "SAMARINDA", "6472"},
};
const std::vector<std::string> GIVEN = {"BUDI",  "SITI", "AGUS",  "DEWI",   "RINA", "ANDI", "PUTRI", "EKO",
                                        "WAHYU", "NUR",  "RATNA", "HENDRA", "YULI", "ARIF", "MEGA"};
const std::vector<std::string> FAMILY = {"SANTOSO",   "RAHAYU",  "HIDAYAT",  "LESTARI",   "SAPUTRA", "WIJAYA",
                                         "KURNIAWAN", "PRATAMA", "SETIAWAN", "HANDAYANI", "NUGROHO"};
const std::vector<std::string> STREETS = {"JL. MERDEKA",  "JL. SUDIRMAN", "JL. MAWAR",   "JL. DIPONEGORO",
                                          "JL. PAHLAWAN", "JL. MELATI",   "JL. KENANGA", "JL. CEMPAKA"};
const std::vector<std::string> VILLAGES = {"SUKAMAJU",  "MEKARSARI", "SUKARAME",  "CIBEUNYING", "KARANGANYAR",
                                           "TAMANSARI", "MENTENG",   "KEBONSARI", "SIDOMULYO"};
const std::vector<std::string> RELIGIONS = {"ISLAM", "KRISTEN", "KATOLIK", "HINDU", "BUDDHA"};
const std::vector<std::string> MARITAL = {"KAWIN", "BELUM KAWIN", "CERAI HIDUP"};
const std::vector<std::string> JOBS = {
    "KARYAWAN SWASTA",       "PELAJAR/MAHASISWA", "WIRASWASTA", "PEGAWAI NEGERI SIPIL",
    "MENGURUS RUMAH TANGGA", "PETANI/PEKEBUN",    "GURU"};

// A face photo and the portrait crop (3:4) that an identity photo would show of it.
struct FaceSource {
    std::string file;
    cv::Rect crop;
};
// Both crops are three wide to four high: 285 x 380 and 225 x 300. They are in pixels of the
// original photo, so a photo replaced by a smaller one is rejected by the bounds check in the
// constructor.
const std::vector<FaceSource> FACE_SOURCES = {
    {"grace_hopper.jpg", cv::Rect(118, 30, 285, 380)},
    {"astronaut.png", cv::Rect(125, 0, 225, 300)},
};

// The cut-out portraits (RGBA, alpha the person) of the lifelike kinds, by skin tone; made by
// cardportraits from packaged face photos (tests/fixtures/faces/README.md).
struct PortraitSource {
    // The tone is not measured from the picture. It is handed on unchanged as the skin tone that
    // portraitOf() and generate() report, so a wrong label here would become a wrong fact about
    // the photo.
    std::string file, tone;
};
const std::vector<PortraitSource> PORTRAIT_SOURCES = {
    {"portrait-light-1.png", "light"},   {"portrait-light-2.png", "light"},   {"portrait-light-3.png", "light"},
    {"portrait-medium-1.png", "medium"}, {"portrait-medium-2.png", "medium"}, {"portrait-brown-1.png", "brown"},
    {"portrait-brown-2.png", "brown"},   {"portrait-deep-1.png", "deep"},     {"portrait-deep-2.png", "deep"},
};

// Tones of the fingers that hold a card.
const std::vector<cv::Vec3d> HAND_TONES = {{150, 180, 225}, {110, 150, 200}, {80, 115, 165}, {55, 80, 120},
                                           {40, 58, 90}};

// The second line of an address too long for one.
const std::vector<std::string> ADDRESS_TAILS = {"BLOK C2 PERUMAHAN GRIYA ASRI",  "KOMPLEK PERMATA HIJAU INDAH",
                                                "GG. MANGGA II DEPAN MASJID",    "PERUMNAS SUKAJADI BLOK F",
                                                "DUSUN KRAJAN BARAT RT 04"};
const std::vector<std::string> LONG_STREETS = {"JL. RAYA KEBAYORAN LAMA", "JL. LETJEN SUPRAPTO",
                                               "JL. KH. HASYIM ASHARI", "JL. PANGERAN DIPONEGORO"};

// How a lifelike card is printed, drawn from a stream of its own so that the card's fields, its
// portrait and the photo's pose stay those the seed always gave.
struct CardTraits {
    bool genuine = false;  // the genuine card's faces and layout; the first kinds keep theirs
    int labelSize = 42, nikLabelSize = 60, nikSize = 60, nikSpacing = 0, indent = 50, golX = 880;
    bool addressWraps = false, signatureCrosses = false, printCrossesLabels = false, wornHingga = false;
    std::string validity = "SEUMUR HIDUP";
    std::string longStreet, addressTail;
    std::uint32_t printSeed = 0;  // for the print across the labels and the wear
};

// How the card lies, how the camera sees it, and what it does to the picture.
struct Pose {
    double widthFraction = 0.85, tilt = 0, slant = 0, slantSide = 0;
    double blur = 0.5, brightness = 1, noise = 2.0, motion = 0;
    int quality = 92;
    bool fingers = false, glare = false, smallFrame = false;
    bool fingersOnTop = false;    // held up: the thumbs over the card's top edge
    bool scanned = false;         // flat under a lid: even light, no shadow, no falloff
    double scannerMargin = 0;     // white around the card, in the card's pixels
    double centreDrop = 0;        // the card lower in the frame than its middle
    cv::Vec3d cast{1, 1, 1};      // the camera's colour balance, per BGR channel
};

}  // namespace

struct CardGenerator::Impl {
    cv::Ptr<cv::freetype::FreeType2> regular, bold, digits;
    // Already cropped to the portrait, for the variants that are not lifelike; the lifelike ones
    // take their pictures from `portraits`.
    std::vector<cv::Mat> faces;
    struct Portrait {
        // Four channels in the order blue, green, red, alpha, which the constructor checks because
        // the blending loops read the pixels as Vec4b.
        cv::Mat bgra;
        std::string tone;
    };
    std::vector<Portrait> portraits;
    // Empty means that everything loaded. Later failures overwrite earlier ones, so it names the
    // last thing that went wrong.
    std::string problem;

    // Draws `text` with its em box's top at `top`; returns the advance width.
    int text(cv::Mat& img, const std::string& s, int x, int top, int height, bool isBold,
             cv::Scalar colour) const {
        auto& font = isBold ? bold : regular;
        // A thickness of -1 fills the glyphs instead of outlining them, and the final false makes
        // the given point the top left of the text rather than its bottom left.
        font->putText(img, s, cv::Point(x, top), height, colour, -1, cv::LINE_AA, false);
        int baseline = 0;
        return font->getTextSize(s, height, -1, &baseline).width;
    }
    // Measures with the same font choice, height and thickness as text(), so that text centred
    // with this width lands where it was calculated.
    int width(const std::string& s, int height, bool isBold) const {
        int baseline = 0;
        return (isBold ? bold : regular)->getTextSize(s, height, -1, &baseline).width;
    }

    // `portrait` receives the tone and ground of the portrait drawn, when one is.
    cv::Mat card(Variant variant, Rng& rng, const CardTraits& traits,
                 std::pair<std::string, std::string>* portrait = nullptr) const;
    // The NIK in the OCR face, each digit `spacing` pixels apart; returns the width drawn.
    int spacedDigits(cv::Mat& img, const std::string& s, int x, int top, int height, int spacing,
                     cv::Scalar colour) const;
    cv::Mat desk(Rng& rng) const;
    // The photo's stages: what lies behind the card, how the card lies, the card laid into the
    // frame, and what the camera does to the picture.
    cv::Mat scenery(Variant variant, Rng& rng) const;
    void person(cv::Mat& frame, Rng& rng) const;
    Pose pose(Variant variant, Rng& rng) const;
    void compose(cv::Mat& frame, CardPhoto& photo, const Pose& pose, const cv::Mat& card, Rng& rng) const;
    void cameraEffects(cv::Mat& frame, CardPhoto& photo, const Pose& pose, Rng& rng) const;
    void paper(cv::Mat& frame, Rng& rng, bool withText) const;
    // What lies under the text of a real card: tinted ground, guilloche, map and watermark.
    void printedGround(cv::Mat& img, Rng& rng) const;
    void portraitInto(cv::Mat& img, const cv::Rect& box, Rng& rng, std::pair<std::string, std::string>* out) const;
    void scene(cv::Mat& frame, Rng& rng) const;
};

CardGenerator::CardGenerator(std::string facesDir, std::string fontsDir, std::string digitsFont)
    : impl_(std::make_unique<Impl>()) {
    try {
        impl_->regular = cv::freetype::createFreeType2();
        impl_->regular->loadFontData(fontsDir + "/LiberationSans-Regular.ttf", 0);
        impl_->bold = cv::freetype::createFreeType2();
        impl_->bold->loadFontData(fontsDir + "/LiberationSans-Bold.ttf", 0);
    } catch (const cv::Exception& e) {
        impl_->problem = "cannot load the Liberation Sans fonts from " + fontsDir + ": " + e.what();
        impl_->regular.release();
        impl_->bold.release();
    }
    try {
        impl_->digits = cv::freetype::createFreeType2();
        impl_->digits->loadFontData(digitsFont, 0);
    } catch (const cv::Exception& e) {
        impl_->problem = "cannot load the NIK digits' font " + digitsFont + ": " + e.what();
        impl_->digits.release();
    }
    for (const auto& source : FACE_SOURCES) {
        cv::Mat photo = cv::imread(facesDir + "/" + source.file, cv::IMREAD_COLOR);
        if (photo.empty() || (source.crop & cv::Rect(0, 0, photo.cols, photo.rows)) != source.crop) {
            impl_->problem = "cannot load the face photo " + facesDir + "/" + source.file;
            continue;
        }
        impl_->faces.push_back(photo(source.crop).clone());
    }
    for (const auto& source : PORTRAIT_SOURCES) {
        cv::Mat portrait = cv::imread(facesDir + "/" + source.file, cv::IMREAD_UNCHANGED);
        if (portrait.empty() || portrait.channels() != 4) {
            impl_->problem = "cannot load the portrait " + facesDir + "/" + source.file;
            continue;
        }
        impl_->portraits.push_back({portrait, source.tone});
    }
}

// Defined here, where Impl is a complete type, because destroying the pointer to it needs the full
// definition.
CardGenerator::~CardGenerator() = default;

bool CardGenerator::ready(std::string* reason) const {
    // Written on success as well, so a reason left over from an earlier call is cleared to an
    // empty string.
    if (reason) *reason = impl_->problem;
    return impl_->problem.empty();
}

std::string CardGenerator::defaultFacesDir() { return VELMORA_FACES_DIR; }

const std::vector<Variant>& CardGenerator::allVariants() {
    static const std::vector<Variant> all = {Variant::Clean,    Variant::Tilted,     Variant::Slanted,
                                             Variant::Blurred,  Variant::LowQuality, Variant::Dark,
                                             Variant::Small,    Variant::Realistic,  Variant::NoFace,
                                             Variant::NoLabels, Variant::NotACard, Variant::Printed,
                                             Variant::HandHeld, Variant::Glare,    Variant::Soft900,
                                             Variant::Real,     Variant::LookAlike, Variant::NoPortrait,
                                             Variant::Scene,    Variant::Scan,      Variant::BlueCast,
                                             Variant::HeldUp,   Variant::Worn};
    return all;
}

const std::vector<std::string>& CardGenerator::skinTones() {
    static const std::vector<std::string> tones = {"light", "medium", "brown", "deep"};
    return tones;
}

std::string CardGenerator::nameOf(Variant variant) {
    switch (variant) {
        case Variant::Clean:
            return "clean";
        case Variant::Tilted:
            return "tilted";
        case Variant::Slanted:
            return "slanted";
        case Variant::Blurred:
            return "blurred";
        case Variant::LowQuality:
            return "jpeg30";
        case Variant::Dark:
            return "dark";
        case Variant::Small:
            return "small";
        case Variant::Realistic:
            return "realistic";
        case Variant::NoFace:
            return "noface";
        case Variant::NoLabels:
            return "nolabels";
        case Variant::NotACard:
            return "notcard";
        case Variant::Printed:
            return "printed";
        case Variant::HandHeld:
            return "handheld";
        case Variant::Glare:
            return "glare";
        case Variant::Soft900:
            return "soft900";
        case Variant::Real:
            return "real";
        case Variant::LookAlike:
            return "lookalike";
        case Variant::NoPortrait:
            return "noportrait";
        case Variant::Scan:
            return "scan";
        case Variant::BlueCast:
            return "bluecast";
        case Variant::HeldUp:
            return "heldup";
        case Variant::Worn:
            return "worn";
        case Variant::Scene:
            return "scene";
    }
    return "clean";
}

std::optional<Variant> CardGenerator::variantNamed(const std::string& name) {
    for (Variant v : allVariants()) {
        // The comparison is exact, including case, so "Clean" is not found and gives an empty
        // optional.
        if (nameOf(v) == name) return v;
    }
    return std::nullopt;
}

// Lists the kinds that are not good, so a newly added kind counts as good until it is named here.
bool CardGenerator::isGood(Variant variant) {
    return variant != Variant::NoFace && variant != Variant::NoLabels && variant != Variant::NotACard &&
           variant != Variant::LookAlike && variant != Variant::NoPortrait && variant != Variant::Scene;
}

// Speaks of the card alone. NotACard and Scene give false here although they show no portrait
// either; generate() combines this with showsCard to get the fact about the photo.
bool CardGenerator::lacksPortrait(Variant variant) {
    return variant == Variant::NoFace || variant == Variant::NoPortrait;
}

bool CardGenerator::isLifelike(Variant variant) {
    // Depends on the order of the enumerators: Printed and everything numbered after it is
    // lifelike. The same numbers enter cardSeed() and frameSeed(), so inserting a kind in the
    // middle would change both this split and the existing photos.
    return static_cast<int>(variant) >= static_cast<int>(Variant::Printed);
}

int CardGenerator::Impl::spacedDigits(cv::Mat& img, const std::string& s, int x, int top, int height, int spacing,
                                      cv::Scalar colour) const {
    const int start = x;
    for (char c : s) {
        const std::string glyph(1, c);
        digits->putText(img, glyph, cv::Point(x, top), height, colour, -1, cv::LINE_AA, false);
        int baseline = 0;
        x += digits->getTextSize(glyph, height, -1, &baseline).width + spacing;
    }
    return x - start - spacing;
}

namespace {

// Darker strands of the security print and a coast that run through the label column, as on
// cards whose print is strong where the labels stand.
void printAcrossLabels(cv::Mat& img, Rng& rng) {
    const int strands = rng.integer(3, 6);
    for (int k = 0; k < strands; ++k) {
        std::vector<cv::Point> pts;
        const double y0 = rng.uniform(300, CARD_H - 120), amp = rng.uniform(10, 40), lambda = rng.uniform(90, 260);
        const double phase = rng.uniform(0, 2 * M_PI);
        for (int x = 20; x <= 700; x += 4) {
            pts.emplace_back(x, static_cast<int>(y0 + amp * std::sin(2 * M_PI * x / lambda + phase)));
        }
        cv::polylines(img, pts, false, k % 2 ? rgb(118, 160, 214) : rgb(205, 150, 178), rng.integer(1, 2),
                      cv::LINE_AA);
    }
    std::vector<cv::Point> coast;
    const cv::Point2d centre(rng.uniform(120, 380), rng.uniform(380, CARD_H - 180));
    const double size = rng.uniform(70, 130), p1 = rng.uniform(0, 6.28);
    for (int k = 0; k < 48; ++k) {
        const double a = 2 * M_PI * k / 48, r = size * (1 + 0.3 * std::sin(3 * a + p1));
        coast.emplace_back(static_cast<int>(centre.x + 1.8 * r * std::cos(a)), static_cast<int>(centre.y + r * std::sin(a)));
    }
    cv::polylines(img, coast, true, rgb(128, 176, 210), 2, cv::LINE_AA);
}

// Rubbed-off ink: within `box`, blotches where the print fades back to the ground beneath it.
// Most of each letter is left, so that a person still reads the word.
void wearAway(cv::Mat& img, const cv::Mat& ground, cv::Rect box, Rng& rng) {
    box &= cv::Rect(0, 0, img.cols, img.rows);
    if (box.empty()) return;
    cv::Mat blotches(box.height / 8 + 2, box.width / 8 + 2, CV_32F);
    for (int y = 0; y < blotches.rows; ++y) {
        for (int x = 0; x < blotches.cols; ++x) blotches.at<float>(y, x) = static_cast<float>(rng.gaussian());
    }
    cv::resize(blotches, blotches, box.size(), 0, 0, cv::INTER_CUBIC);
    const double level = rng.uniform(-0.2, 0.3), fade = rng.uniform(0.75, 0.92);
    // A scratch or two across the word.
    cv::Mat scratches(box.size(), CV_8U, cv::Scalar(0));
    for (int k = rng.integer(1, 2); k > 0; --k) {
        cv::line(scratches, {0, rng.integer(0, box.height)}, {box.width, rng.integer(0, box.height)}, cv::Scalar(255),
                 rng.integer(2, 4), cv::LINE_AA);
    }
    for (int y = 0; y < box.height; ++y) {
        auto* p = img.ptr<cv::Vec3b>(box.y + y) + box.x;
        const auto* g = ground.ptr<cv::Vec3b>(box.y + y) + box.x;
        const float* b = blotches.ptr<float>(y);
        const uchar* sc = scratches.ptr<uchar>(y);
        for (int x = 0; x < box.width; ++x) {
            const double worn = std::max(std::clamp((b[x] - level) * 2.0, 0.0, 1.0), sc[x] / 255.0) * fade;
            for (int ch = 0; ch < 3; ++ch) p[x][ch] = cv::saturate_cast<uchar>(p[x][ch] * (1 - worn) + g[x][ch] * worn);
        }
    }
}

}  // namespace

cv::Mat CardGenerator::Impl::card(Variant variant, Rng& rng, const CardTraits& traits,
                                  std::pair<std::string, std::string>* portrait) const {
    const bool lifelike = CardGenerator::isLifelike(variant);
    cv::Mat img(CARD_H, CARD_W, CV_8UC3);
    // The first fixtures' plain ground stays as it was, so that their photos do not change.
    double phase = 0;
    if (lifelike) {
        printedGround(img, rng);
        phase = rng.uniform(0, 2 * M_PI);
    } else {
        // Light blue ground, a shade darker towards the bottom right.
        for (int y = 0; y < CARD_H; ++y) {
            auto* row = img.ptr<cv::Vec3b>(y);
            for (int x = 0; x < CARD_W; ++x) {
                const double t = (x / double(CARD_W) + y / double(CARD_H)) / 2;
                row[x] = cv::Vec3b(cv::saturate_cast<uchar>(248 - 8 * t), cv::saturate_cast<uchar>(234 - 12 * t),
                                   cv::saturate_cast<uchar>(212 - 16 * t));
            }
        }
        // Guilloche: fine wavy lines in pale blue and pale red, as the security print.
        phase = rng.uniform(0, 2 * M_PI);
        for (int k = 0; k < 22; ++k) {
            const bool red = k % 3 == 0;
            const cv::Scalar colour = red ? rgb(236, 196, 206) : rgb(168, 198, 232);
            std::vector<cv::Point> pts;
            const double y0 = 40 + k * 48, amp = 14 + (k % 4) * 5, lambda = 260 + (k % 5) * 40;
            for (int x = 0; x <= CARD_W; x += 8) {
                pts.emplace_back(x, static_cast<int>(y0 + amp * std::sin(2 * M_PI * x / lambda + phase + k)));
            }
            cv::polylines(img, pts, false, colour, 2, cv::LINE_AA);
        }
        // A pale emblem behind the middle of the card.
        cv::circle(img, {760, 600}, 250, rgb(186, 212, 238), 3, cv::LINE_AA);
        cv::circle(img, {760, 600}, 200, rgb(190, 214, 238), 2, cv::LINE_AA);
    }
    Rng printRng(traits.printSeed);
    if (traits.printCrossesLabels) printAcrossLabels(img, printRng);
    const cv::Mat ground = traits.wornHingga ? img.clone() : cv::Mat();

    const cv::Scalar ink = rgb(22, 22, 28);
    const Region& region = rng.pick(REGIONS);
    const std::string nik = region.code + rng.digits(12);
    const std::string name = rng.pick(GIVEN) + " " + rng.pick(FAMILY);
    const bool male = rng.chance(0.5);
    const int day = rng.integer(1, 28), month = rng.integer(1, 12), year = rng.integer(1960, 2003);
    char born[64];
    std::snprintf(born, sizeof born, "%s, %02d-%02d-%d", region.city.c_str(), day, month, year);

    // Header, centred over the card. A look-alike is some other card of the same make-up.
    const bool lookAlike = variant == Variant::LookAlike;
    const std::string header1 = lookAlike ? "KARTU TANDA ANGGOTA" : "PROVINSI " + region.province;
    const std::string header2 = lookAlike ? "KOPERASI " + region.city : region.regency;
    text(img, header1, (CARD_W - width(header1, 52, true)) / 2, 40, 52, true, ink);
    text(img, header2, (CARD_W - width(header2, 52, true)) / 2, 112, 52, true, ink);

    const bool labels = variant != Variant::NoLabels;
    // Many cards print the colon right after the label, with or without a blank, rather than in a
    // column of its own; a recognizer then reads "Berlaku Hingga :" as one piece.
    const std::string joinedColon =
        lifelike && rng.chance(0.5) ? (rng.chance(0.5) ? ":" : " :") : std::string();
    auto label = [&](const std::string& name, int x, int top, int size, bool isBold, int colonAt) {
        if (traits.genuine && joinedColon == " :") {
            // Genuine cards that set the colon apart leave about a letter's width before it.
            const int end = x + text(img, name, x, top, size, isBold, ink);
            text(img, ":", end + width("N", size, isBold), top, size, isBold, ink);
        } else if (!joinedColon.empty()) {
            text(img, name + joinedColon, x, top, size, isBold, ink);
        } else {
            text(img, name, x, top, size, isBold, ink);
            text(img, ":", colonAt, top, size, isBold, ink);
        }
    };
    // NIK row, larger; on genuine cards the digits are in an OCR face, widely spaced.
    const int nikTop = 206;
    if (labels) label(lookAlike ? "No. KTA" : "NIK", 60, nikTop + (60 - traits.nikLabelSize) / 2, traits.nikLabelSize,
                      true, 330);
    if (traits.genuine) {
        spacedDigits(img, nik, 370, nikTop, traits.nikSize, traits.nikSpacing, ink);
    } else {
        text(img, nik, 370, nikTop, 60, true, ink);
    }

    struct Row {
        std::string label, value;
        int indent = 0;
    };
    std::string address = rng.pick(STREETS) + " NO. " + std::to_string(rng.integer(1, 120));
    // A long address is broken between words where it would run into the photo area.
    std::string addressRest;
    if (traits.addressWraps) {
        // The words that fit on a line from `from`; `from` moves past them.
        const auto line = [&](const std::string& words, std::size_t& from) {
            std::string fitted;
            while (from < words.size()) {
                const std::size_t end = std::min(words.find(' ', from + 1), words.size());
                const std::string longer = fitted + words.substr(from, end - from);
                if (!fitted.empty() && width(longer, traits.labelSize, false) > 770) break;
                fitted = longer;
                from = end;
            }
            if (from < words.size()) ++from;
            return fitted;
        };
        const std::string whole = traits.longStreet + address.substr(address.find(" NO. ")) + " " + traits.addressTail;
        std::size_t from = 0;
        address = line(whole, from);
        addressRest = line(whole, from);
    }
    const std::vector<Row> rows = {
        {"Nama", name},
        {"Tempat/Tgl Lahir", born},
        {"Jenis Kelamin", male ? "LAKI-LAKI" : "PEREMPUAN"},
        {"Alamat", address},
        {"RT/RW", "00" + std::to_string(rng.integer(1, 9)) + "/00" + std::to_string(rng.integer(1, 9)), traits.indent},
        {"Kel/Desa", rng.pick(VILLAGES), traits.indent},
        {"Kecamatan", rng.pick(VILLAGES), traits.indent},
        {"Agama", rng.pick(RELIGIONS)},
        {"Status Perkawinan", rng.pick(MARITAL)},
        {"Pekerjaan", rng.pick(JOBS)},
        {"Kewarganegaraan", "WNI"},
        {lookAlike ? "Masa Berlaku" : "Berlaku Hingga", traits.validity},
    };
    // Genuine cards print their labels bold, about 2.5 % of the card's height tall.
    const int pitch = 56, height = traits.labelSize, firstTop = 296, colonX = 440, valueX = 470;
    int top = firstTop;
    for (std::size_t i = 0; i < rows.size(); ++i, top += pitch) {
        const int labelX = 60 + rows[i].indent;
        if (labels) label(rows[i].label, labelX, top, height, traits.genuine, colonX);
        text(img, rows[i].value, valueX, top, height, false, ink);
        if (i == 2 && !labels) {
            text(img, "O", 1140, top, height, false, ink);
        } else if (i == 2) {
            const std::string group = rng.pick(std::vector<std::string>{"A", "B", "O", "AB", "-"});
            if (traits.genuine) {
                text(img, "Gol. Darah" + (joinedColon.empty() ? std::string(" :") : joinedColon) + " " + group,
                     traits.golX, top, height, false, ink);
            } else {
                text(img, "Gol. Darah", 880, top, height, false, ink);
                text(img, ": " + group, 1140, top, height, false, ink);
            }
        }
        // A long address runs onto a second line, and every later row moves down with it.
        if (i == 3 && !addressRest.empty()) {
            top += pitch;
            text(img, addressRest, valueX, top, height, false, ink);
        }
        if (i + 1 == rows.size() && traits.wornHingga && labels) {
            const int from = labelX + width(rows[i].label.substr(0, rows[i].label.find(' ') + 1), height, true);
            const int to = labelX + width(rows[i].label, height, true);
            wearAway(img, ground, cv::Rect(from - 2, top, to - from + 4, height + 4), printRng);
        }
    }

    // Photo area: the holder's portrait on a red backdrop, framed in blue.
    const cv::Rect box = CardGenerator::portraitOnCard();
    if (lifelike) {
        if (variant != Variant::NoPortrait) {
            portraitInto(img, box, rng, portrait);
        } else if (rng.chance(0.5)) {
            // An empty photo area: the card's own print shows through, or a plain ground.
            cv::rectangle(img, box, rng.chance(0.5) ? rgb(20, 40, 210) : rgb(208, 27, 43), cv::FILLED);
        }
    }
    const bool blueBackdrop = lifelike ? false : rng.chance(0.3);
    const cv::Scalar backdrop = blueBackdrop ? rgb(20, 40, 210) : rgb(208, 27, 43);
    if (!lifelike) cv::rectangle(img, box, backdrop, cv::FILLED);
    if (!lifelike && variant != Variant::NoFace && !faces.empty()) {
        cv::Mat face = faces[static_cast<std::size_t>(rng.integer(0, static_cast<int>(faces.size()) - 1))];
        // A slightly different crop each time, so that no two cards carry the same picture.
        const int dx = rng.integer(-8, 8), dy = rng.integer(-8, 8);
        cv::Rect inner(box.x + 16, box.y + 16, box.width - 32, box.height - 32);
        cv::Rect src(std::max(0, dx), std::max(0, dy), face.cols - std::abs(dx), face.rows - std::abs(dy));
        cv::Mat scaled;
        cv::resize(face(src), scaled, inner.size(), 0, 0, cv::INTER_AREA);
        if (rng.chance(0.3)) cv::flip(scaled, scaled, 1);
        scaled.copyTo(img(inner));
    }
    cv::rectangle(img, box, rgb(45, 67, 123), 3, cv::LINE_AA);

    // Place and date of issue under the photo, and the holder's signature, in dark blue.
    const cv::Scalar blueInk = rgb(45, 67, 123);
    char issued[32];
    std::snprintf(issued, sizeof issued, "%02d-%02d-%d", rng.integer(1, 28), rng.integer(1, 12),
                  rng.integer(2012, 2022));
    text(img, region.city, box.x + (box.width - width(region.city, 30, false)) / 2, 760, 30, false, ink);
    text(img, issued, box.x + (box.width - width(issued, 30, false)) / 2, 796, 30, false, ink);
    std::vector<cv::Point> signature;
    // A signature written large runs across the whole area below the portrait, over the place
    // and date of issue.
    const double step = traits.signatureCrosses ? 10 : 5.5, middle = traits.signatureCrosses ? 850 : 900,
                 swing = traits.signatureCrosses ? 80 : 40;
    double sx = traits.signatureCrosses ? box.x - 20 : box.x + 90, sy = middle;
    for (int i = 0; i < 40; ++i) {
        sx += step;
        sy = middle + swing * std::sin(i * 0.9 + phase) * std::cos(i * 0.23);
        signature.emplace_back(static_cast<int>(sx), static_cast<int>(sy));
    }
    cv::polylines(img, signature, false, blueInk, 4, cv::LINE_AA);
    return img;
}

// The pixel loop writes CARD_H rows of CARD_W three-channel pixels whatever the image's own size,
// so the image must be at least that large. scene() therefore makes a card-sized sheet for its
// banknote and shrinks it afterwards.
void CardGenerator::Impl::printedGround(cv::Mat& img, Rng& rng) const {
    // The e-KTP's ground runs from light blue to a faint pink; photos tint it bluer still.
    const double tint = rng.uniform(0.0, 0.35);
    for (int y = 0; y < CARD_H; ++y) {
        auto* row = img.ptr<cv::Vec3b>(y);
        for (int x = 0; x < CARD_W; ++x) {
            const double t = x / double(CARD_W) * 0.7 + y / double(CARD_H) * 0.3;
            const double r = 200 + 40 * t, g = 222 + 6 * t, b = 244 - 8 * t;
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(b), cv::saturate_cast<uchar>(g * (1 - tint * 0.12)),
                               cv::saturate_cast<uchar>(r * (1 - tint * 0.3)));
        }
    }
    // A map of islands in pale green-blue, with the coast drawn again a shade darker.
    const int islands = rng.integer(5, 9);
    for (int i = 0; i < islands; ++i) {
        const cv::Point2d centre(rng.uniform(100, CARD_W - 100), rng.uniform(250, CARD_H - 80));
        const double size = rng.uniform(60, 220);
        std::vector<cv::Point> coast;
        const double p1 = rng.uniform(0, 6.28), p2 = rng.uniform(0, 6.28), stretch = rng.uniform(1.2, 3.0);
        for (int k = 0; k < 48; ++k) {
            const double a = 2 * M_PI * k / 48;
            // The two waves change the radius by at most 45 per cent, so it stays positive and the
            // outline runs once round the centre without crossing itself. The stretch is applied
            // to x alone and makes the islands wider than they are high.
            const double r = size * (1 + 0.3 * std::sin(3 * a + p1) + 0.15 * std::sin(7 * a + p2));
            coast.emplace_back(static_cast<int>(centre.x + r * stretch * std::cos(a)),
                               static_cast<int>(centre.y + r * std::sin(a)));
        }
        cv::fillPoly(img, std::vector<std::vector<cv::Point>>{coast}, rgb(178, 214, 226), cv::LINE_AA);
        cv::polylines(img, coast, true, rgb(150, 192, 222), 2, cv::LINE_AA);
    }
    // Guilloche: rosettes of fine loops and long waves, in the light blue of the print.
    const int rosettes = rng.integer(2, 4);
    for (int r = 0; r < rosettes; ++r) {
        const cv::Point2d c(rng.uniform(200, CARD_W - 200), rng.uniform(300, CARD_H - 200));
        // The curve is that of a point at distance d from the centre of a small circle rolling
        // inside a big one. As d is below the small radius, the loops have rounded turns rather
        // than spikes.
        const double big = rng.uniform(150, 320), small = big * rng.uniform(0.2, 0.45), d = rng.uniform(0.5, 0.9) * small;
        std::vector<cv::Point> loop;
        for (int k = 0; k <= 2400; ++k) {
            // 200 steps make one turn, so 2400 steps make twelve. The ratio of the radii is
            // random, and the curve need not meet its start, which is why it is drawn as an open
            // line.
            const double t = k * 2 * M_PI / 200;
            const double x = (big - small) * std::cos(t) + d * std::cos((big - small) / small * t);
            const double y = (big - small) * std::sin(t) - d * std::sin((big - small) / small * t);
            loop.emplace_back(static_cast<int>(c.x + x), static_cast<int>(c.y + y));
        }
        cv::polylines(img, loop, false, rgb(150, 185, 228), 1, cv::LINE_AA);
    }
    const double phase = rng.uniform(0, 2 * M_PI);
    const int waves = rng.integer(30, 60);
    for (int k = 0; k < waves; ++k) {
        std::vector<cv::Point> pts;
        // The waves are spread evenly over the height: with 30 of them they start 36 pixels apart,
        // with 60 of them 18.
        const double y0 = k * CARD_H / double(waves), amp = rng.uniform(8, 30), lambda = rng.uniform(120, 400);
        for (int x = 0; x <= CARD_W; x += 6) {
            pts.emplace_back(x, static_cast<int>(y0 + amp * std::sin(2 * M_PI * x / lambda + phase + k * 0.7)));
        }
        cv::polylines(img, pts, false, k % 4 == 0 ? rgb(222, 186, 205) : rgb(160, 195, 232), 1, cv::LINE_AA);
    }
    // The watermark text, in rows across the card.
    const cv::Scalar watermark = rgb(168, 200, 232);
    const std::string mark = rng.chance(0.5) ? "REPUBLIK INDONESIA" : "KARTU TANDA PENDUDUK";
    const int size = rng.integer(26, 40), shift = rng.integer(0, 200);
    for (int y = 180; y < CARD_H; y += size * 3) {
        // y grows by size * 3 per row, so the quotient grows by one and its parity alternates,
        // moving every second row by 150 pixels. At size 30 the rows at 180 and 270 give 2 and 3,
        // so offsets 0 and 150. A start left of the card lets the text run in from the edge.
        for (int x = -shift + (y / (size * 3)) % 2 * 150; x < CARD_W; x += width(mark, size, true) + 60) {
            text(img, mark, x, y, size, true, watermark);
        }
    }
    // The emblem, pale, behind the middle.
    cv::circle(img, {760, 600}, 250, rgb(160, 196, 232), 3, cv::LINE_AA);
    cv::circle(img, {760, 600}, 190, rgb(164, 198, 232), 2, cv::LINE_AA);
}

void CardGenerator::Impl::portraitInto(cv::Mat& img, const cv::Rect& box, Rng& rng,
                                       std::pair<std::string, std::string>* out) const {
    // The colour is fixed before the shade, and it is this choice, not the shade, that is reported
    // as "blue" or "red".
    const bool blue = rng.chance(0.5);
    // Identity photos are taken on red or blue; the shade varies with the studio and the print.
    const cv::Vec3d ground =
        blue ? cv::Vec3d(rng.uniform(170, 220), rng.uniform(60, 110), rng.uniform(10, 40))
             : cv::Vec3d(rng.uniform(20, 50), rng.uniform(20, 45), rng.uniform(170, 215));
    // Fills the whole box first. The border of 8 pixels around the portrait stays like this, and
    // so does the whole box when there is no portrait to draw, in which case `out` is not written.
    cv::rectangle(img, box, cv::Scalar(ground), cv::FILLED);
    if (portraits.empty()) return;
    const Portrait& chosen = rng.pick(portraits);
    if (out) *out = {chosen.tone, blue ? "blue" : "red"};
    const int dx = rng.integer(-10, 10), dy = rng.integer(-10, 10);
    const cv::Rect inner(box.x + 8, box.y + 8, box.width - 16, box.height - 16);
    // The same trimming as for the plain faces: the offset is taken off one side, so the region
    // can't leave the portrait.
    cv::Rect src(std::max(0, dx), std::max(0, dy), chosen.bgra.cols - std::abs(dx), chosen.bgra.rows - std::abs(dy));
    cv::Mat scaled;
    cv::resize(chosen.bgra(src), scaled, inner.size(), 0, 0, cv::INTER_AREA);
    if (rng.chance(0.3)) cv::flip(scaled, scaled, 1);
    // A print is a little flat: contrast and saturation lowered a touch.
    const double flat = rng.uniform(0.8, 1.0);
    for (int y = 0; y < scaled.rows; ++y) {
        // Points at the first pixel of the portrait within the card's row, so x counts from the
        // left of `inner` in both images.
        auto* dst = img.ptr<cv::Vec3b>(inner.y + y) + inner.x;
        const auto* p = scaled.ptr<cv::Vec4b>(y);
        for (int x = 0; x < scaled.cols; ++x) {
            const double a = p[x][3] / 255.0;
            for (int ch = 0; ch < 3; ++ch) {
                // Pulls values towards the middle grey of 128: with flat = 0.8 a 228 becomes 208
                // and a 28 becomes 48. Just the person is flattened, since the ground is mixed in
                // afterwards by alpha.
                const double v = 128 + (p[x][ch] - 128) * flat;
                dst[x][ch] = cv::saturate_cast<uchar>(v * a + ground[ch] * (1 - a));
            }
        }
    }
}

// Photos without a card, as people take them by mistake: a page of text, a receipt, a printed
// portrait, a banknote-like print; one to three of them on a desk.
void CardGenerator::Impl::scene(cv::Mat& frame, Rng& rng) const {
    // The sheets are pasted one after another, so a later one can cover parts of an earlier one.
    const int things = rng.integer(1, 3);
    for (int i = 0; i < things; ++i) {
        const int kind = rng.integer(0, 3);
        cv::Mat sheet;
        if (kind == 0) {  // a receipt
            sheet = cv::Mat(760, 360, CV_8UC3, rgb(245, 243, 236));
            static const std::vector<std::string> lines = {"TOKO MAKMUR", "Jl. Pasar Baru 12", "--------------",
                                                           "Beras 5kg   65.000", "Gula 1kg   14.500",
                                                           "Kopi       12.000", "TOTAL     91.500", "TERIMA KASIH"};
            for (std::size_t k = 0; k < lines.size(); ++k)
                text(sheet, lines[k], 24, 30 + static_cast<int>(k) * 80, 30, k == 0, rgb(40, 40, 40));
        } else if (kind == 1 && !portraits.empty()) {  // a printed portrait photo
            const Portrait& p = rng.pick(portraits);
            sheet = cv::Mat(p.bgra.rows, p.bgra.cols, CV_8UC3, rng.chance(0.5) ? rgb(208, 27, 43) : rgb(30, 70, 200));
            for (int y = 0; y < sheet.rows; ++y) {
                for (int x = 0; x < sheet.cols; ++x) {
                    const auto& q = p.bgra.at<cv::Vec4b>(y, x);
                    const double a = q[3] / 255.0;
                    auto& d = sheet.at<cv::Vec3b>(y, x);
                    // `d` starts as the plain backdrop colour of the sheet, so a transparent pixel
                    // keeps it and an opaque one replaces it.
                    for (int ch = 0; ch < 3; ++ch) d[ch] = cv::saturate_cast<uchar>(q[ch] * a + d[ch] * (1 - a));
                }
            }
            cv::resize(sheet, sheet, {}, 1.2, 1.2);
        } else if (kind == 2) {  // a banknote-like print
            sheet = cv::Mat(CARD_H, CARD_W, CV_8UC3);
            printedGround(sheet, rng);
            // Shrunk before the words are drawn, so that the ground is squeezed to the shape of a
            // note while the letters keep their proportions and size.
            cv::resize(sheet, sheet, {900, 420});
            text(sheet, "BANK INDONESIA", 260, 40, 56, true, rgb(40, 90, 70));
            text(sheet, "50000", 620, 300, 80, true, rgb(40, 90, 70));
        } else {  // a page of a book
            sheet = cv::Mat(900, 640, CV_8UC3, rgb(240, 236, 226));
            static const std::vector<std::string> words = {"dan", "yang", "untuk", "dengan", "pada", "rumah",
                                                           "kota", "adalah", "dalam", "tidak", "akan", "orang"};
            for (int line = 0; line < 20; ++line) {
                std::string s;
                for (int w = 0; w < 7; ++w) s += rng.pick(words) + " ";
                text(sheet, s, 40, 40 + line * 42, 28, false, rgb(30, 30, 30));
            }
        }
        const double angle = rng.uniform(-30, 30), scale = rng.uniform(0.8, 1.2);
        const cv::Point2f centre(static_cast<float>(rng.uniform(250, 950)), static_cast<float>(rng.uniform(350, 1250)));
        // Rotates and scales about the sheet's own middle. The two additions that follow move that
        // middle to `centre`; without them the sheet would stay near the frame's top left corner.
        cv::Mat warp = cv::getRotationMatrix2D({sheet.cols / 2.0f, sheet.rows / 2.0f}, angle, scale);
        warp.at<double>(0, 2) += centre.x - sheet.cols / 2.0;
        warp.at<double>(1, 2) += centre.y - sheet.rows / 2.0;
        // Warped with the same matrix as the sheet, this marks the pixels the sheet really covers.
        // The warp fills the rest with black, which the masked copy keeps off the desk.
        cv::Mat mask(sheet.size(), CV_8U, cv::Scalar(255)), warpedSheet, warpedMask;
        cv::warpAffine(sheet, warpedSheet, warp, frame.size());
        cv::warpAffine(mask, warpedMask, warp, frame.size());
        warpedSheet.copyTo(frame, warpedMask);
    }
}

// Builds the full-size background on which everything else is laid. It is the first user of the
// frame's stream, and its noise takes two draws per cell, so a change to the noise grid would
// shift all later choices in every photo.
cv::Mat CardGenerator::Impl::desk(Rng& rng) const {
    static const std::vector<cv::Vec3d> woods = {{70, 110, 150},  {40, 60, 95}, {125, 120, 120},
                                                 {180, 192, 200}, {75, 95, 65}, {60, 85, 130}};
    const cv::Vec3d base = rng.pick(woods);
    const double period = rng.uniform(18, 45), wobble = rng.uniform(60, 200), phase = rng.uniform(0, 6.28);
    const bool vertical = rng.chance(0.5);
    // Noise made at an eighth of the size and enlarged gives soft blotches several pixels wide,
    // unlike the sensor noise that generate() adds pixel by pixel.
    cv::Mat noise(CardGenerator::FRAME_HEIGHT / 8, CardGenerator::FRAME_WIDTH / 8, CV_32F);
    for (int y = 0; y < noise.rows; ++y) {
        for (int x = 0; x < noise.cols; ++x) noise.at<float>(y, x) = static_cast<float>(rng.gaussian());
    }
    cv::resize(noise, noise, {CardGenerator::FRAME_WIDTH, CardGenerator::FRAME_HEIGHT}, 0, 0,
               cv::INTER_CUBIC);
    cv::Mat frame(CardGenerator::FRAME_HEIGHT, CardGenerator::FRAME_WIDTH, CV_8UC3);
    for (int y = 0; y < frame.rows; ++y) {
        auto* row = frame.ptr<cv::Vec3b>(y);
        const float* n = noise.ptr<float>(y);
        for (int x = 0; x < frame.cols; ++x) {
            const double u = vertical ? x : y, v = vertical ? y : x;
            // A sine across the grain makes the stripes, and a second, slower one along it bends
            // them by up to 12 pixels. `u` is the direction across, so with `vertical` set the
            // stripes run from top to bottom.
            const double grain = std::sin(2 * M_PI * (u + 12 * std::sin(v / wobble + phase)) / period);
            // One factor for all three channels, so the grain changes the brightness and leaves
            // the hue of the wood nearly as it is.
            const double f = 1 + 0.07 * grain + 0.05 * n[x];
            row[x] = cv::Vec3b(cv::saturate_cast<uchar>(base[0] * f), cv::saturate_cast<uchar>(base[1] * f),
                               cv::saturate_cast<uchar>(base[2] * f));
        }
    }
    return frame;
}

// A sheet of paper and a pen at the frame's edge; with text for the photo that shows no card.
void CardGenerator::Impl::paper(cv::Mat& frame, Rng& rng, bool withText) const {
    const double angle = rng.uniform(-25, 25);
    // With text the sheet is the subject and lies near the middle. Without it, the sheet goes to
    // the left or right near the top, where the card, drawn later, may cover part of it.
    const double x = withText          ? rng.uniform(350, 850)
                     : rng.chance(0.5) ? rng.uniform(-100, 250)
                                       : rng.uniform(950, 1300);
    const cv::Point2f centre(static_cast<float>(x),
                             static_cast<float>(withText ? rng.uniform(600, 1000) : rng.uniform(-100, 300)));
    cv::Mat sheet(700, 520, CV_8UC3, rgb(246, 244, 238));
    if (withText) {
        static const std::vector<std::string> lines = {"DAFTAR BELANJA", "Beras 5 kg", "Minyak goreng",
                                                       "Telur 1 kg",     "Gula pasir", "Sabun cuci",
                                                       "Kopi bubuk",     "Teh celup"};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text(sheet, lines[i], 40, 40 + static_cast<int>(i) * 70, 40, i == 0, rgb(30, 30, 60));
        }
    }
    // {260, 350} is the middle of the 520 x 700 sheet, so the angle turns it in place and the
    // additions then carry it to `centre`.
    cv::Mat warp = cv::getRotationMatrix2D({260, 350}, angle, 1.0);
    warp.at<double>(0, 2) += centre.x - 260;
    warp.at<double>(1, 2) += centre.y - 350;
    cv::Mat mask(sheet.size(), CV_8U, cv::Scalar(255)), warpedSheet, warpedMask;
    cv::warpAffine(sheet, warpedSheet, warp, frame.size());
    cv::warpAffine(mask, warpedMask, warp, frame.size());
    warpedSheet.copyTo(frame, warpedMask);
    const cv::Point a(rng.integer(100, 1100), rng.integer(1250, 1550));
    const cv::Point b(a.x + rng.integer(-300, 300), a.y + rng.integer(-80, 80));
    cv::line(frame, a, b, rgb(20, 20, 30), 16, cv::LINE_AA);
    // Repeats the first sixth of the pen in a light colour over the dark line, as its tip; drawn
    // first, it would be hidden.
    cv::line(frame, a, a + (b - a) / 6, rgb(200, 200, 210), 16, cv::LINE_AA);
}

namespace {

// The card's own stream, apart from the frame's, so that the card alone can be rendered as it
// appears in the photo.
std::uint32_t cardSeed(Variant variant, std::uint32_t seed) {
    // The variant is part of the sum, so the same seed gives different holders for different
    // kinds. renderCard(), portraitOf() and generate() must all seed from here, or the rendered
    // card would no longer match the one in the photo.
    return seed * 16 + static_cast<std::uint32_t>(variant) + 0x5A5A0000u;
}

// The frame's stream. The first eleven kinds keep the streams they always had; the later ones get
// streams of their own that no seed of the first ones reaches.
std::uint32_t frameSeed(Variant variant, std::uint32_t seed) {
    const auto v = static_cast<std::uint32_t>(variant);
    // Multiplying by 16 leaves room for the numbers 0 to 15: seed 2 with kind 5 gives 37. Kind 17
    // would run into the values of the next seed, so 16 is taken off, giving 33, and the XOR moves
    // the result elsewhere.
    return v < 16 ? seed * 16 + v : (seed * 16 + (v - 16)) ^ 0x9E3779B9u;
}

// One to three fingers of the hand that holds the card, over its bottom, right or top border: the
// tips on the card, the rest outside it, away from the label column and the portrait. A card held
// up before its owner has the thumbs anywhere along its top edge.
void drawFingers(cv::Mat& frame, const std::vector<cv::Point2f>& corners, Rng& rng, bool onTop) {
    const cv::Vec3d tone = rng.pick(HAND_TONES);
    const cv::Point2f centre = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    const int count = onTop ? rng.integer(2, 4) : rng.integer(1, 3);
    // Held up, the fingers behind the card curl over its top edge side by side.
    double along = rng.uniform(0.08, 0.55);
    for (int i = 0; i < count; ++i) {
        const int edge = rng.integer(0, 2);
        cv::Point2f a, b;
        double t = 0;
        if (onTop) {
            a = corners[0], b = corners[1], t = along;
            along += rng.uniform(0.06, 0.09);
        } else if (edge == 0) {
            a = corners[3], b = corners[2], t = rng.uniform(0.15, 0.85);  // bottom
        } else if (edge == 1) {
            a = corners[1], b = corners[2], t = rng.uniform(0.74, 0.95);  // right, below the portrait
        } else {
            a = corners[0], b = corners[1], t = rng.uniform(0.78, 0.95);  // top, right of the header
        }
        const cv::Point2d onEdge = cv::Point2d(a) + (cv::Point2d(b) - cv::Point2d(a)) * t;
        cv::Point2d inward = cv::Point2d(centre) - onEdge;
        // Inward, square to the edge, then turned a little as fingers lie.
        const cv::Point2d along = cv::Point2d(b - a) * (1.0 / cv::norm(b - a));
        inward = inward - along * inward.dot(along);
        inward *= 1.0 / cv::norm(inward);
        const double turn = rng.uniform(-0.35, 0.35);
        const cv::Point2d dir(inward.x * std::cos(turn) - inward.y * std::sin(turn),
                              inward.x * std::sin(turn) + inward.y * std::cos(turn));
        const double thick = rng.uniform(78, 104), depth = onTop ? rng.uniform(30, 70) : rng.uniform(15, 45);
        // Over the top only the curled end shows: the rest lies behind the card.
        const double length = onTop ? depth + rng.uniform(30, 60) : rng.uniform(240, 360);
        const cv::Point2d tip = onEdge + dir * depth;
        const cv::Point2d middle = tip - dir * (length / 2);
        const double angle = std::atan2(dir.y, dir.x) * 180 / M_PI;
        cv::Mat layer(frame.size(), CV_8UC3, cv::Scalar::all(0)), mask(frame.size(), CV_8U, cv::Scalar(0));
        const cv::Size axes(static_cast<int>(length / 2), static_cast<int>(thick / 2));
        cv::ellipse(mask, cv::Point(middle), axes, angle, 0, 360, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
        // Rounded flesh: darker at the sides, lighter along the middle, a paler nail at the tip.
        for (const auto& [shrink, shade] : {std::pair{1.0, 0.72}, {0.8, 0.86}, {0.55, 0.97}, {0.3, 1.05}}) {
            cv::ellipse(layer, cv::Point(middle), cv::Size(axes.width, static_cast<int>(axes.height * shrink)), angle,
                        0, 360, cv::Scalar(tone * shade), cv::FILLED, cv::LINE_AA);
        }
        const cv::Point2d nail = tip - dir * (thick * 0.45);
        cv::ellipse(layer, cv::Point(nail), cv::Size(static_cast<int>(thick * 0.33), static_cast<int>(thick * 0.28)),
                    angle, 0, 360, cv::Scalar(tone * 0.6 + cv::Vec3d(90, 95, 110)), cv::FILLED, cv::LINE_AA);
        cv::GaussianBlur(layer, layer, {0, 0}, 4);
        cv::GaussianBlur(mask, mask, {0, 0}, 2);
        for (int y = 0; y < frame.rows; ++y) {
            auto* f = frame.ptr<cv::Vec3b>(y);
            const auto* l = layer.ptr<cv::Vec3b>(y);
            const uchar* m = mask.ptr<uchar>(y);
            for (int x = 0; x < frame.cols; ++x) {
                if (!m[x]) continue;
                const double alpha = m[x] / 255.0;
                for (int ch = 0; ch < 3; ++ch)
                    f[x][ch] = cv::saturate_cast<uchar>(f[x][ch] * (1 - alpha) + l[x][ch] * alpha);
            }
        }
    }
}

// A lamp's reflection on the laminate: a soft, bright oval on the card, away from the label column.
void drawGlare(cv::Mat& frame, const cv::Mat& cardMask, const cv::Mat& homography, Rng& rng) {
    // The place is drawn in card coordinates and then taken through the homography, so it stays
    // within the same part of the card however the card is tilted or slanted.
    std::vector<cv::Point2f> at = {{static_cast<float>(rng.uniform(0.3, 0.95) * CARD_W),
                                    static_cast<float>(rng.uniform(0.15, 0.85) * CARD_H)}};
    cv::perspectiveTransform(at, at, homography);
    const double rx = rng.uniform(60, 200), ry = rx * rng.uniform(0.35, 1.0), angle = rng.uniform(0, M_PI);
    const double strength = rng.uniform(0.45, 0.8), ca = std::cos(angle), sa = std::sin(angle);
    // Twice the long radius is far enough: there the exponent is -6, which leaves about 0.25 per
    // cent of the strength, so no edge of the square shows.
    const int reach = static_cast<int>(rx * 2);
    const cv::Rect area = cv::Rect(static_cast<int>(at[0].x) - reach, static_cast<int>(at[0].y) - reach, 2 * reach,
                                   2 * reach) &
                          cv::Rect(0, 0, frame.cols, frame.rows);
    // The square is already cut to the frame. If nothing of it is left, its width and height are
    // zero and the loops do not run.
    for (int y = area.y; y < area.y + area.height; ++y) {
        auto* f = frame.ptr<cv::Vec3b>(y);
        const uchar* m = cardMask.ptr<uchar>(y);
        for (int x = area.x; x < area.x + area.width; ++x) {
            const double dx = x - at[0].x, dy = y - at[0].y;
            const double u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
            // The mask is zero outside the card, so the reflection ends at the card's edge and
            // doesn't light the desk.
            const double g = strength * std::exp(-(u * u + v * v) * 1.5) * m[x] / 255.0;
            // Moves each channel towards 252 instead of adding light, so the print under the glare
            // fades out and all three channels approach the same near-white.
            for (int ch = 0; ch < 3; ++ch) f[x][ch] = cv::saturate_cast<uchar>(f[x][ch] * (1 - g) + 252 * g);
        }
    }
}


// How a card of this kind and seed is printed. The first kinds keep their plain print; the
// lifelike ones always have the genuine faces and draw the rest at random.
CardTraits drawTraits(Variant variant, std::uint32_t seed) {
    CardTraits traits;
    if (!CardGenerator::isLifelike(variant)) return traits;
    Rng rng(cardSeed(variant, seed) ^ 0x7F4A7C15u);
    traits.genuine = true;
    traits.labelSize = rng.integer(37, 41);
    traits.nikLabelSize = rng.integer(50, 56);
    traits.nikSize = rng.integer(58, 66);
    traits.nikSpacing = rng.integer(6, 14);
    traits.indent = rng.integer(30, 60);
    traits.golX = rng.integer(800, 900);
    traits.addressWraps = rng.chance(0.35);
    traits.longStreet = rng.pick(LONG_STREETS) + (rng.chance(0.5) ? " GG. " + rng.pick(VILLAGES) : "");
    traits.addressTail = rng.pick(ADDRESS_TAILS);
    traits.signatureCrosses = rng.chance(0.5);
    traits.printCrossesLabels = rng.chance(0.5);
    // Older cards state the date until which they are valid; newer ones "SEUMUR HIDUP".
    if (rng.chance(0.35)) {
        const int day = rng.integer(1, 28), month = rng.integer(1, 12), year = rng.integer(2016, 2022);
        char until[16];
        std::snprintf(until, sizeof until, "%02d-%02d-%d", day, month, year);
        traits.validity = until;
    }
    traits.printSeed = cardSeed(variant, seed) ^ 0x2545F491u;
    // The photo on which the last row went unread had it near the card's lower edge.
    if (variant == Variant::BlueCast) {
        traits.validity = "SEUMUR HIDUP";
        traits.addressWraps = true;
    }
    if (variant == Variant::Worn) traits.wornHingga = true;
    return traits;
}

}  // namespace

cv::Mat CardGenerator::renderCard(Variant variant, std::uint32_t seed) const {
    Rng rng(cardSeed(variant, seed));
    return impl_->card(variant, rng, drawTraits(variant, seed));
}

std::pair<std::string, std::string> CardGenerator::portraitOf(Variant variant, std::uint32_t seed) const {
    std::pair<std::string, std::string> portrait;
    if (!ready() || !isLifelike(variant) || variant == Variant::Scene || variant == Variant::NoPortrait)
        return portrait;
    Rng rng(cardSeed(variant, seed));
    impl_->card(variant, rng, drawTraits(variant, seed), &portrait);
    return portrait;
}

cv::Mat CardGenerator::Impl::scenery(Variant variant, Rng& rng) const {
    cv::Mat frame = desk(rng);
    if (variant == Variant::Scene) {
        scene(frame, rng);
    } else if (variant == Variant::Scan) {
        // The scanner's lid, an even grey; the sensor adds its grain later.
        frame.setTo(cv::Scalar::all(rng.uniform(120, 170)));
    } else if (variant == Variant::HeldUp) {
        person(frame, rng);
    } else if (rng.chance(0.5) || variant == Variant::NotACard) {
        paper(frame, rng, variant == Variant::NotACard);
    }
    return frame;
}

// The card's owner behind the card, head and shoulders filling the frame.
void CardGenerator::Impl::person(cv::Mat& frame, Rng& rng) const {
    if (portraits.empty()) return;
    const Portrait& who = rng.pick(portraits);
    const double width = rng.uniform(1250, 1450);
    cv::Mat scaled;
    cv::resize(who.bgra, scaled, {}, width / who.bgra.cols, width / who.bgra.cols, cv::INTER_LINEAR);
    // The cut-out ends at the chest; the body runs on below the frame.
    const cv::Point at(static_cast<int>((frame.cols - scaled.cols) / 2 + rng.uniform(-80, 80)),
                       std::max(frame.rows - scaled.rows, static_cast<int>(rng.uniform(-120, 0))));
    const cv::Rect placed = cv::Rect(at, scaled.size()) & cv::Rect(0, 0, frame.cols, frame.rows);
    for (int y = placed.y; y < placed.y + placed.height; ++y) {
        auto* f = frame.ptr<cv::Vec3b>(y);
        const auto* p = scaled.ptr<cv::Vec4b>(y - at.y);
        for (int x = placed.x; x < placed.x + placed.width; ++x) {
            const auto& q = p[x - at.x];
            const double a = q[3] / 255.0;
            for (int ch = 0; ch < 3; ++ch) f[x][ch] = cv::saturate_cast<uchar>(q[ch] * a + f[x][ch] * (1 - a));
        }
    }
}

Pose CardGenerator::Impl::pose(Variant variant, Rng& rng) const {
    Pose pose;
    pose.widthFraction = rng.uniform(0.8, 0.9);
    pose.tilt = rng.uniform(-1.0, 1.0);
    pose.brightness = rng.uniform(0.95, 1.05);
    switch (variant) {
        case Variant::Tilted:
            pose.tilt = rng.sign() * rng.uniform(3, 6);
            break;
        case Variant::Slanted:
            pose.slant = rng.uniform(0.07, 0.11);
            pose.slantSide = rng.uniform(-0.04, 0.04);
            break;
        case Variant::Blurred:
            pose.blur = rng.uniform(1.8, 2.2);
            break;
        case Variant::LowQuality:
            pose.quality = 30;
            break;
        case Variant::Dark:
            pose.brightness = rng.uniform(0.5, 0.6);
            pose.noise = 4.0;
            break;
        case Variant::Small:
            pose.widthFraction = rng.uniform(0.48, 0.55);
            break;
        case Variant::Realistic:
        case Variant::NoFace:
        case Variant::NoLabels:
            pose.widthFraction = rng.uniform(0.7, 0.92);
            pose.tilt = rng.uniform(-6, 6);
            pose.slant = rng.uniform(0, 0.05);
            pose.slantSide = rng.uniform(-0.03, 0.03);
            pose.blur = rng.uniform(0.6, 1.4);
            pose.brightness = rng.uniform(0.75, 1.05);
            pose.quality = rng.integer(35, 90);
            break;
        case Variant::Printed:
            pose.widthFraction = rng.uniform(0.78, 0.92);
            pose.tilt = rng.uniform(-2, 2);
            pose.blur = rng.uniform(0.5, 1.0);
            pose.quality = rng.integer(70, 92);
            break;
        case Variant::HandHeld:
        case Variant::Worn:
            pose.widthFraction = rng.uniform(0.6, 0.8);
            pose.tilt = rng.uniform(-8, 8);
            pose.slant = rng.uniform(0, 0.06);
            pose.slantSide = rng.uniform(-0.03, 0.03);
            pose.fingers = true;
            pose.blur = rng.uniform(0.6, 1.1);
            pose.motion = rng.chance(0.4) ? rng.uniform(3, 7) : 0;
            pose.brightness = rng.uniform(0.8, 1.05);
            pose.quality = rng.integer(55, 90);
            break;
        case Variant::Glare:
            pose.widthFraction = rng.uniform(0.75, 0.9);
            pose.tilt = rng.uniform(-4, 4);
            pose.glare = true;
            pose.quality = rng.integer(70, 92);
            break;
        case Variant::Soft900:
            pose.widthFraction = rng.uniform(0.8, 0.9);
            pose.smallFrame = true;
            pose.blur = 1.5;
            pose.quality = rng.integer(75, 92);
            break;
        case Variant::Real:
        case Variant::LookAlike:
        case Variant::NoPortrait:
        case Variant::Scene:
            pose.widthFraction = rng.uniform(0.6, 0.92);
            pose.tilt = rng.uniform(-8, 8);
            pose.slant = rng.uniform(0, 0.06);
            pose.slantSide = rng.uniform(-0.03, 0.03);
            pose.fingers = rng.chance(0.4);
            pose.glare = rng.chance(0.3);
            pose.motion = rng.chance(0.25) ? rng.uniform(3, 7) : 0;
            pose.smallFrame = rng.chance(0.3);
            pose.blur = pose.smallFrame ? rng.uniform(0.8, 1.5) : rng.uniform(0.6, 1.4);
            pose.brightness = rng.uniform(0.75, 1.05);
            pose.quality = rng.integer(40, 90);
            break;
        case Variant::Scan:
            // Some scans are cropped close, the card nearly filling them.
            pose.widthFraction = rng.chance(0.6) ? rng.uniform(0.83, 0.87) : rng.uniform(0.89, 0.92);
            pose.tilt = rng.uniform(-0.5, 0.5);
            pose.scanned = true;
            pose.scannerMargin = rng.chance(0.6) ? rng.uniform(12, 45) : 0;
            pose.blur = rng.uniform(0.3, 0.5);
            pose.brightness = rng.uniform(0.98, 1.03);
            pose.noise = 1.0;
            pose.quality = rng.integer(90, 97);
            break;
        case Variant::BlueCast:
            pose.widthFraction = rng.uniform(0.7, 0.9);
            pose.tilt = rng.uniform(-5, 5);
            pose.slant = rng.uniform(0, 0.04);
            pose.slantSide = rng.uniform(-0.02, 0.02);
            pose.blur = rng.uniform(1.0, 1.4);
            pose.brightness = rng.uniform(0.85, 1.05);
            pose.quality = rng.integer(60, 88);
            pose.cast = {rng.uniform(1.04, 1.12), rng.uniform(0.9, 0.97), rng.uniform(0.66, 0.8)};
            break;
        case Variant::HeldUp:
            pose.widthFraction = rng.uniform(0.62, 0.78);
            pose.tilt = rng.uniform(-6, 6);
            pose.slant = rng.uniform(0, 0.05);
            pose.slantSide = rng.uniform(-0.03, 0.03);
            pose.fingers = pose.fingersOnTop = true;
            pose.blur = rng.uniform(0.6, 1.1);
            pose.brightness = rng.uniform(0.8, 1.05);
            pose.quality = rng.integer(60, 90);
            pose.centreDrop = rng.uniform(150, 300);
            break;
        default:
            break;
    }
    return pose;
}

void CardGenerator::Impl::compose(cv::Mat& frame, CardPhoto& photo, const Pose& pose, const cv::Mat& card,
                                  Rng& rng) const {
    const double w = FRAME_WIDTH * pose.widthFraction, h = w * CARD_H / CARD_W;
    const cv::Point2d centre(FRAME_WIDTH / 2.0 + rng.uniform(-40, 40),
                             FRAME_HEIGHT / 2.0 + rng.uniform(-60, 60) + pose.centreDrop);
    // Corners of the upright card, then the slant (the far edge shorter), then the tilt.
    std::array<cv::Point2d, 4> corners = {cv::Point2d(-w / 2, -h / 2), cv::Point2d(w / 2, -h / 2),
                                          cv::Point2d(w / 2, h / 2), cv::Point2d(-w / 2, h / 2)};
    for (int i = 0; i < 2; ++i) {
        corners[i].x *= 1 - pose.slant;
        corners[i].y += pose.slant * h * 0.6;
    }
    for (int i = 0; i < 4; ++i) corners[i].y *= 1 + (i == 1 || i == 2 ? pose.slantSide : -pose.slantSide);
    const double a = pose.tilt * M_PI / 180, c = std::cos(a), s = std::sin(a);
    std::vector<cv::Point2f> dst, src = {{0, 0}, {CARD_W, 0}, {CARD_W, CARD_H}, {0, CARD_H}};
    for (const auto& p : corners) {
        dst.emplace_back(static_cast<float>(centre.x + c * p.x - s * p.y),
                         static_cast<float>(centre.y + s * p.x + c * p.y));
    }
    photo.cardCorners = dst;
    const cv::Mat homography = cv::getPerspectiveTransform(src, dst);
    const cv::Rect area = portraitOnCard();
    std::vector<cv::Point2f> areaCorners = {
        cv::Point2f(area.tl()), cv::Point2f(float(area.br().x), float(area.y)), cv::Point2f(area.br()),
        cv::Point2f(float(area.x), float(area.br().y))};
    cv::perspectiveTransform(areaCorners, areaCorners, homography);
    photo.portraitArea = cv::boundingRect(areaCorners);

    // A scan shows the scanner's white around the card, into its rounded corners.
    if (pose.scannerMargin > 0) {
        const auto m = static_cast<float>(pose.scannerMargin);
        std::vector<cv::Point2f> margin = {{-m, -m}, {CARD_W + m, -m}, {CARD_W + m, CARD_H + m}, {-m, CARD_H + m}};
        cv::perspectiveTransform(margin, margin, homography);
        std::vector<cv::Point> outline(margin.begin(), margin.end());
        cv::fillConvexPoly(frame, outline, cv::Scalar::all(rng.uniform(240, 252)), cv::LINE_AA);
    }

    cv::Mat mask(CARD_H, CARD_W, CV_8U, cv::Scalar(0));
    cv::rectangle(mask, cv::Rect(0, 0, CARD_W, CARD_H), cv::Scalar(255), cv::FILLED);
    // Rounded corners of 3 mm.
    const int r = 60;
    for (const cv::Point corner :
         {cv::Point(0, 0), cv::Point(CARD_W - 2 * r, 0), cv::Point(CARD_W - 2 * r, CARD_H - 2 * r),
          cv::Point(0, CARD_H - 2 * r)}) {
        cv::Mat patch = mask(cv::Rect(corner, cv::Size(2 * r, 2 * r)));
        cv::Mat round(2 * r, 2 * r, CV_8U, cv::Scalar(0));
        cv::circle(round, {r, r}, r, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
        const cv::Rect quarter((corner.x == 0 ? 0 : r), (corner.y == 0 ? 0 : r), r, r);
        round(quarter).copyTo(patch(quarter));
    }
    cv::Mat warpedCard, warpedMask;
    cv::warpPerspective(card, warpedCard, homography, frame.size(), cv::INTER_AREA);
    cv::warpPerspective(mask, warpedMask, homography, frame.size(), cv::INTER_LINEAR);

    // A soft shadow (none under a scanner's lid), then the card over the desk.
    cv::Mat shifted = cv::Mat::zeros(frame.size(), CV_8U);
    if (!pose.scanned) {
        cv::Mat shadow;
        cv::GaussianBlur(warpedMask, shadow, {0, 0}, 14);
        shadow(cv::Rect(0, 0, shadow.cols - 10, shadow.rows - 14))
            .copyTo(shifted(cv::Rect(10, 14, shadow.cols - 10, shadow.rows - 14)));
    }
    for (int y = 0; y < frame.rows; ++y) {
        auto* f = frame.ptr<cv::Vec3b>(y);
        const auto* cardRow = warpedCard.ptr<cv::Vec3b>(y);
        const uchar* m = warpedMask.ptr<uchar>(y);
        const uchar* sh = shifted.ptr<uchar>(y);
        for (int x = 0; x < frame.cols; ++x) {
            const double darken = 1 - 0.45 * sh[x] / 255.0, alpha = m[x] / 255.0;
            for (int ch = 0; ch < 3; ++ch) {
                f[x][ch] = cv::saturate_cast<uchar>(f[x][ch] * darken * (1 - alpha) + cardRow[x][ch] * alpha);
            }
        }
    }
    if (pose.glare) drawGlare(frame, warpedMask, homography, rng);
    if (pose.fingers) drawFingers(frame, dst, rng, pose.fingersOnTop);
}

void CardGenerator::Impl::cameraEffects(cv::Mat& frame, CardPhoto& photo, const Pose& pose, Rng& rng) const {
    // A phone that hands over a smaller frame: everything scaled down by a quarter.
    if (pose.smallFrame) {
        constexpr double SCALE = 0.75;
        cv::resize(frame, frame, {}, SCALE, SCALE, cv::INTER_AREA);
        photo.size = frame.size();
        for (auto& corner : photo.cardCorners) corner *= static_cast<float>(SCALE);
        photo.portraitArea =
            cv::Rect(cv::Point(photo.portraitArea.tl() * SCALE), cv::Point(photo.portraitArea.br() * SCALE));
    }

    // Light falling off across the frame, the exposure, focus and sensor noise.
    double gx = rng.uniform(-0.15, 0.15), gy = rng.uniform(-0.15, 0.15), falloff = 0.25;
    if (pose.scanned) gx = gy = falloff = 0;
    cv::Mat noiseField(frame.size(), CV_32F);
    for (int y = 0; y < frame.rows; ++y) {
        float* n = noiseField.ptr<float>(y);
        for (int x = 0; x < frame.cols; ++x) n[x] = static_cast<float>(rng.gaussian() * pose.noise);
    }
    if (pose.blur > 0) cv::GaussianBlur(frame, frame, {0, 0}, pose.blur);
    if (pose.motion > 0) {
        // The phone moved during the exposure: a short streak in one direction.
        const int size = 2 * static_cast<int>(std::ceil(pose.motion)) + 1;
        cv::Mat kernel(size, size, CV_32F, cv::Scalar(0));
        const double a = rng.uniform(0, M_PI);
        const cv::Point2d half(std::cos(a) * pose.motion, std::sin(a) * pose.motion), mid(size / 2.0, size / 2.0);
        cv::line(kernel, cv::Point(mid - half), cv::Point(mid + half), cv::Scalar(1), 1, cv::LINE_AA);
        kernel /= cv::sum(kernel)[0];
        cv::filter2D(frame, frame, -1, kernel);
    }
    for (int y = 0; y < frame.rows; ++y) {
        auto* f = frame.ptr<cv::Vec3b>(y);
        const float* n = noiseField.ptr<float>(y);
        const double ry = (y - frame.rows / 2.0) / frame.rows;
        for (int x = 0; x < frame.cols; ++x) {
            const double rx = (x - frame.cols / 2.0) / frame.cols;
            const double light =
                pose.brightness * (1 + gx * rx * 2 + gy * ry * 2) * (1 - falloff * (rx * rx + ry * ry));
            for (int ch = 0; ch < 3; ++ch) {
                f[x][ch] = cv::saturate_cast<uchar>(f[x][ch] * light * pose.cast[ch] + n[x]);
            }
        }
    }
    cv::imencode(".jpg", frame, photo.jpeg, {cv::IMWRITE_JPEG_QUALITY, pose.quality});
}

CardPhoto CardGenerator::generate(Variant variant, std::uint32_t seed) const {
    CardPhoto photo;
    photo.variant = variant;
    photo.seed = seed;
    photo.name = nameOf(variant) + "-" + std::to_string(seed);
    photo.size = {FRAME_WIDTH, FRAME_HEIGHT};
    photo.showsCard = variant != Variant::NotACard && variant != Variant::Scene;
    photo.showsFace = photo.showsCard && !lacksPortrait(variant);
    photo.showsLabels = photo.showsCard && variant != Variant::NoLabels && variant != Variant::LookAlike;
    if (!ready()) return photo;

    // Each variant and seed has its own stream, so that no two photos are alike.
    Rng rng(frameSeed(variant, seed));
    cv::Mat frame = impl_->scenery(variant, rng);
    const Pose pose = impl_->pose(variant, rng);
    if (photo.showsCard) {
        Rng cardRng(cardSeed(variant, seed));
        std::pair<std::string, std::string> portrait;
        const cv::Mat card = impl_->card(variant, cardRng, drawTraits(variant, seed), &portrait);
        std::tie(photo.skinTone, photo.portraitGround) = portrait;
        impl_->compose(frame, photo, pose, card, rng);
    }
    impl_->cameraEffects(frame, photo, pose, rng);
    return photo;
}

}  // namespace velmora::cardgen
