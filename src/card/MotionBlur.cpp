#include "card/MotionBlur.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace velmora::card {

namespace {

// Bilinear sample of a single-channel float matrix holding a cyclic correlation, at offset (dx, dy).
float cyclicAt(const cv::Mat& m, double dx, double dy) {
    const double x = dx < 0 ? dx + m.cols : dx, y = dy < 0 ? dy + m.rows : dy;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const auto at = [&](int xx, int yy) {
        return m.at<float>((yy + m.rows) % m.rows, (xx + m.cols) % m.cols);
    };
    return static_cast<float>((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) +
                              fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
}

// The streak's point spread: a line of `length` pixels through the centre, drawn eight times finer
// and reduced, so that its ends and slope fall between pixels as a real streak's do.
cv::Mat streakKernel(const MotionBlur::Streak& streak) {
    const int size = 2 * static_cast<int>(std::ceil(streak.length / 2)) + 3;
    cv::Mat kernel(size * 8, size * 8, CV_32F, cv::Scalar(0));
    const cv::Point2d half(std::cos(streak.angle) * streak.length * 4,
                           std::sin(streak.angle) * streak.length * 4);
    const cv::Point2d mid(size * 4.0, size * 4.0);
    cv::line(kernel, cv::Point(mid - half), cv::Point(mid + half), cv::Scalar(1), 8, cv::LINE_AA);
    cv::resize(kernel, kernel, {size, size}, 0, 0, cv::INTER_AREA);
    kernel /= cv::sum(kernel)[0];
    return kernel;
}

}  // namespace

std::vector<MotionBlur::Streak> MotionBlur::estimate(const cv::Mat& gray, std::size_t most) {
    if (gray.empty() || gray.cols < 4 * LONGEST || gray.rows < 4 * LONGEST) return {};
    cv::Mat f;
    gray.convertTo(f, CV_32F);
    cv::Mat gx, gy;
    cv::Sobel(f, gx, CV_32F, 1, 0, 3);
    cv::Sobel(f, gy, CV_32F, 0, 1, 3);
    // The derivatives' auto- and cross-correlations, once, through the Fourier transform; the
    // derivative along any direction correlates as their mix.
    const int w = cv::getOptimalDFTSize(f.cols + static_cast<int>(LONGEST) + 2);
    const int h = cv::getOptimalDFTSize(f.rows + static_cast<int>(LONGEST) + 2);
    cv::Mat px = cv::Mat::zeros(h, w, CV_32F), py = cv::Mat::zeros(h, w, CV_32F);
    gx.copyTo(px(cv::Rect(0, 0, f.cols, f.rows)));
    gy.copyTo(py(cv::Rect(0, 0, f.cols, f.rows)));
    cv::Mat X, Y;
    cv::dft(px, X, cv::DFT_COMPLEX_OUTPUT);
    cv::dft(py, Y, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat XX, YY, XY;
    cv::mulSpectrums(X, X, XX, 0, true);
    cv::mulSpectrums(Y, Y, YY, 0, true);
    cv::mulSpectrums(Y, X, XY, 0, true);  // correlation of gx with gy shifted
    cv::Mat rxx, ryy, rxy;
    cv::idft(XX, rxx, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    cv::idft(YY, ryy, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
    cv::idft(XY, rxy, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);

    // The correlation of the derivative along `a` with itself `shift` pixels on.
    const auto correlation = [&](double a, double shift) {
        const double c = std::cos(a), s = std::sin(a), dx = c * shift, dy = s * shift;
        return c * c * cyclicAt(rxx, dx, dy) + s * s * cyclicAt(ryy, dx, dy) +
               c * s * (cyclicAt(rxy, dx, dy) + cyclicAt(rxy, -dx, -dy));
    };
    // Every stroke's two edges dip the correlation a stroke's width on, in every direction, and
    // the letters' tops and feet dip it broadly a letter's height on across the rows. A streak's
    // dip is a valley of its own: the correlation falls steeply into it from half its shift on.
    struct Valley {
        Streak streak;
        double prominence;
    };
    std::vector<Valley> valleys;
    constexpr double STEP = 0.5;
    for (int degrees = 0; degrees < 180; degrees += 3) {
        const double a = degrees * CV_PI / 180, none = correlation(a, 0);
        if (!(none > 0)) continue;    // a flat picture
        std::vector<double> profile;  // every STEP from no shift to LONGEST + STEP
        for (double shift = 0; shift <= LONGEST + 1.5 * STEP; shift += STEP)
            profile.push_back(correlation(a, shift) / none);
        for (std::size_t i = static_cast<std::size_t>(SHORTEST / STEP); i + 1 < profile.size(); ++i) {
            if (profile[i] > profile[i - 1] || profile[i] > profile[i + 1] || profile[i] > DEEPEST) continue;
            const double ridge = *std::max_element(profile.begin() + static_cast<long>(i / 2),
                                                   profile.begin() + static_cast<long>(i));
            if (ridge - profile[i] >= PROMINENCE)
                valleys.push_back({{a, i * STEP * LENGTH_PER_SHIFT}, ridge - profile[i]});
        }
    }
    std::sort(valleys.begin(), valleys.end(),
              [](const Valley& x, const Valley& y) { return x.prominence > y.prominence; });
    // Neighbouring directions and lengths trace the same valley: one streak for each.
    std::vector<Streak> streaks;
    for (const auto& valley : valleys) {
        if (streaks.size() == most) break;
        const bool seen = std::any_of(streaks.begin(), streaks.end(), [&](const Streak& s) {
            const double turn = std::abs(std::remainder(s.angle - valley.streak.angle, CV_PI));
            return turn < 12 * CV_PI / 180 && std::abs(s.length - valley.streak.length) < 0.3 * s.length;
        });
        if (!seen) streaks.push_back(valley.streak);
    }
    return streaks;
}

cv::Mat MotionBlur::deconvolved(const cv::Mat& picture, const Streak& streak, double noiseToSignal) {
    if (picture.empty() || !(streak.length > 0)) return picture.clone();
    const cv::Mat kernel = streakKernel(streak);
    const int pad = kernel.cols;
    const int w = cv::getOptimalDFTSize(picture.cols + 2 * pad),
              h = cv::getOptimalDFTSize(picture.rows + 2 * pad);
    cv::Mat centred = cv::Mat::zeros(h, w, CV_32F);
    for (int y = 0; y < kernel.rows; ++y) {
        for (int x = 0; x < kernel.cols; ++x) {
            centred.at<float>((y - kernel.rows / 2 + h) % h, (x - kernel.cols / 2 + w) % w) =
                kernel.at<float>(y, x);
        }
    }
    cv::Mat K;
    cv::dft(centred, K, cv::DFT_COMPLEX_OUTPUT);
    // conj(K) / (|K|^2 + noiseToSignal), once for every channel.
    cv::Mat filter(K.size(), K.type());
    for (int y = 0; y < h; ++y) {
        const auto* k = K.ptr<cv::Vec2f>(y);
        auto* out = filter.ptr<cv::Vec2f>(y);
        for (int x = 0; x < w; ++x) {
            const float den = k[x][0] * k[x][0] + k[x][1] * k[x][1] + static_cast<float>(noiseToSignal);
            out[x] = cv::Vec2f(k[x][0] / den, -k[x][1] / den);
        }
    }
    std::vector<cv::Mat> channels;
    cv::split(picture, channels);
    for (auto& channel : channels) {
        cv::Mat f, padded, F, G, g;
        channel.convertTo(f, CV_32F);
        // Mirrored borders keep the picture's edges from ringing into it.
        cv::copyMakeBorder(f, padded, pad, h - f.rows - pad, pad, w - f.cols - pad, cv::BORDER_REFLECT);
        cv::dft(padded, F, cv::DFT_COMPLEX_OUTPUT);
        cv::mulSpectrums(F, filter, G, 0);
        cv::idft(G, g, cv::DFT_REAL_OUTPUT | cv::DFT_SCALE);
        g(cv::Rect(pad, pad, f.cols, f.rows)).convertTo(channel, CV_8U);
    }
    cv::Mat out;
    cv::merge(channels, out);
    return out;
}

}  // namespace velmora::card
