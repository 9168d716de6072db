#include "tools/cardgen/CardGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#ifndef VELMORA_FACES_DIR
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
    explicit Rng(std::uint32_t seed) : engine_(seed * 2654435761u + 12345u) {}
    double uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
    int integer(int lo, int hiInclusive) {
        return lo + static_cast<int>(engine_() % static_cast<std::uint32_t>(hiInclusive - lo + 1));
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    double sign() { return chance(0.5) ? 1.0 : -1.0; }
    double gaussian() {
        // Box-Muller on two portable uniforms.
        const double u1 = std::max(uniform(0, 1), 1e-12), u2 = uniform(0, 1);
        return std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    }
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(integer(0, static_cast<int>(items.size()) - 1))];
    }
    std::string digits(int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += static_cast<char>('0' + integer(0, 9));
        return s;
    }

private:
    std::mt19937 engine_;
};

cv::Scalar rgb(int r, int g, int b) { return cv::Scalar(b, g, r); }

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
const std::vector<FaceSource> FACE_SOURCES = {
    {"grace_hopper.jpg", cv::Rect(118, 30, 285, 380)},
    {"astronaut.png", cv::Rect(125, 0, 225, 300)},
};

}  // namespace

struct CardGenerator::Impl {
    cv::Ptr<cv::freetype::FreeType2> regular, bold;
    std::vector<cv::Mat> faces;
    std::string problem;

    // Draws `text` with its em box's top at `top`; returns the advance width.
    int text(cv::Mat& img, const std::string& s, int x, int top, int height, bool isBold,
             cv::Scalar colour) const {
        auto& font = isBold ? bold : regular;
        font->putText(img, s, cv::Point(x, top), height, colour, -1, cv::LINE_AA, false);
        int baseline = 0;
        return font->getTextSize(s, height, -1, &baseline).width;
    }
    int width(const std::string& s, int height, bool isBold) const {
        int baseline = 0;
        return (isBold ? bold : regular)->getTextSize(s, height, -1, &baseline).width;
    }

    cv::Mat card(Variant variant, Rng& rng) const;
    cv::Mat desk(Rng& rng) const;
    void paper(cv::Mat& frame, Rng& rng, bool withText) const;
};

CardGenerator::CardGenerator(std::string facesDir, std::string fontsDir) : impl_(std::make_unique<Impl>()) {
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
    for (const auto& source : FACE_SOURCES) {
        cv::Mat photo = cv::imread(facesDir + "/" + source.file, cv::IMREAD_COLOR);
        if (photo.empty() || (source.crop & cv::Rect(0, 0, photo.cols, photo.rows)) != source.crop) {
            impl_->problem = "cannot load the face photo " + facesDir + "/" + source.file;
            continue;
        }
        impl_->faces.push_back(photo(source.crop).clone());
    }
}

CardGenerator::~CardGenerator() = default;

bool CardGenerator::ready(std::string* reason) const {
    if (reason) *reason = impl_->problem;
    return impl_->problem.empty();
}

std::string CardGenerator::defaultFacesDir() { return VELMORA_FACES_DIR; }

const std::vector<Variant>& CardGenerator::allVariants() {
    static const std::vector<Variant> all = {Variant::Clean,    Variant::Tilted,     Variant::Slanted,
                                             Variant::Blurred,  Variant::LowQuality, Variant::Dark,
                                             Variant::Small,    Variant::Realistic,  Variant::NoFace,
                                             Variant::NoLabels, Variant::NotACard};
    return all;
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
    }
    return "clean";
}

std::optional<Variant> CardGenerator::variantNamed(const std::string& name) {
    for (Variant v : allVariants()) {
        if (nameOf(v) == name) return v;
    }
    return std::nullopt;
}

bool CardGenerator::isGood(Variant variant) {
    return variant != Variant::NoFace && variant != Variant::NoLabels && variant != Variant::NotACard;
}

cv::Mat CardGenerator::Impl::card(Variant variant, Rng& rng) const {
    cv::Mat img(CARD_H, CARD_W, CV_8UC3);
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
    const double phase = rng.uniform(0, 2 * M_PI);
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

    const cv::Scalar ink = rgb(22, 22, 28);
    const Region& region = rng.pick(REGIONS);
    const std::string nik = region.code + rng.digits(12);
    const std::string name = rng.pick(GIVEN) + " " + rng.pick(FAMILY);
    const bool male = rng.chance(0.5);
    const int day = rng.integer(1, 28), month = rng.integer(1, 12), year = rng.integer(1960, 2003);
    char born[64];
    std::snprintf(born, sizeof born, "%s, %02d-%02d-%d", region.city.c_str(), day, month, year);

    // Header, centred over the card.
    const std::string header1 = "PROVINSI " + region.province;
    const std::string& header2 = region.regency;
    text(img, header1, (CARD_W - width(header1, 52, true)) / 2, 40, 52, true, ink);
    text(img, header2, (CARD_W - width(header2, 52, true)) / 2, 112, 52, true, ink);

    const bool labels = variant != Variant::NoLabels;
    // NIK row, larger.
    const int nikTop = 206;
    if (labels) {
        text(img, "NIK", 60, nikTop, 60, true, ink);
        text(img, ":", 330, nikTop, 60, true, ink);
    }
    text(img, nik, 370, nikTop, 60, true, ink);

    struct Row {
        std::string label, value;
        int indent = 0;
    };
    const std::vector<Row> rows = {
        {"Nama", name},
        {"Tempat/Tgl Lahir", born},
        {"Jenis Kelamin", male ? "LAKI-LAKI" : "PEREMPUAN"},
        {"Alamat", rng.pick(STREETS) + " NO. " + std::to_string(rng.integer(1, 120))},
        {"RT/RW", "00" + std::to_string(rng.integer(1, 9)) + "/00" + std::to_string(rng.integer(1, 9)), 50},
        {"Kel/Desa", rng.pick(VILLAGES), 50},
        {"Kecamatan", rng.pick(VILLAGES), 50},
        {"Agama", rng.pick(RELIGIONS)},
        {"Status Perkawinan", rng.pick(MARITAL)},
        {"Pekerjaan", rng.pick(JOBS)},
        {"Kewarganegaraan", "WNI"},
        {"Berlaku Hingga", "SEUMUR HIDUP"},
    };
    const int pitch = 56, height = 42, firstTop = 296, colonX = 440, valueX = 470;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int top = firstTop + static_cast<int>(i) * pitch;
        if (labels) {
            text(img, rows[i].label, 60 + rows[i].indent, top, height, false, ink);
            text(img, ":", colonX, top, height, false, ink);
        }
        text(img, rows[i].value, valueX, top, height, false, ink);
        if (i == 2) {
            if (labels) text(img, "Gol. Darah", 880, top, height, false, ink);
            text(img, labels ? ": " + rng.pick(std::vector<std::string>{"A", "B", "O", "AB", "-"}) : "O",
                 1140, top, height, false, ink);
        }
    }

    // Photo area: the holder's portrait on a red backdrop, framed in blue.
    const cv::Rect box = CardGenerator::portraitOnCard();
    const bool blueBackdrop = rng.chance(0.3);
    const cv::Scalar backdrop = blueBackdrop ? rgb(20, 40, 210) : rgb(208, 27, 43);
    cv::rectangle(img, box, backdrop, cv::FILLED);
    if (variant != Variant::NoFace && !faces.empty()) {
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
    double sx = box.x + 90, sy = 900;
    for (int i = 0; i < 40; ++i) {
        sx += 5.5;
        sy = 900 + 40 * std::sin(i * 0.9 + phase) * std::cos(i * 0.23);
        signature.emplace_back(static_cast<int>(sx), static_cast<int>(sy));
    }
    cv::polylines(img, signature, false, blueInk, 4, cv::LINE_AA);
    return img;
}

cv::Mat CardGenerator::Impl::desk(Rng& rng) const {
    static const std::vector<cv::Vec3d> woods = {{70, 110, 150},  {40, 60, 95}, {125, 120, 120},
                                                 {180, 192, 200}, {75, 95, 65}, {60, 85, 130}};
    const cv::Vec3d base = rng.pick(woods);
    const double period = rng.uniform(18, 45), wobble = rng.uniform(60, 200), phase = rng.uniform(0, 6.28);
    const bool vertical = rng.chance(0.5);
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
            const double grain = std::sin(2 * M_PI * (u + 12 * std::sin(v / wobble + phase)) / period);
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
    cv::line(frame, a, a + (b - a) / 6, rgb(200, 200, 210), 16, cv::LINE_AA);
}

namespace {

// The card's own stream, apart from the frame's, so that the card alone can be rendered as it
// appears in the photo.
std::uint32_t cardSeed(Variant variant, std::uint32_t seed) {
    return seed * 16 + static_cast<std::uint32_t>(variant) + 0x5A5A0000u;
}

}  // namespace

cv::Mat CardGenerator::renderCard(Variant variant, std::uint32_t seed) const {
    Rng rng(cardSeed(variant, seed));
    return impl_->card(variant, rng);
}

CardPhoto CardGenerator::generate(Variant variant, std::uint32_t seed) const {
    CardPhoto photo;
    photo.variant = variant;
    photo.seed = seed;
    photo.name = nameOf(variant) + "-" + std::to_string(seed);
    photo.size = {FRAME_WIDTH, FRAME_HEIGHT};
    photo.showsCard = variant != Variant::NotACard;
    photo.showsFace = photo.showsCard && variant != Variant::NoFace;
    photo.showsLabels = photo.showsCard && variant != Variant::NoLabels;
    if (!ready()) return photo;

    // Each variant and seed has its own stream, so that no two photos are alike.
    Rng rng(seed * 16 + static_cast<std::uint32_t>(variant));
    cv::Mat frame = impl_->desk(rng);
    if (rng.chance(0.5) || variant == Variant::NotACard)
        impl_->paper(frame, rng, variant == Variant::NotACard);

    // How the card lies and how the camera sees it.
    double widthFraction = rng.uniform(0.8, 0.9), tilt = rng.uniform(-1.0, 1.0), slant = 0, slantSide = 0;
    double blur = 0.5, brightness = rng.uniform(0.95, 1.05), noise = 2.0;
    int quality = 92;
    switch (variant) {
        case Variant::Tilted:
            tilt = rng.sign() * rng.uniform(3, 6);
            break;
        case Variant::Slanted:
            slant = rng.uniform(0.07, 0.11);
            slantSide = rng.uniform(-0.04, 0.04);
            break;
        case Variant::Blurred:
            blur = rng.uniform(1.8, 2.2);
            break;
        case Variant::LowQuality:
            quality = 30;
            break;
        case Variant::Dark:
            brightness = rng.uniform(0.5, 0.6);
            noise = 4.0;
            break;
        case Variant::Small:
            widthFraction = rng.uniform(0.48, 0.55);
            break;
        case Variant::Realistic:
        case Variant::NoFace:
        case Variant::NoLabels:
            widthFraction = rng.uniform(0.7, 0.92);
            tilt = rng.uniform(-6, 6);
            slant = rng.uniform(0, 0.05);
            slantSide = rng.uniform(-0.03, 0.03);
            blur = rng.uniform(0.6, 1.4);
            brightness = rng.uniform(0.75, 1.05);
            quality = rng.integer(35, 90);
            break;
        default:
            break;
    }

    if (photo.showsCard) {
        cv::Mat card = renderCard(variant, seed);
        const double w = FRAME_WIDTH * widthFraction, h = w * CARD_H / CARD_W;
        const cv::Point2d centre(FRAME_WIDTH / 2.0 + rng.uniform(-40, 40),
                                 FRAME_HEIGHT / 2.0 + rng.uniform(-60, 60));
        // Corners of the upright card, then the slant (the far edge shorter), then the tilt.
        std::array<cv::Point2d, 4> corners = {cv::Point2d(-w / 2, -h / 2), cv::Point2d(w / 2, -h / 2),
                                              cv::Point2d(w / 2, h / 2), cv::Point2d(-w / 2, h / 2)};
        for (int i = 0; i < 2; ++i) {
            corners[i].x *= 1 - slant;
            corners[i].y += slant * h * 0.6;
        }
        for (int i = 0; i < 4; ++i) corners[i].y *= 1 + (i == 1 || i == 2 ? slantSide : -slantSide);
        const double a = tilt * M_PI / 180, c = std::cos(a), s = std::sin(a);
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

        // A soft shadow, then the card over the desk.
        cv::Mat shadow;
        cv::GaussianBlur(warpedMask, shadow, {0, 0}, 14);
        cv::Mat shifted = cv::Mat::zeros(shadow.size(), shadow.type());
        shadow(cv::Rect(0, 0, shadow.cols - 10, shadow.rows - 14))
            .copyTo(shifted(cv::Rect(10, 14, shadow.cols - 10, shadow.rows - 14)));
        for (int y = 0; y < frame.rows; ++y) {
            auto* f = frame.ptr<cv::Vec3b>(y);
            const auto* cardRow = warpedCard.ptr<cv::Vec3b>(y);
            const uchar* m = warpedMask.ptr<uchar>(y);
            const uchar* sh = shifted.ptr<uchar>(y);
            for (int x = 0; x < frame.cols; ++x) {
                const double darken = 1 - 0.45 * sh[x] / 255.0, alpha = m[x] / 255.0;
                for (int ch = 0; ch < 3; ++ch) {
                    f[x][ch] =
                        cv::saturate_cast<uchar>(f[x][ch] * darken * (1 - alpha) + cardRow[x][ch] * alpha);
                }
            }
        }
    }

    // Light falling off across the frame, the exposure, focus and sensor noise.
    const double gx = rng.uniform(-0.15, 0.15), gy = rng.uniform(-0.15, 0.15);
    cv::Mat noiseField(frame.size(), CV_32F);
    for (int y = 0; y < frame.rows; ++y) {
        float* n = noiseField.ptr<float>(y);
        for (int x = 0; x < frame.cols; ++x) n[x] = static_cast<float>(rng.gaussian() * noise);
    }
    if (blur > 0) cv::GaussianBlur(frame, frame, {0, 0}, blur);
    for (int y = 0; y < frame.rows; ++y) {
        auto* f = frame.ptr<cv::Vec3b>(y);
        const float* n = noiseField.ptr<float>(y);
        const double ry = (y - frame.rows / 2.0) / frame.rows;
        for (int x = 0; x < frame.cols; ++x) {
            const double rx = (x - frame.cols / 2.0) / frame.cols;
            const double light =
                brightness * (1 + gx * rx * 2 + gy * ry * 2) * (1 - 0.25 * (rx * rx + ry * ry));
            for (int ch = 0; ch < 3; ++ch) f[x][ch] = cv::saturate_cast<uchar>(f[x][ch] * light + n[x]);
        }
    }
    cv::imencode(".jpg", frame, photo.jpeg, {cv::IMWRITE_JPEG_QUALITY, quality});
    return photo;
}

}  // namespace velmora::cardgen
