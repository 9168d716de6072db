/*
 * Exercises the torch button of the card screen against a capture device whose steps can be made
 * to fail on demand. The tests open the screen with open(), press through pressTorch(), and then
 * compare three things that must agree: the device's torch mode, the button's picture and the
 * warning, if one came up. Host settings saved through ConfigManager before or between presses
 * decide which pictures and tint the button takes.
 */
#include <gtest/gtest.h>

#include <string>

#include "CardScreenTestSupport.h"
#include "common/utils/UIColorExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileSystem.h"
#include "platform/ui/NamedImage.h"

namespace velmora {
namespace {

using platform::capture::Device;
using platform::capture::TorchMode;
using platform::ui::NavigationItem;
using testing::sameImage;

class CardTorchTest : public testing::CardScreenFixture {
protected:
    static std::optional<platform::graphics::Image> libraryImage(const std::string& name) {
        return platform::ui::imageNamed(name, platform::foundation::Bundle::library());
    }
    // A press of the torch button; returns the warning shown for it, if any.
    std::optional<std::string> pressTorch() {
        EXPECT_TRUE(screen->btnFlash->sendAction());
        EXPECT_EQ(alertOnShow(), nullptr);  // a warning is queued, not shown inside the press
        // The warning is put up by queued work, so the loop has to run before the message can be
        // read. Without an alert the press counts as silent and gives nullopt.
        runUntilIdle();
        auto message = alertMessage();
        if (!message) return std::nullopt;
        EXPECT_EQ(alertOnShow()->title(), "Warning");
        // The alert is closed here because the next call starts by expecting that none is on show.
        closeAlert();
        EXPECT_EQ(alertOnShow(), nullptr);
        return message;
    }
    // The picture names read the other way round from the state: vlmr_ic_flash.png stands for a
    // torch that is off, vlmr_ic_no_flash.png for one that is on.
    bool showsTorchOff() const {
        return sameImage(screen->btnFlash->image(), libraryImage("vlmr_ic_flash.png"));
    }
    bool showsTorchOn() const {
        return sameImage(screen->btnFlash->image(), libraryImage("vlmr_ic_no_flash.png"));
    }
};

TEST_F(CardTorchTest, PressesSwitchTheTorchOnAndOffAndTheIconFollows) {
    ASSERT_NE(open("01", "62011"), nullptr);
    ASSERT_TRUE(showsTorchOff());
    // Both calls return an optional error, so an empty result means success. The lock is given
    // back before the press because the press takes it again itself.
    ASSERT_FALSE(device->lockForConfiguration().has_value());
    ASSERT_FALSE(device->setTorchMode(TorchMode::automatic).has_value());
    device->unlockForConfiguration();
    // Something else stood on the right: after a press the torch button stands there alone.
    screen->navigationItem()->setRightBarButtonItems(
        {std::make_shared<platform::ui::BarButtonItem>(std::optional<std::string>("x"),
                                                       platform::ui::BarButtonItemStyle::Plain),
         screen->btnFlash.get()});

    EXPECT_EQ(pressTorch(), std::nullopt);  // automatic counts as off
    EXPECT_EQ(device->torchMode(), TorchMode::on);
    EXPECT_EQ(device->torchLevel(), Device::MAX_AVAILABLE_TORCH_LEVEL);
    EXPECT_TRUE(showsTorchOn());
    EXPECT_EQ(screen->btnFlash->tintColor(), colorWithHexString("#2596be"));
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItems(), NavigationItem::Items{screen->btnFlash.get()});
    EXPECT_FALSE(device->isLockedForConfiguration());

    EXPECT_EQ(pressTorch(), std::nullopt);
    EXPECT_EQ(device->torchMode(), TorchMode::off);
    EXPECT_TRUE(showsTorchOff());
    EXPECT_FALSE(device->isLockedForConfiguration());
    // The torch is the device's: the session and the photo settings are left alone.
    EXPECT_TRUE(screen->session->isRunning());
}

// One way a press can fail: step is the device call that reports the error, torchOnBefore the
// state the torch must be in when that press comes.
struct FailureCase {
    std::string name;
    Device::Step step;
    bool torchOnBefore;
};

TEST_F(CardTorchTest, AFailedSwitchWarnsKeepsTheIconAndLeavesTheDeviceUnlocked) {
    // Switching on and switching off go through different device steps, so each direction needs
    // its own failing step.
    const FailureCase cases[] = {
        {"switching on", Device::Step::setTorchModeOn, false},
        {"locking", Device::Step::lockForConfiguration, false},
        {"switching off", Device::Step::setTorchMode, true},
    };
    ASSERT_NE(open("01", "62011"), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one device, and a round ends with the torch flipped by its last press,
        // so an extra press is made only when the state does not fit. Starting from off, round one
        // ends on, round two presses once to get back to off and ends on, which is what round
        // three needs.
        if (c.torchOnBefore != (device->torchMode() == TorchMode::on)) {
            ASSERT_EQ(pressTorch(), std::nullopt);
        }
        const bool iconOn = showsTorchOn();
        // The failure is used up by a single press; the second press of the round succeeds without
        // any clearing.
        device->failNext(c.step, "The torch is in use.");
        EXPECT_EQ(pressTorch(), "The torch is in use.");
        EXPECT_EQ(device->torchMode() == TorchMode::on, c.torchOnBefore);
        EXPECT_EQ(showsTorchOn(), iconOn);
        EXPECT_FALSE(device->isLockedForConfiguration());
        // The next press goes through.
        EXPECT_EQ(pressTorch(), std::nullopt);
        EXPECT_EQ(device->torchMode() == TorchMode::on, !c.torchOnBefore);
    }
}

TEST_F(CardTorchTest, WithoutACameraOrWithoutATorchAPressDoesNothing) {
    ASSERT_NE(open("01", "62011"), nullptr);
    // Two separate reasons for doing nothing are tried in turn: a device that reports no torch,
    // then a registry with no device in it.
    device->setHasTorch(false);
    EXPECT_EQ(pressTorch(), std::nullopt);
    EXPECT_TRUE(showsTorchOff());
    platform::capture::DeviceRegistry::shared().removeAll();
    EXPECT_EQ(pressTorch(), std::nullopt);
    EXPECT_TRUE(showsTorchOff());
}

TEST_F(CardTorchTest, TheHostsLookTakesItsTorchImagesAndKeepsTheTintWithoutAColourTable) {
    testing::TempDir hostBundle;
    // The shade works as a fingerprint: the first pixel tells which file was loaded, 30 for
    // torch_on.png and 60 for torch_off.png.
    for (const auto& [name, shade] : {std::pair{"torch_on.png", 30}, std::pair{"torch_off.png", 60}}) {
        platform::foundation::writeFileAtomically(
            hostBundle.path() + "/" + name,
            *platform::graphics::encodePNG(platform::graphics::Image::filled(4, 4, shade, shade, shade)),
            0600);
    }
    const testing::HostBundleFolder hostImages(hostBundle.path());
    // The active key supplies the picture shown while the torch is off, the inactive key the one
    // shown while it is on. Opening therefore gives shade 60 and the first press shade 30.
    ConfigManager().saveClientGeneral(
        {{"image",
          {{"title_bar_flash_active", "torch_off.png"}, {"title_bar_flash_inactive", "torch_on.png"}}}});
    ASSERT_NE(open("01", "62011"), nullptr);
    ASSERT_TRUE(screen->btnFlash->image().has_value());
    EXPECT_EQ(screen->btnFlash->image()->pixels()[0], 60);
    EXPECT_FALSE(screen->btnFlash->tintColor().has_value());

    EXPECT_EQ(pressTorch(), std::nullopt);
    ASSERT_TRUE(screen->btnFlash->image().has_value());
    EXPECT_EQ(screen->btnFlash->image()->pixels()[0], 30);
    EXPECT_FALSE(screen->btnFlash->tintColor().has_value());

    // The look is read anew on every press.
    ConfigManager().saveClientGeneral({{"color", {{"title_button_color", "#010203"}}}});
    // This press switches the torch off, which would bring back shade 60 if the image table were
    // still there. The save above replaced the whole general table, so only the tint changes.
    EXPECT_EQ(pressTorch(), std::nullopt);
    EXPECT_EQ(screen->btnFlash->tintColor(), colorWithHexString("#010203"));
    EXPECT_EQ(screen->btnFlash->image()->pixels()[0], 30);  // no image table: the icon stays
}

}  // namespace
}  // namespace velmora
