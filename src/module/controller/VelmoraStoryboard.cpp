/*
 * Builds the library's three screens in code and registers them as scenes of one storyboard. Each
 * builder makes a controller, lays out a root view from the screen bounds, wires the buttons to
 * the controller's actions, connects its outlets and finally hands it the root view. Frames are
 * plain numbers worked out once per build, so nothing here lays a scene out again if the bounds
 * change later. Asking for the storyboard registers the builders first, under a lock, and then
 * looks the storyboard up by name.
 */
#include "module/controller/VelmoraStoryboard.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "common/utils/ScreenLook.h"
#include "common/utils/UIColorExtension.h"
#include "module/controller/IdRecognizeViewController.h"
#include "module/controller/IdValidationViewController.h"
#include "module/controller/LivenessViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace velmora {

namespace {

using platform::graphics::Color;
using platform::graphics::Image;
using platform::graphics::Rect;
using namespace platform::ui;

// The library's accent colour, as its built-in look has it.
constexpr Color ACCENT = colorWithHexString("#2596be");

// Makes a view of type T, places it and adds it to `parent`. The extra arguments go to T's
// constructor; the frame is set afterwards, which is why buttons can be constructed with an empty
// Rect{}. Subviews stack in the order added, so the order of the calls in a builder decides what
// covers what.
template <class T, class... Args>
std::shared_ptr<T> add(const std::shared_ptr<View>& parent, const Rect& frame, Args&&... args) {
    auto view = std::make_shared<T>(std::forward<Args>(args)...);
    view->setFrame(frame);
    parent->addSubview(view);
    return view;
}

// A scene's back button: the library's back image, its action on the scene's screen.
template <class Screen>
std::shared_ptr<BarButtonItem> backButton(Storyboard& storyboard, const std::shared_ptr<Screen>& screen,
                                          void (Screen::*action)(BarButtonItem&)) {
    // The image comes from the storyboard's own bundle, not the host app's. The template ties the
    // action to the screen's type: a handler belonging to an unrelated class does not compile.
    auto back = std::make_shared<BarButtonItem>(imageNamed(ScreenLook::BACK_IMAGE, storyboard.bundle()),
                                                BarButtonItemStyle::Plain);
    back->setTargetAction(screen, action);
    return back;
}

// The corner bracket of the card frame, drawn for the top-left corner: two white strokes meeting
// at the top left. The other three corners show it turned.
Image bracketImage() {
    constexpr int SIDE = 40;
    constexpr int STROKE = 4;
    // 40 * 40 * 4 = 6400 bytes, all zero, so each pixel the loops leave alone stays fully
    // transparent and the camera shows through the bracket.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(SIDE) * SIDE * 4, 0);
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            if (x < STROKE || y < STROKE) {
                // Rows lie one after another, four bytes to a pixel: x = 2, y = 1 gives (1 * 40 +
                // 2) * 4 = 168. The cast comes first so that the multiplication is done in size_t.
                std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * SIDE + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }
    // At scale 1.0 the bitmap measures 40 by 40 points, the same as the corner views that show it.
    // SIDE here and `side` in the scene builder must change together.
    return Image(SIDE, SIDE, std::move(rgba), 1.0);
}

// Three full-screen layers go in first, so the brackets, texts, shutter and spinner added after
// them stay visible on top. The picture layer covers both camera layers and therefore starts
// hidden.
std::shared_ptr<ViewController> makeIdRecognizeScene(Storyboard& storyboard) {
    auto screen = std::make_shared<IdRecognizeViewController>();
    const Rect bounds = Device::current().screenBounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;

    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::black());

    auto preview = add<View>(root, bounds);
    auto camera = add<View>(root, bounds);
    auto picture = add<ImageView>(root, bounds);
    picture->setContentMode(ContentMode::ScaleAspectFill);
    picture->setHidden(true);

    // The card frame: an ID-1 card's proportions, a margin on each side.
    const double cardWidth = width - 48;
    // On a 390 by 844 screen the card is 342 wide and 342 / 1.586, about 215.6, high. Its top is
    // 422 - 107.8 - 40, about 274.2: the card sits 40 points above the middle, leaving room for
    // the instruction and shutter below.
    const double cardHeight = cardWidth / 1.586;
    const Rect card{{24, height / 2 - cardHeight / 2 - 40}, {cardWidth, cardHeight}};
    const Image bracket = bracketImage();
    const double side = 40;
    // Takes the top-left point of the bracket's view, so the right and bottom corners subtract
    // `side` to keep the bracket inside the card: with a 342-point card the right ones start at 24
    // + 342 - 40 = 326. All four views get the same drawing; no turn is applied in this builder.
    auto corner = [&](double x, double y) {
        auto view = add<ImageView>(root, Rect{{x, y}, {side, side}}, bracket);
        return view;
    };
    auto left = corner(card.origin.x, card.origin.y);
    auto right = corner(card.origin.x + card.size.width - side, card.origin.y);
    auto rightBottom =
        corner(card.origin.x + card.size.width - side, card.origin.y + card.size.height - side);
    auto leftBottom = corner(card.origin.x, card.origin.y + card.size.height - side);

    auto instruction = add<Label>(root, Rect{{24, card.origin.y + card.size.height + 24}, {cardWidth, 60}});
    instruction->setTextColor(Color::white());
    instruction->setTextAlignment(TextAlignment::Center);
    instruction->setNumberOfLines(0);
    instruction->setFontSize(15);

    auto container = add<View>(root, Rect{{width / 2 - 35, height - 140}, {70, 70}});
    container->setBackgroundColor(Color::white());
    container->layer()->setBorderWidth(4);
    container->layer()->setBorderColor(ACCENT);
    // The shutter's frame is relative to the container, not the root, so {0, 0} with the same
    // 70-point size fills it exactly.
    auto shutter = add<Button>(container, Rect{{0, 0}, {70, 70}}, Rect{}, ButtonType::Custom);
    shutter->setBackgroundColor(Color::white());

    auto spinner = add<ActivityIndicatorView>(root, Rect{{width / 2 - 25, height / 2 - 25}, {50, 50}},
                                              ActivityIndicatorStyle::Large);
    auto success = add<ImageView>(root, Rect{{width / 2 - 36, height / 2 - 36}, {72, 72}});

    auto back = backButton(storyboard, screen, &IdRecognizeViewController::btnBackAction);
    auto flash = std::make_shared<BarButtonItem>(imageNamed("vlmr_ic_flash.png", storyboard.bundle()),
                                                 BarButtonItemStyle::Plain);
    flash->setTargetAction(screen, &IdRecognizeViewController::btnFlashAction);
    shutter->addTarget(screen, &IdRecognizeViewController::btnTakePictureAction, ControlEvent::TouchUpInside);
    screen->navigationItem()->setLeftBarButtonItems({back});
    screen->navigationItem()->setRightBarButtonItems({flash});

    // Outlets are connected before setSceneView, here and in the other builders, so the controller
    // never has its view while its outlets are still empty.
    screen->previewView.connect(preview);
    screen->viewCamera.connect(camera);
    screen->btnTakePicture.connect(shutter);
    screen->viewBtn.connect(container);
    screen->imgPicture.connect(picture);
    screen->lbPostitionCard.connect(instruction);
    screen->imgSuccess.connect(success);
    screen->indicatorLoading.connect(spinner);
    screen->imgBorderLeft.connect(left);
    screen->imgBorderRight.connect(right);
    screen->imgBorderRightBottom.connect(rightBottom);
    screen->imgBorderLeftBottom.connect(leftBottom);
    screen->btnBack.connect(back);
    screen->btnFlash.connect(flash);
    screen->setSceneView(root);
    return screen;
}

// Leaves the controller in its first state, standalone mode with empty `dataCore`. Whoever opens
// the scene fills in the mode, data and callbacks before the view loads.
std::shared_ptr<ViewController> makeLivenessScene(Storyboard& storyboard) {
    auto screen = std::make_shared<LivenessViewController>();
    const Rect bounds = Device::current().screenBounds();
    const double width = bounds.size.width;
    const double height = bounds.size.height;

    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::white());

    // A circle once the set-up rounds it; the progress ring is placed around its centre.
    auto preview = add<View>(root, Rect{{width / 2 - 95, height * 0.38 - 95}, {190, 190}});
    preview->setBackgroundColor(Color::black());

    auto instruction = add<Label>(root, Rect{{24, height * 0.38 + 150}, {width - 48, 60}});
    instruction->setTextAlignment(TextAlignment::Center);
    instruction->setNumberOfLines(0);
    instruction->setBackgroundColor(Color{0.93, 0.93, 0.93, 1});
    instruction->setTextColor(Color::black());

    // On an 844-point screen the centre line is at 320.7, the instruction spans 470.7 to 530.7 and
    // the counter starts at 550.7, a gap of 20.
    auto counter = add<Label>(root, Rect{{width / 2 - 40, height * 0.38 + 230}, {80, 60}});
    counter->setTextAlignment(TextAlignment::Center);
    counter->setFont(Font::boldSystemFont(40));
    counter->setTextColor(ACCENT);

    auto back = backButton(storyboard, screen, &LivenessViewController::btnBackAction);
    screen->navigationItem()->setLeftBarButtonItems({back});

    screen->videoPreview.connect(preview);
    screen->stepIndicator.connect(instruction);
    screen->counterLabel.connect(counter);
    screen->btnBack.connect(back);
    screen->setSceneView(root);
    return screen;
}

std::shared_ptr<ViewController> makeIdValidationScene(Storyboard& storyboard) {
    auto form = std::make_shared<IdValidationViewController>();
    const Rect bounds = Device::current().screenBounds();
    const double width = bounds.size.width;

    auto root = std::make_shared<View>(bounds);
    root->setBackgroundColor(Color::white());

    // Caption above field, one row after another under the navigation bar.
    double y = 110;
    // Each call adds a caption and field at the current `y`, then moves it down 72: 20 for the
    // caption, 2 between, 36 for the field and 14 before the next row. The order of the calls is
    // thus the order on screen, and a new row pushes down everything after it.
    auto row = [&](const char* caption) {
        auto label = add<Label>(root, Rect{{24, y}, {width - 48, 20}});
        label->setText(caption);
        label->setFontSize(13);
        label->setTextColor(Color{0.35, 0.35, 0.35, 1});
        auto field = add<TextField>(root, Rect{{24, y + 22}, {width - 48, 36}});
        field->setFont(Font::systemFont(16));
        y += 72;
        return std::make_pair(label, field);
    };
    auto [lbNik, txtNik] = row("NIK");
    auto [lbName, txtName] = row("Name");
    auto [lbBirthdate, txtBirthDate] = row("Birth Date");
    auto [lbBirthPlace, txtBirthPlace] = row("Birth Place");
    auto [lbAddress, txtAddress] = row("Address");
    auto [lbSelfie, txtImage] = row("Selfie");
    txtNik->setKeyboardType(KeyboardType::NumberPad);

    // Continues from the `y` the rows left behind: six rows end at 110 + 6 * 72 = 542, so the
    // buttons start at 542 and 602. It must not be called before the last row.
    auto button = [&](const char* title) {
        auto b = add<Button>(root, Rect{{24, y}, {width - 48, 48}}, Rect{}, ButtonType::Custom);
        b->setTitle(std::string(title));
        b->setTitleColor(Color::white());
        b->setBackgroundColor(ACCENT);
        y += 60;
        return b;
    };
    auto takePicture = button("Take Selfie");
    auto start = button("Send Data");

    auto back = backButton(storyboard, form, &IdValidationViewController::btnBackAction);
    takePicture->addTarget(form, &IdValidationViewController::btnTakePictureAction,
                           ControlEvent::TouchUpInside);
    start->addTarget(form, &IdValidationViewController::btnStartAction, ControlEvent::TouchUpInside);
    form->navigationItem()->setLeftBarButtonItems({back});

    form->lbNik.connect(lbNik);
    form->lbName.connect(lbName);
    form->lbBirthdate.connect(lbBirthdate);
    form->lbBirthPlace.connect(lbBirthPlace);
    form->lbAddress.connect(lbAddress);
    form->lbSelfie.connect(lbSelfie);
    form->txtNik.connect(txtNik);
    form->txtName.connect(txtName);
    form->txtBirthDate.connect(txtBirthDate);
    form->txtBirthPlace.connect(txtBirthPlace);
    form->txtAddress.connect(txtAddress);
    form->txtImage.connect(txtImage);
    form->btntakePicture.connect(takePicture);
    form->btnStart.connect(start);
    form->btnBack.connect(back);
    form->setSceneView(root);
    return form;
}

}  // namespace

void VelmoraStoryboard::registerScenes() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Check and registration happen under one lock, so of two threads arriving together the second
    // waits, finds the name registered and leaves. The name stands for the whole set: once it is
    // known, none of the scenes or the segue is registered again.
    if (Storyboard::isRegistered(NAME)) return;
    Storyboard::registerScene(NAME, ID_RECOGNIZE_SCENE, makeIdRecognizeScene);
    Storyboard::registerScene(NAME, LIVENESS_SCENE, makeLivenessScene);
    Storyboard::registerScene(NAME, ID_VALIDATION_SCENE, makeIdValidationScene);
    // Lets the form open the liveness scene; the form's preparation for this segue is what
    // switches that screen to validation mode.
    Storyboard::registerSegue(
        NAME, ID_VALIDATION_SCENE, GO_LIVENESS_SEGUE,
        {LIVENESS_SCENE, Storyboard::SegueKind::Show, ModalPresentationStyle::Automatic, true});
}

std::shared_ptr<Storyboard> VelmoraStoryboard::storyboard() {
    // Must come before the lookup by name. Later calls cost only the lock and the check.
    registerScenes();
    return Storyboard::named(NAME, platform::foundation::Bundle::library());
}

}  // namespace velmora
