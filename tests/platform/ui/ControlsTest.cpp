/*
 * Checks the UI controls by simulating taps, returns and bar item actions and comparing the
 * recorded calls with the expected order. Buttons and bar items hold their targets weakly, so some
 * tests destroy a target on purpose and act again. Text fields share one keyboard: becoming or
 * resigning first responder asks and tells the delegate, and the keyboard's changes are posted on
 * the default NotificationCenter, whose observers a test has to remove before its locals go. The
 * remaining checks cover state fallback, rectangle values in notifications and the defaults of
 * simple views.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace {

using namespace platform::ui;
using platform::foundation::Notification;
using platform::foundation::NotificationCenter;
using platform::graphics::Color;

class ControlsTest : public velmora::testing::UiSandbox {};

// Offers the action shapes the controls accept: with the sending button, without an argument, and
// with the bar item. All append to one list, so the order between different events can be
// compared.
struct Target {
    virtual ~Target() = default;
    std::vector<std::string> calls;
    void tapped(Button& sender) { calls.push_back("tapped:" + sender.currentTitle().value_or("")); }
    void down() { calls.push_back("down"); }
    void item(BarButtonItem&) { calls.push_back("item"); }
};

TEST_F(ControlsTest, ButtonActionsReachLiveTargetsForTheirEvents) {
    auto button = std::make_shared<Button>();
    button->setTitle("Send");
    auto target = std::make_shared<Target>();
    button->addTarget(target, &Target::tapped, ControlEvent::TouchUpInside);
    button->addTarget(target, &Target::down, ControlEvent::TouchDown);

    EXPECT_TRUE(button->simulateTap());
    // The order follows the events of a tap, down and then up, not the order of registration,
    // which was the other way round.
    EXPECT_EQ(target->calls, (std::vector<std::string>{"down", "tapped:Send"}));

    // A disabled or hidden control takes no tap; sendActions still sends, as the platform's does.
    target->calls.clear();
    button->setEnabled(false);
    EXPECT_FALSE(button->simulateTap());
    button->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(target->calls, std::vector<std::string>{"tapped:Send"});
    button->setEnabled(true);
    button->setHidden(true);
    EXPECT_FALSE(button->simulateTap());
    button->setHidden(false);

    // The target is held weakly.
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired());
    // The result says that the control took the tap, not that anyone acted on it: the only target
    // is gone and it is still true.
    EXPECT_TRUE(button->simulateTap());

    auto other = std::make_shared<Target>();
    button->addTarget(other, &Target::down, ControlEvent::TouchDown | ControlEvent::TouchUpInside);
    // Removal works per event. The target was added for two events in one call and loses only
    // TouchUpInside, so the next tap records a single down.
    button->removeTarget(other.get(), ControlEvent::TouchUpInside);
    button->simulateTap();
    EXPECT_EQ(other->calls, std::vector<std::string>{"down"});
}

TEST_F(ControlsTest, ButtonValuesFallBackToTheNormalState) {
    auto button = std::make_shared<Button>(platform::graphics::Rect{}, ButtonType::System);
    button->setTitle("Take", ControlState::Normal);
    button->setTitle("Taking", ControlState::Highlighted);
    button->setTitleColor(Color::white(), ControlState::Normal);
    // Disabled has no title of its own, so the Normal one is used; Highlighted has one and keeps
    // it.
    EXPECT_EQ(button->title(ControlState::Disabled), "Take");
    EXPECT_EQ(button->title(ControlState::Highlighted), "Taking");
    button->setHighlighted(true);
    EXPECT_EQ(button->currentTitle(), "Taking");
    EXPECT_EQ(button->titleColor(ControlState::Selected), Color::white());
    // An empty string counts as a title and doesn't trigger a fallback. title() without an
    // argument reads the Normal state, even though the button is still highlighted and has a title
    // for that.
    button->setTitle("", ControlState::Normal);
    EXPECT_EQ(button->title(), "");
    // Clearing the Normal colour with nullopt leaves nothing to fall back to but the default tint.
    button->setTitleColor(std::nullopt);
    EXPECT_EQ(button->titleColor(), View::defaultTintColor());
    button->layer()->setCornerRadius(35);
    button->layer()->setMasksToBounds(true);
    // The view's clipping and its layer's masking are one setting, so a change through the layer
    // shows on the button.
    EXPECT_TRUE(button->clipsToBounds());
}

// One delegate serves both text fields, so its list shows how their calls interleave. The two
// switches let a test refuse editing or the return key.
class FieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> calls;
    bool allowBegin = true;
    bool answerReturn = true;
    bool textFieldShouldBeginEditing(TextField&) override {
        calls.push_back("shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(TextField&) override { calls.push_back("didBegin"); }
    void textFieldDidEndEditing(TextField&) override { calls.push_back("didEnd"); }
    bool textFieldShouldReturn(TextField& field) override {
        calls.push_back("shouldReturn");
        // Resigning here, inside the callback, is what hides the keyboard on return; the returned
        // bool only becomes the result of simulateReturn.
        if (answerReturn) field.resignFirstResponder();
        return answerReturn;
    }
};

TEST_F(ControlsTest, TextFieldsAskTheirDelegateAndDriveTheKeyboard) {
    std::vector<std::string> events;
    std::optional<platform::graphics::Rect> shownFrame;
    auto& center = NotificationCenter::defaultCenter();
    // Both observers capture locals by reference and the center outlives the test, so they have to
    // be removed at the end.
    auto t1 = center.addObserver(Keyboard::WILL_SHOW_NOTIFICATION, [&](const Notification& n) {
        events.push_back("willShow");
        shownFrame = Keyboard::rectFromValue(n.userInfo[Keyboard::FRAME_END_USER_INFO_KEY]);
    });
    auto t2 = center.addObserver(Keyboard::WILL_HIDE_NOTIFICATION, [&](const Notification&) { events.push_back("willHide"); });

    auto nik = std::make_shared<TextField>();
    auto address = std::make_shared<TextField>();
    auto delegate = std::make_shared<FieldDelegate>();
    nik->setDelegate(delegate);
    address->setDelegate(delegate);
    // An empty weak pointer stands for an action without an owner, and it does run. A target that
    // was alive and has expired is skipped instead.
    address->addTarget(std::weak_ptr<void>{}, [&](Control&) { events.push_back("touchDown"); }, ControlEvent::TouchDown);

    EXPECT_TRUE(address->simulateTap());
    EXPECT_TRUE(address->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string>{"touchDown", "willShow"}));
    ASSERT_TRUE(shownFrame);
    // The keyboard sits at the bottom of a 390 by 844 screen, across its full width, so its top
    // edge is 844 less its height.
    EXPECT_EQ(*shownFrame, (platform::graphics::Rect{0, 844 - Keyboard::DEFAULT_HEIGHT, 390, Keyboard::DEFAULT_HEIGHT}));

    // Handing over to another field keeps the keyboard up: no hide in between.
    EXPECT_TRUE(nik->becomeFirstResponder());
    EXPECT_FALSE(address->isFirstResponder());
    EXPECT_EQ(events, (std::vector<std::string>{"touchDown", "willShow", "willShow"}));
    // The first two calls are for address. When nik takes over, it is asked first, then address
    // ends, and only then does nik begin.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldBegin", "didBegin", "shouldBegin", "didEnd",
                                                         "didBegin"}));
    EXPECT_TRUE(nik->insertText("3171"));
    EXPECT_EQ(nik->text(), "3171");

    // Return: the delegate resigns the field and the keyboard hides.
    EXPECT_TRUE(nik->simulateReturn());
    EXPECT_FALSE(nik->isFirstResponder());
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_EQ(events.back(), "willHide");

    // Now the delegate neither resigns the field nor returns true, so return leaves nik as first
    // responder.
    delegate->answerReturn = false;
    nik->becomeFirstResponder();
    EXPECT_FALSE(nik->simulateReturn());
    EXPECT_TRUE(nik->isFirstResponder());

    // A refusing delegate or a read-only field keeps the keyboard where it is.
    nik->resignFirstResponder();
    delegate->allowBegin = false;
    EXPECT_FALSE(nik->becomeFirstResponder());
    auto selfie = std::make_shared<TextField>();
    // This field has no delegate to refuse, so turning off interaction alone must stop the tap
    // from giving it focus.
    selfie->setUserInteractionEnabled(false);
    EXPECT_FALSE(selfie->simulateTap());
    EXPECT_FALSE(selfie->isFirstResponder());
    EXPECT_EQ(selfie->text(), "");

    center.removeObserver(t1);
    center.removeObserver(t2);
}

TEST_F(ControlsTest, RectangleValuesInUserInfoAreCheckedForShape) {
    const platform::graphics::Rect r{0, 500, 390, 344};
    // A rectangle survives the trip into a notification value and back. Anything of another shape
    // gives an empty result: a string that merely looks like a rectangle, an object with three of
    // the four numbers, or null.
    EXPECT_EQ(Keyboard::rectFromValue(Keyboard::rectValue(r)), r);
    EXPECT_FALSE(Keyboard::rectFromValue(nlohmann::json("{0,500,390,344}")));
    EXPECT_FALSE(Keyboard::rectFromValue(nlohmann::json{{"x", 0}, {"y", 1}, {"width", 2}}));
    EXPECT_FALSE(Keyboard::rectFromValue(nullptr));
}

TEST_F(ControlsTest, SpinnerLabelAndImageViewKeepWhatTheyAreGiven) {
    auto spinner = std::make_shared<ActivityIndicatorView>(ActivityIndicatorStyle::Large);
    // A spinner that isn't animating starts out hidden, and by default stopAnimating hides it
    // again. That is why the test unhides it before starting.
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidden(false);
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    spinner->startAnimating();
    spinner->stopAnimating();
    spinner->setHidden(false);
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(static_cast<int>(ActivityIndicatorStyle::Large), 101);

    auto label = std::make_shared<Label>();
    label->setText("Position your ID Card in the frame provided, \n and make sure the contents is clearly visible.");
    label->setNumberOfLines(0);
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(Color::white());
    EXPECT_EQ(label->numberOfLines(), 0);
    // Unlike the other controls here, a label takes no touches unless told to.
    EXPECT_FALSE(label->isUserInteractionEnabled());

    auto imageView = std::make_shared<ImageView>(platform::graphics::Image::filled(4, 2, 1, 2, 3));
    // The view takes its size from the image, 4 by 2, as no frame was given.
    EXPECT_EQ(imageView->bounds().size, (platform::graphics::Size{4, 2}));
    imageView->setContentMode(ContentMode::ScaleAspectFill);
    // Clearing the image must empty the layer's contents too, or the old picture would stay on
    // screen.
    imageView->setImage(std::nullopt);
    EXPECT_FALSE(imageView->image());
    EXPECT_FALSE(imageView->layer()->contents());
}

TEST_F(ControlsTest, BarButtonItemsRunTheirActionWhileTheTargetLives) {
    auto item = std::make_shared<BarButtonItem>(std::optional<std::string>("Back"), BarButtonItemStyle::Plain);
    // With no target set there is nothing to run, and sendAction reports false.
    EXPECT_FALSE(item->sendAction());
    auto target = std::make_shared<Target>();
    item->setTargetAction(target, &Target::item);
    EXPECT_EQ(item->target(), target.get());
    EXPECT_TRUE(item->sendAction());
    item->setEnabled(false);
    EXPECT_FALSE(item->sendAction());
    item->setEnabled(true);
    // One entry from three attempts so far: the first had no target and the third met a disabled
    // item.
    EXPECT_EQ(target->calls, std::vector<std::string>{"item"});
    // The item doesn't keep its target alive, so with the last owner gone the action is dropped
    // and reports false.
    target.reset();
    EXPECT_FALSE(item->sendAction());
    item->setTintColor(Color::black());
    item->setImage(platform::graphics::Image::filled(1, 1, 0, 0, 0));
    EXPECT_TRUE(item->image());
}

}  // namespace
