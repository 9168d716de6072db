// Measures the card screen's judgement on generated card photos: the text recognizer and the face
// detector as the screen runs them, then the screen's own rules, colour band and colour-ink test
// (CardJudgement, the library's one implementation of them). Prints per photo and in total how
// often service levels "62011" and "62012" accept, per kind of photo and per skin tone of the
// portrait, and how long the judgement of one photo takes on one core (processor time of the
// process; the wall time is shown beside it). Per photo, the card column tells whether the card's
// outline was found where the generator drew it ("yes"), found elsewhere ("off") or not at all.
//
//   cardmeasure [--realistic N] [--seeds N] [--from S] [--kinds first|lifelike|all] [--plain]
//               [--baseline] [--save DIR] [--card-width N] [--languages L] [--face-width N]
//               [--face-upsampling N] [--face-whole-only] [--core N | --all-cores] [--only NAME]
//               [--verbose] [--outlines]
//
// --seeds N    seeds S to S+N-1 of every kind (S from --from, 1 by default); --realistic N for the
//              "realistic" and "real" kinds
// --kinds      the first fixtures' kinds, the lifelike ones (printed and later), or all (default)
//
// --plain      recognise the whole photo as it stands (no card rectification, no second pass)
// --baseline   also time a plain `tesseract PHOTO - -l ind` run on each photo, and show the
//              judgement's time over it per photo
// --save DIR   keep the photos
// --card-width N, --languages L   the recognizer's rectified card width and Tesseract languages
// --face-width N, --face-upsampling N   the face detector's whole-picture width and enlargements
// --face-whole-only   the face detector searches the whole picture only, no closer looks
// --core N     the core to run on (0 by default)
// --all-cores  do not restrict the run to one core and one Tesseract thread
// --outlines   only look for each good card's outline, and count per kind where it was found
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "card/CardPortraitDetector.h"
#include "card/CardRectifier.h"
#include "card/CardTextReader.h"
#include "common/utils/ImageUtils.h"
#include "module/CardJudgement.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/vision/ImageMat.h"
#include "tools/cardgen/CardGenerator.h"
#include "tools/cardgen/Yardstick.h"

using namespace velmora::cardgen;
using velmora::CardJudgement;
using platform::vision::VisionImage;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of this process, all threads: steadier than the wall clock on a busy machine.
using velmora::cardgen::processorSeconds;

// OpenMP reads its thread limit when the library loads, so the limit must be in the environment
// before the process starts: set it, bind to one core, and start again.
void restartOnOneCore(char** argv, int core) {
    if (std::getenv("OMP_THREAD_LIMIT")) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    execv("/proc/self/exe", argv);
}

// How the recognizer's card outline compares with the card the generator drew: "yes" when every
// corner lies within 4 % of the card's width of its true place, "off" when an outline was found
// elsewhere (pulled to a finger, run across the desk), "-" when none was found. Told apart, the
// misses point at the outline or at the reading.
std::string outlineVerdict(const CardPhoto& photo,
                           const std::optional<velmora::card::CardRectifier::Quad>& found) {
    if (!found) return "-";
    if (photo.cardCorners.size() != 4) return "off";
    using velmora::card::CardRectifier;
    const auto truth = CardRectifier::ordered(
        {photo.cardCorners[0], photo.cardCorners[1], photo.cardCorners[2], photo.cardCorners[3]});
    const double width = cv::norm(truth[1] - truth[0]);
    for (int i = 0; i < 4; ++i) {
        if (cv::norm((*found)[i] - truth[i]) > 0.04 * width) return "off";
    }
    return "yes";
}

// The outline found beside the card the generator drew, corner by corner.
void printOutline(const char* indent, const velmora::card::CardRectifier::Quad& found, const CardPhoto& photo) {
    std::printf("%soutline", indent);
    for (const auto& corner : found) std::printf(" (%.0f %.0f)", corner.x, corner.y);
    std::printf(", drawn");
    for (const auto& corner : photo.cardCorners) std::printf(" (%.0f %.0f)", corner.x, corner.y);
}

// The outline search alone, on the good cards of the set: per kind, how many outlines were found
// where the card was drawn, found elsewhere, or not found. Far quicker than a whole judgement, it
// measures the outline on many more photos. Returns the number of outlines not found right.
int measureOutlines(const CardGenerator& generator,
                    const std::vector<std::pair<Variant, std::uint32_t>>& set, bool verbose) {
    struct Count {
        int photos = 0, right = 0, off = 0;
    };
    std::map<std::string, Count> byKind;
    Count total;
    double seconds = 0;
    for (const auto& [variant, seed] : set) {
        if (!CardGenerator::isGood(variant)) continue;
        const auto photo = generator.generate(variant, seed);
        const auto decoded = platform::graphics::decodeImage(photo.jpeg);
        if (!decoded) continue;
        const auto upright = platform::vision::ImageMat::uprightBgr(VisionImage(*decoded));
        const double start = processorSeconds();
        const auto found = velmora::card::CardRectifier::findCard(upright);
        seconds += processorSeconds() - start;
        const std::string verdict = outlineVerdict(photo, found);
        for (Count* c : {&byKind[CardGenerator::nameOf(variant)], &total}) {
            ++c->photos;
            c->right += verdict == "yes";
            c->off += verdict == "off";
        }
        if (verdict != "yes") {
            std::printf("%-14s %s", photo.name.c_str(), verdict.c_str());
            if (verbose && found) printOutline("  ", *found, photo);
            std::printf("\n");
        }
    }
    std::printf("\n%-10s %6s %6s %6s %6s\n", "kind", "photos", "right", "off", "none");
    for (Variant v : CardGenerator::allVariants()) {
        const auto it = byKind.find(CardGenerator::nameOf(v));
        if (it == byKind.end()) continue;
        const Count& c = it->second;
        std::printf("%-10s %6d %6d %6d %6d\n", it->first.c_str(), c.photos, c.right, c.off,
                    c.photos - c.right - c.off);
    }
    std::printf("%-10s %6d %6d %6d %6d\noutline search: %.1f ms a photo\n", "GOOD", total.photos, total.right,
                total.off, total.photos - total.right - total.off,
                total.photos ? 1000 * seconds / total.photos : 0.0);
    return total.photos - total.right;
}

// The preview width of the card screen on a phone of 390 points, which sets the colour band.
constexpr double PREVIEW_WIDTH = 390;

struct Tally {
    int photos = 0, accepted62011 = 0, accepted62012 = 0, nik = 0, bh = 0, face = 0, colored = 0,
        cardFound = 0;
    double seconds = 0, wall = 0, faceSeconds = 0, baseline = 0;
    int baselineRuns = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int realistic = 20, seeds = 3, core = 0, from = 1;
    std::string kinds = "all";
    velmora::card::CardPortraitDetector::Options faceOptions;
    int cardWidth = 0;
    std::string languages;
    bool plain = false, baseline = false, allCores = false, verbose = false, outlinesOnly = false;
    std::string saveDir, only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--realistic" && i + 1 < argc) {
            realistic = std::atoi(argv[++i]);
        } else if (arg == "--seeds" && i + 1 < argc) {
            seeds = std::atoi(argv[++i]);
        } else if (arg == "--from" && i + 1 < argc) {
            from = std::atoi(argv[++i]);
        } else if (arg == "--kinds" && i + 1 < argc) {
            kinds = argv[++i];
        } else if (arg == "--face-width" && i + 1 < argc) {
            faceOptions.workingWidth = std::atoi(argv[++i]);
        } else if (arg == "--face-upsampling" && i + 1 < argc) {
            faceOptions.upsampling = std::atoi(argv[++i]);
        } else if (arg == "--face-whole-only") {
            faceOptions.lookCloser = false;
        } else if (arg == "--card-width" && i + 1 < argc) {
            cardWidth = std::atoi(argv[++i]);
        } else if (arg == "--languages" && i + 1 < argc) {
            languages = argv[++i];
        } else if (arg == "--plain") {
            plain = true;
        } else if (arg == "--baseline") {
            baseline = true;
        } else if (arg == "--save" && i + 1 < argc) {
            saveDir = argv[++i];
        } else if (arg == "--core" && i + 1 < argc) {
            core = std::atoi(argv[++i]);
        } else if (arg == "--all-cores") {
            allCores = true;
        } else if (arg == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--outlines") {
            outlinesOnly = true;
        } else {
            std::fprintf(stderr,
                         "usage: cardmeasure [--realistic N] [--seeds N] [--from S] [--kinds first|lifelike|all] "
                         "[--plain] [--baseline] [--save DIR] "
                         "[--card-width N] [--languages L] [--face-width N] [--face-upsampling N] "
                         "[--face-whole-only] [--core N | --all-cores] [--only NAME] [--verbose] [--outlines]\n");
            return 2;
        }
    }
    if (!allCores) restartOnOneCore(argv, core);

    CardGenerator generator;
    std::string reason;
    if (!generator.ready(&reason)) {
        std::fprintf(stderr, "cardmeasure: %s\n", reason.c_str());
        return 1;
    }
    velmora::card::CardTextReader::Options options;
    if (cardWidth > 0) options.cardWidth = cardWidth;
    if (!languages.empty()) options.languages = languages;
    if (plain) {
        options.rectifyCard = false;
        options.expectedLines.clear();
    }
    velmora::card::CardTextReader recognizer(options);
    velmora::card::CardPortraitDetector faces(faceOptions);

    std::vector<std::pair<Variant, std::uint32_t>> set;
    for (Variant v : CardGenerator::allVariants()) {
        if ((kinds == "first" && CardGenerator::isLifelike(v)) || (kinds == "lifelike" && !CardGenerator::isLifelike(v)))
            continue;
        const int count = v == Variant::Realistic || v == Variant::Real ? realistic : seeds;
        for (int s = from; s < from + count; ++s) {
            if (only.empty() || only == CardGenerator::nameOf(v) + "-" + std::to_string(s)) {
                set.emplace_back(v, static_cast<std::uint32_t>(s));
            }
        }
    }
    const std::string photoDir = saveDir.empty() ? std::filesystem::temp_directory_path().string() +
                                                       "/cardmeasure-" + std::to_string(getpid())
                                                 : saveDir;
    std::filesystem::create_directories(photoDir);
    if (outlinesOnly) {
        const int missed = measureOutlines(generator, set, verbose);
        if (saveDir.empty()) std::filesystem::remove_all(photoDir);
        return missed >= 0 ? 0 : 1;
    }

    // The colour-ink test's console line is not wanted among the figures.
    platform::foundation::Console::setSink([](const std::string&) {});
    // Warm the engine and the detector so that the first photo does not pay for loading them.
    {
        const auto warm = generator.generate(Variant::Clean, 999);
        const auto image = *platform::graphics::decodeImage(warm.jpeg);
        recognizer.recognizeNow(VisionImage(image));
        faces.perform(VisionImage(image));
    }

    std::map<std::string, Tally> byKind, byTone;
    // What the goals count: good cards accepted, cards without the e-KTP's labels and
    // photos without a card refused at both levels, cards without a portrait refused at "62012".
    Tally notCards, portraitless;
    Tally good, all;
    std::vector<double> goodRatios;
    // The speed goal's own population: good lifelike photos that were accepted at "62012".
    std::vector<std::pair<double, std::string>> acceptedLifelikeRatios;
    std::printf("%-14s %5s %5s %4s %4s %4s %5s %5s %7s %7s %6s %6s\n", "photo", "card", "NIK", "BH", "face",
                "ink", "62011", "62012", "seconds", "face", "cli", "ratio");
    for (const auto& [variant, seed] : set) {
        const auto photo = generator.generate(variant, seed);
        const std::string file = photoDir + "/" + photo.name + ".jpg";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(photo.jpeg.data()),
                   static_cast<std::streamsize>(photo.jpeg.size()));
        // The photo as the camera hands it to the card screen, decoded by the platform's codec.
        const auto decoded = platform::graphics::decodeImage(photo.jpeg);
        if (!decoded) {
            std::printf("%-14s the photo cannot be decoded\n", photo.name.c_str());
            continue;
        }
        const VisionImage image(*decoded);

        // The judgement of one photo: recognition, face, band and colour-ink test.
        const auto start = Clock::now();
        const double startCpu = processorSeconds();
        const auto outcome = recognizer.recognizeNow(image);
        const double faceStart = processorSeconds();
        const auto faceResult = faces.perform(image);
        const double faceSeconds = processorSeconds() - faceStart;
        CardJudgement::Findings findings;
        if (outcome.text) CardJudgement::noteLabels(*outcome.text, findings);
        if (!faceResult.observations.empty()) findings["face"] = true;
        const auto judge = [&](const std::string& level) {
            return !outcome.error &&
                   CardJudgement::decide(level, findings, *decoded, PREVIEW_WIDTH) == CardJudgement::Verdict::accepted;
        };
        const bool ok11 = judge("62011"), ok12 = judge("62012");
        const double wall = secondsSince(start);
        const double seconds = processorSeconds() - startCpu;
        const auto band = CardJudgement::colourBand(*decoded, PREVIEW_WIDTH);
        const bool colored = band && velmora::ImageUtils::isPhotoColored(*band);
        const auto text = [&](const char* key) {
            auto it = findings.find(key);
            return it != findings.end() && !std::any_cast<std::string>(it->second).empty();
        };
        const bool nik = text("NIK"), bh = text("BerlakuHingga"), face = findings.count("face") != 0;
        const double cli = baseline ? velmora::cardgen::plainTesseractSeconds(file) : 0;

        const bool isGood = CardGenerator::isGood(variant);
        if (cli > 0 && isGood) goodRatios.push_back(seconds / cli);
        if (cli > 0 && isGood && CardGenerator::isLifelike(variant) && ok12)
            acceptedLifelikeRatios.emplace_back(seconds / cli, photo.name);
        const bool notCard = !photo.showsCard || !photo.showsLabels;
        for (Tally* t : {&byKind[CardGenerator::nameOf(variant)], &all, isGood ? &good : nullptr,
                         isGood && !photo.skinTone.empty() ? &byTone[photo.skinTone] : nullptr,
                         notCard ? &notCards : nullptr,
                         CardGenerator::lacksPortrait(variant) ? &portraitless : nullptr}) {
            if (!t) continue;
            ++t->photos;
            t->accepted62011 += ok11;
            t->accepted62012 += ok12;
            t->nik += nik;
            t->bh += bh;
            t->face += face;
            t->colored += colored;
            t->cardFound += outcome.cardFound;
            t->seconds += seconds;
            t->wall += wall;
            t->faceSeconds += faceSeconds;
            if (cli > 0) {
                t->baseline += cli;
                ++t->baselineRuns;
            }
        }
        // Outside the timed judgement: the outline found again, to tell its misses from reading's.
        const auto found =
            outcome.cardFound
                ? velmora::card::CardRectifier::findCard(platform::vision::ImageMat::uprightBgr(image))
                : std::nullopt;
        const std::string outline = outlineVerdict(photo, found);
        std::printf("%-14s %5s %5s %4s %4s %4s %5s %5s %7.3f %7.3f %6.3f %6.2f %s%s\n", photo.name.c_str(),
                    outline.c_str(), nik ? "yes" : "-", bh ? "yes" : "-", face ? "yes" : "-",
                    colored ? "yes" : "-", ok11 ? "ACC" : "ref", ok12 ? "ACC" : "ref", seconds, faceSeconds,
                    cli, cli > 0 ? seconds / cli : 0.0, photo.skinTone.c_str(),
                    outcome.secondPass ? "  (2nd pass)" : "");
        if (verbose) {
            if (found && photo.cardCorners.size() == 4) {
                printOutline("    ", *found, photo);
                std::printf("\n");
            }
            std::printf("    face %.3f s", faceSeconds);
            for (const auto& o : faceResult.observations) {
                std::printf("  [%.3f %.3f %.3f %.3f score %.2f]", o.boundingBox.origin.x,
                            o.boundingBox.origin.y, o.boundingBox.size.width, o.boundingBox.size.height,
                            o.confidence);
            }
            std::printf("\n");
        }
        if (verbose && outcome.text) {
            for (const auto& block : outcome.text->blocks) {
                std::printf("    [");
                for (const auto& line : block.lines) std::printf(" \"%s\"", line.text.c_str());
                std::printf(" ]\n");
            }
        }
        if (outcome.error) std::printf("    error: %s\n", outcome.error->c_str());
        std::fflush(stdout);
    }

    std::printf("\n%-10s %6s %6s %6s %5s %5s %5s %5s %9s %9s %9s %9s\n", "kind", "photos", "62011", "62012",
                "NIK", "BH", "face", "ink", "s/photo", "wall s", "face s", "cli s");
    auto row = [](const std::string& name, const Tally& t) {
        std::printf("%-10s %6d %6d %6d %5d %5d %5d %5d %9.3f %9.3f %9.3f %9.3f\n", name.c_str(), t.photos,
                    t.accepted62011, t.accepted62012, t.nik, t.bh, t.face, t.colored,
                    t.photos ? t.seconds / t.photos : 0.0, t.photos ? t.wall / t.photos : 0.0,
                    t.photos ? t.faceSeconds / t.photos : 0.0,
                    t.baselineRuns ? t.baseline / t.baselineRuns : 0.0);
    };
    for (Variant v : CardGenerator::allVariants())
        row(CardGenerator::nameOf(v), byKind[CardGenerator::nameOf(v)]);
    row("GOOD", good);
    row("ALL", all);
    std::printf("\ngood cards by the portrait's skin tone (lifelike kinds)\n");
    for (const auto& tone : CardGenerator::skinTones()) row(tone, byTone[tone]);
    const auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    std::printf("\nseeds %d to %d (%d of realistic and real)\n", from, from + seeds - 1, realistic);
    if (good.photos) {
        std::printf("good cards accepted: 62011 %.1f %% (%d of %d), 62012 %.1f %% (%d of %d)\n",
                    percent(good.accepted62011, good.photos), good.accepted62011, good.photos,
                    percent(good.accepted62012, good.photos), good.accepted62012, good.photos);
    }
    for (const auto& tone : CardGenerator::skinTones()) {
        const Tally& t = byTone[tone];
        if (!t.photos) continue;
        std::printf("  %-6s 62011 %.1f %% (%d of %d), 62012 %.1f %% (%d of %d)\n", tone.c_str(),
                    percent(t.accepted62011, t.photos), t.accepted62011, t.photos,
                    percent(t.accepted62012, t.photos), t.accepted62012, t.photos);
    }
    if (notCards.photos) {
        std::printf("not cards and look-alikes refused: 62011 %.1f %%, 62012 %.1f %% (%d photos)\n",
                    percent(notCards.photos - notCards.accepted62011, notCards.photos),
                    percent(notCards.photos - notCards.accepted62012, notCards.photos), notCards.photos);
    }
    if (portraitless.photos) {
        std::printf("cards without a portrait refused at 62012: %.1f %% (%d photos)\n",
                    percent(portraitless.photos - portraitless.accepted62012, portraitless.photos),
                    portraitless.photos);
    }
    for (const auto& [name, t] : {std::pair<std::string, Tally>{"good cards", good}, {"all photos", all}}) {
        if (t.baselineRuns == t.photos && t.photos) {
            std::printf("%s: judgement / plain tesseract run, processor time: %.2f\n", name.c_str(),
                        t.seconds / t.baseline);
        }
    }
    if (!goodRatios.empty()) {
        std::sort(goodRatios.begin(), goodRatios.end());
        const auto below =
            std::count_if(goodRatios.begin(), goodRatios.end(), [](double r) { return r <= 0.8; });
        std::printf("good cards, per photo: lowest %.2f, median %.2f, highest %.2f; %zd of %zu at most 0.8\n",
                    goodRatios.front(), goodRatios[goodRatios.size() / 2], goodRatios.back(), below,
                    goodRatios.size());
    }
    if (!acceptedLifelikeRatios.empty()) {
        std::sort(acceptedLifelikeRatios.begin(), acceptedLifelikeRatios.end());
        const auto& worst = acceptedLifelikeRatios.back();
        std::printf("accepted lifelike good cards, per photo: median %.2f, highest %.2f (%s), of %zu\n",
                    acceptedLifelikeRatios[acceptedLifelikeRatios.size() / 2].first, worst.first,
                    worst.second.c_str(), acceptedLifelikeRatios.size());
    }
    if (saveDir.empty()) std::filesystem::remove_all(photoDir);
    return 0;
}
