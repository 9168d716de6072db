/*
 * Exercises the simulated device and what hangs on it: screen size and scale, system version,
 * vendor identifier, orientation, and images looked up by name. The tests write to the shared
 * Device::current() and then read the effect elsewhere, in Screen, in the Application's interface
 * orientation or in the scale of a loaded image. Turning the interface takes two steps: set the
 * device orientation, then call attemptRotationToDeviceOrientation, which consults the controller
 * in front. The image test writes its own files into a temporary directory that serves as the
 * bundle.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "UiTestSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/Screen.h"

namespace {

using namespace platform::ui;
using platform::graphics::Image;

class DeviceTest : public velmora::testing::UiSandbox {};

TEST_F(DeviceTest, AScreenLikeAPhoneUnlessSet) {
    auto& device = Device::current();
    EXPECT_EQ(device.nativeBounds(), (platform::graphics::Rect{0, 0, 1170, 2532}));
    EXPECT_EQ(device.screenScale(), 3);
    // Bounds are in points, native bounds in pixels: 1170 / 3 = 390 and 2532 / 3 = 844.
    EXPECT_EQ(Screen::main().bounds(), (platform::graphics::Rect{0, 0, 390, 844}));
    device.setScreen({750, 1334}, 2);
    EXPECT_EQ(Screen::main().nativeBounds().size.height, 1334);
    // The new scale applies at once: 750 pixels / 2 = 375 points, while the native height stays
    // 1334.
    EXPECT_EQ(Screen::main().bounds().size.width, 375);
    EXPECT_FALSE(device.name().empty());
    device.setSystemVersion("12.4");
    EXPECT_EQ(device.systemVersion(), "12.4");
    // Passing nullopt drops the override, so the version reported by DeviceInfo shows through
    // again.
    device.setSystemVersion(std::nullopt);
    EXPECT_EQ(device.systemVersion(), platform::foundation::DeviceInfo::systemVersion());
}

TEST_F(DeviceTest, TheVendorIdentifierStaysTheSame) {
    auto first = Device::current().identifierForVendor();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 36u);
    EXPECT_EQ(Device::current().identifierForVendor(), first);
}

TEST_F(DeviceTest, OrientationIsSetByItsRawValueAndChangesAreAnnounced) {
    int changes = 0;
    // The callback captures a local counter by reference, so it has to be removed before the test
    // returns.
    auto token = platform::foundation::NotificationCenter::defaultCenter().addObserver(
        Device::ORIENTATION_DID_CHANGE_NOTIFICATION, [&](const auto&) { ++changes; });
    auto& device = Device::current();
    EXPECT_TRUE(device.setValue(1, "orientation"));  // already portrait: set, not changed
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(device.setValue(3, "orientation"));
    EXPECT_EQ(device.orientation(), DeviceOrientation::LandscapeLeft);
    EXPECT_EQ(changes, 1);
    // The count takes in the first call, which changed nothing: values 1 and 3 make two sets but
    // one announcement.
    EXPECT_EQ(device.orientationSetCount(), 2u);
    EXPECT_FALSE(device.setValue(9, "orientation"));
    EXPECT_FALSE(device.setValue(1, "colour"));
    // An unknown raw value and an unknown key are both refused with a console line, two in total,
    // and the orientation keeps its last good value.
    EXPECT_EQ(consoleLines().size(), 2u);
    EXPECT_EQ(device.orientation(), DeviceOrientation::LandscapeLeft);
    platform::foundation::NotificationCenter::defaultCenter().removeObserver(token);
}

// Stands in front of the root to veto landscape.
class PortraitOnly : public ViewController {
public:
    InterfaceOrientationMask supportedInterfaceOrientations() const override {
        return InterfaceOrientationMask::Portrait;
    }
};

TEST_F(DeviceTest, RotationFollowsTheDeviceWhereTheFrontControllerAllows) {
    auto root = std::make_shared<ViewController>();
    showInWindow(root);
    const auto before = ViewController::rotationAttemptCount();
    // Raw value 4 on the device turns the interface to LandscapeLeft, whereas the device's own
    // LandscapeLeft is raw value 3. The landscape names of the two enums are crossed, so they
    // can't be cast into each other by name.
    Device::current().setValue(4, "orientation");
    ViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(Application::shared().interfaceOrientation(), InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(ViewController::rotationAttemptCount(), before + 1);

    root->present(std::make_shared<PortraitOnly>(), false);
    runUntilIdle();
    Device::current().setValue(1, "orientation");
    ViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(Application::shared().interfaceOrientation(), InterfaceOrientation::Portrait);
    // The device does turn to landscape here, but the presented controller's mask holds the
    // interface in portrait.
    Device::current().setValue(3, "orientation");
    ViewController::attemptRotationToDeviceOrientation();
    EXPECT_EQ(Application::shared().interfaceOrientation(), InterfaceOrientation::Portrait);
}

// Binary mode matters: text mode could translate newline bytes on some platforms and corrupt the
// encoded images.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(DeviceTest, NamedImagesComeFromTheBundleAtTheScreensScale) {
    velmora::testing::TempDir dir;
    platform::foundation::Bundle bundle(dir.path());
    // The variants differ in pixel width, 8 against 24, so the width tells which file was loaded.
    writeBytes(dir.path() + "/vlmr_ic_flash.png", *platform::graphics::encodePNG(Image::filled(8, 8, 255, 0, 0)));
    writeBytes(dir.path() + "/vlmr_ic_flash@3x.png", *platform::graphics::encodePNG(Image::filled(24, 24, 0, 255, 0)));
    writeBytes(dir.path() + "/back.jpg", *platform::graphics::encodeJPEG(Image::filled(6, 4, 0, 0, 255), 0.9));
    writeBytes(dir.path() + "/broken.png", {1, 2, 3, 4});

    auto flash = imageNamed("vlmr_ic_flash.png", bundle);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->pixelWidth(), 24);
    EXPECT_EQ(flash->scale(), 3);
    // 24 pixels at scale 3 give 8 points, the same size the plain file has at scale 1.
    EXPECT_EQ(flash->size(), (platform::graphics::Size{8, 8}));

    Device::current().setScreen({1242, 2208}, 2);  // no @2x file: the plain one at scale 1
    flash = imageNamed("vlmr_ic_flash", bundle);
    ASSERT_TRUE(flash);
    EXPECT_EQ(flash->pixelWidth(), 8);
    EXPECT_EQ(flash->scale(), 1);

    // A name without an extension also finds a JPEG.
    auto back = imageNamed("back", bundle);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixelWidth(), 6);

    // Lookups that can't give an image return an empty result: undecodable bytes, an absent file,
    // an empty name, a path leading upwards and a bundle whose directory doesn't exist.
    EXPECT_FALSE(imageNamed("broken.png", bundle));
    EXPECT_FALSE(imageNamed("missing.png", bundle));
    EXPECT_FALSE(imageNamed("", bundle));
    EXPECT_FALSE(imageNamed("../vlmr_ic_flash.png", bundle));
    EXPECT_FALSE(imageNamed("vlmr_ic_flash.png", platform::foundation::Bundle(dir.path() + "/none")));
}

}  // namespace
