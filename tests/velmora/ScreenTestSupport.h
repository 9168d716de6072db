#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RequestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/UiTestSupport.h"
#include "velmora/VLMR.h"

namespace velmora::testing {

// One callback as the host saw it.
struct Fired {
    std::string callback;
    std::shared_ptr<VLMRResponse> response;
    std::optional<std::string> message;  // as it was when the callback fired
    nlohmann::json data;                 // likewise
    bool screenStillPresented = false;
};

// Same size and pixels.
inline bool sameImage(const std::optional<platform::graphics::Image>& a,
                      const std::optional<platform::graphics::Image>& b) {
    if (!a || !b) return !a && !b;
    if (a->hasBitmap() != b->hasBitmap()) return false;
    if (!a->hasBitmap()) return true;
    return a->pixelWidth() == b->pixelWidth() && a->pixelHeight() == b->pixelHeight() &&
           a->pixels() == b->pixels();
}

// Points the host's main bundle at a folder for as long as it lives.
class HostBundleFolder {
public:
    explicit HostBundleFolder(const std::string& path)
        : previous_(platform::foundation::Bundle::main().resourcePath()) {
        platform::foundation::Bundle::main().setResourcePath(path);
    }
    ~HostBundleFolder() { platform::foundation::Bundle::main().setResourcePath(previous_); }
    HostBundleFolder(const HostBundleFolder&) = delete;
    HostBundleFolder& operator=(const HostBundleFolder&) = delete;

private:
    std::string previous_;
};

// A host's window with an entry object: screens are opened through it as a host opens them, and
// every callback is recorded.
class HostScreenFixture : public UiSandbox {
protected:
    void SetUp() override {
        UiSandbox::SetUp();
        root = std::make_shared<platform::ui::ViewController>();
        window = showInWindow(root);
        vlmr = std::make_shared<VLMR>();
    }

    VLMRResponseCallback record(const std::string& name) {
        return [this, name](const std::shared_ptr<VLMRResponse>& response) {
            fired.push_back({name, response, response->message, response->data,
                             root->presentedViewController() != nullptr});
        };
    }

    // Starts `request` and returns the screen it opens once its presentation has ended; none when
    // no screen of that kind is on top.
    template <class Screen>
    std::shared_ptr<Screen> startShowing(const std::shared_ptr<VLMRRequest>& request) {
        vlmr->start(request, record("complete"), record("interrupt"), record("cancel"));
        runUntilIdle();
        finishTransition();
        auto navigation =
            std::dynamic_pointer_cast<platform::ui::NavigationController>(root->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
    }

    void finishTransition() { advance(platform::ui::ViewController::TRANSITION_DURATION); }

    // The alert on show over `screen`'s navigation stack, if any.
    static std::shared_ptr<platform::ui::AlertController> alertOver(
        const std::shared_ptr<platform::ui::ViewController>& screen) {
        auto navigation = screen ? screen->navigationController() : nullptr;
        return navigation ? std::dynamic_pointer_cast<platform::ui::AlertController>(
                                navigation->presentedViewController())
                          : nullptr;
    }

    // Lays `screen` out `passes` times: each pass asks for rotation at once and sets the device to
    // portrait on a later turn of the main queue.
    void expectLayoutPassesHoldPortrait(platform::ui::ViewController& screen, int passes) {
        runUntilIdle();
        const auto rotations = platform::ui::ViewController::rotationAttemptCount();
        const auto sets = platform::ui::Device::current().orientationSetCount();
        for (int pass = 0; pass < passes; ++pass) {
            screen.view()->setNeedsLayout();
            screen.view()->layoutIfNeeded();
        }
        EXPECT_EQ(platform::ui::ViewController::rotationAttemptCount(), rotations + passes);
        EXPECT_EQ(platform::ui::Device::current().orientationSetCount(), sets);  // queued, not yet run
        runUntilIdle();
        EXPECT_EQ(platform::ui::Device::current().orientationSetCount(), sets + passes);
        EXPECT_EQ(platform::ui::Device::current().orientation(), platform::ui::DeviceOrientation::Portrait);
    }

    std::shared_ptr<platform::ui::ViewController> root;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<VLMR> vlmr;
    std::vector<Fired> fired;
};

}  // namespace velmora::testing
