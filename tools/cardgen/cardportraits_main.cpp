// Makes the portrait fixtures of the card photo generator from face photos that Debian packages
// ship: a 3:4 head-and-shoulders crop around a face, its person cut free of the surroundings
// (GrabCut, started from a head-and-shoulders outline), written as RGBA PNG whose alpha is the
// person, so the generator can set it on the red or blue ground of an identity photo. The "deep"
// portraits are a darker rendering of two of the others, for the darkest skin tones, which no
// packaged photo shows (see tests/fixtures/faces/README.md).
//
//   cardportraits DLIB_FACES_DIR OLD_FIXTURES_DIR OUT_DIR
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

namespace {

struct Source {
    std::string dir, file;  // dir 0: the packaged faces, 1: the earlier fixtures
    cv::Rect face;          // the face box in the photo
    std::string out;
    bool deeper = false;
};

constexpr int OUT_W = 300, OUT_H = 400;

cv::Mat portrait(const cv::Mat& photo, const cv::Rect& face, bool deeper) {
    // The crop: 2.3 face widths wide, 3:4, the face's top 0.75 face widths below the crop's top.
    const int cw = static_cast<int>(face.width * 2.3), ch = cw * 4 / 3;
    const cv::Rect crop(face.x + face.width / 2 - cw / 2, face.y - static_cast<int>(face.width * 0.75), cw, ch);
    const int pad = std::max(cw, ch);
    cv::Mat padded;
    cv::copyMakeBorder(photo, padded, pad, pad, pad, pad, cv::BORDER_REPLICATE);
    cv::Mat image;
    cv::resize(padded(crop + cv::Point(pad, pad)), image, {OUT_W, OUT_H}, 0, 0, cv::INTER_CUBIC);

    // The outline in the output's coordinates: the face box sits at (0.5 +- 0.217) x, from 0.245 y.
    const double s = OUT_W / (face.width * 2.3);
    const cv::Point centre(OUT_W / 2, static_cast<int>((face.width * 0.75 + face.height * 0.45) * s));
    const cv::Size head(static_cast<int>(face.width * 0.72 * s), static_cast<int>(face.height * 0.95 * s));
    cv::Mat mask(image.size(), CV_8U, cv::Scalar(cv::GC_BGD));
    cv::ellipse(mask, centre, head + cv::Size(14, 18), 0, 0, 360, cv::Scalar(cv::GC_PR_FGD), cv::FILLED);
    const int neck = centre.y + head.height;
    std::vector<cv::Point> shoulders = {{centre.x - head.width, neck - 10}, {centre.x + head.width, neck - 10},
                                        {OUT_W - 6, neck + 70},             {OUT_W - 6, OUT_H},
                                        {6, OUT_H},                         {6, neck + 70}};
    cv::fillConvexPoly(mask, shoulders, cv::Scalar(cv::GC_PR_FGD));
    cv::ellipse(mask, centre, cv::Size(head.width * 6 / 10, head.height * 6 / 10), 0, 0, 360,
                cv::Scalar(cv::GC_FGD), cv::FILLED);
    cv::Mat bgModel, fgModel;
    cv::grabCut(image, mask, cv::Rect(), bgModel, fgModel, 5, cv::GC_INIT_WITH_MASK);
    cv::Mat alpha = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);
    cv::morphologyEx(alpha, alpha, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {7, 7}));
    cv::GaussianBlur(alpha, alpha, {0, 0}, 1.5);

    if (deeper) {
        // Darker skin: lightness lowered, a little warmer, as the darkest tones photograph.
        cv::Mat lab;
        cv::cvtColor(image, lab, cv::COLOR_BGR2Lab);
        for (int y = 0; y < lab.rows; ++y) {
            for (int x = 0; x < lab.cols; ++x) {
                auto& p = lab.at<cv::Vec3b>(y, x);
                p[0] = cv::saturate_cast<uchar>(p[0] * 0.52);
                p[1] = cv::saturate_cast<uchar>(128 + (p[1] - 128) * 0.9 + 2);
                p[2] = cv::saturate_cast<uchar>(128 + (p[2] - 128) * 0.8 + 3);
            }
        }
        cv::cvtColor(lab, image, cv::COLOR_Lab2BGR);
    }
    std::vector<cv::Mat> channels;
    cv::split(image, channels);
    channels.push_back(alpha);
    cv::Mat out;
    cv::merge(channels, out);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: cardportraits DLIB_FACES_DIR OLD_FIXTURES_DIR OUT_DIR\n");
        return 2;
    }
    const std::string packaged = argv[1], earlier = argv[2], out = argv[3];
    const std::vector<Source> sources = {
        {earlier, "grace_hopper.jpg", {190, 100, 140, 150}, "portrait-light-1.png"},
        {earlier, "astronaut.png", {175, 60, 110, 130}, "portrait-light-2.png"},
        {packaged, "2009_004587.jpg", {154, 46, 75, 76}, "portrait-light-3.png"},
        {packaged, "2008_001009.jpg", {125, 214, 90, 91}, "portrait-medium-1.png"},
        {packaged, "2008_002470.jpg", {233, 74, 44, 44}, "portrait-medium-2.png"},
        {packaged, "2008_002506.jpg", {125, 65, 90, 91}, "portrait-brown-1.png"},
        {packaged, "2008_002470.jpg", {274, 181, 52, 53}, "portrait-brown-2.png"},
        {packaged, "2008_002506.jpg", {125, 65, 90, 91}, "portrait-deep-1.png", true},
        {packaged, "2008_002470.jpg", {274, 181, 52, 53}, "portrait-deep-2.png", true},
    };
    int failures = 0;
    for (const auto& source : sources) {
        const cv::Mat photo = cv::imread(source.dir + "/" + source.file, cv::IMREAD_COLOR);
        if (photo.empty()) {
            std::fprintf(stderr, "cardportraits: cannot read %s/%s\n", source.dir.c_str(), source.file.c_str());
            ++failures;
            continue;
        }
        cv::imwrite(out + "/" + source.out, portrait(photo, source.face, source.deeper),
                    {cv::IMWRITE_PNG_COMPRESSION, 9});
        std::printf("%s\n", source.out.c_str());
    }
    return failures ? 1 : 0;
}
