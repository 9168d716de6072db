#include "UserScript.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "module/controller/IdRecognizeViewController.h"
#include "platform/capture/Device.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace host {

namespace {

using platform::ui::AlertController;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// How often a waiting script looks whether a transition has ended.
constexpr double POLL_INTERVAL = 0.02;

nlohmann::ordered_json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

bool isOnShow(const ViewController& controller) {
    return controller.presentingViewController() != nullptr && !controller.isBeingDismissed();
}

// The card screen's spinner turns from a press of the shutter until the photo is judged.
bool isTakingPhoto(const velmora::IdRecognizeViewController& card) {
    auto spinner = card.indicatorLoading.get();
    return spinner && !spinner->isHidden();
}

}  // namespace

const std::vector<std::string>& UserScript::actionNames() {
    static const std::vector<std::string> names = {"back", "shutter", "torch", "ok", "selfie", "send"};
    return names;
}

std::shared_ptr<UserScript> UserScript::parse(const std::string& actions, Print print, Print note,
                                              std::string& error) {
    std::deque<std::string> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = actions.find(',', start);
        const std::string name =
            actions.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const auto& names = actionNames();
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            error =
                "unknown action \"" + name + "\" in --user (known: back, shutter, torch, ok, selfie, send)";
            return nullptr;
        }
        list.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return std::make_shared<UserScript>(std::move(list), std::move(print), std::move(note));
}

UserScript::UserScript(std::deque<std::string> actions, Print print, Print note)
    : actions_(std::move(actions)), print_(std::move(print)), note_(std::move(note)) {}

void UserScript::observe() {
    std::weak_ptr<UserScript> weak = shared_from_this();
    platform::ui::Application::shared().setPresentationObserver([weak](ViewController& controller) {
        if (auto script = weak.lock()) script->presented(controller);
    });
}

void UserScript::presented(ViewController& controller) {
    if (auto* alert = dynamic_cast<AlertController*>(&controller)) {
        const nlohmann::ordered_json line = {
            {"alert",
             {{"title", optionalText(alert->title())}, {"message", optionalText(alert->message())}}}};
        if (print_) print_(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
        alert_ = std::static_pointer_cast<AlertController>(alert->shared_from_this());
    } else {
        presentedScreen_ = controller.shared_from_this();
    }
    if (!waiting_) run();
}

void UserScript::run() {
    while (!waiting_) {
        if (actions_.empty()) {
            if (cardRoad_) cardRoadStep();
            if (formRoad_) formRoadStep();
            return;
        }
        const std::string& action = actions_.front();
        bool done = false;
        if (action == "back") {
            done = back();
        } else if (action == "ok") {
            done = ok();
        } else if (action == "shutter") {
            done = shutter();
        } else if (action == "torch") {
            done = torch();
        } else {
            done = pressFormButton(action);  // selfie, send
        }
        if (!done) return;  // nothing to do it on yet
        actions_.pop_front();
    }
}

void UserScript::resumeWhen(std::function<bool()> busy) {
    waiting_ = true;
    std::weak_ptr<UserScript> weak = shared_from_this();
    platform::dispatch::RunLoop::main().asyncAfter(POLL_INTERVAL, [weak, busy] {
        auto script = weak.lock();
        if (!script) return;
        if (busy()) {
            script->resumeWhen(busy);
            return;
        }
        script->waiting_ = false;
        script->run();
    });
}

std::shared_ptr<ViewController> UserScript::screenOnShow() const {
    auto presented = presentedScreen_.lock();
    if (!presented || !isOnShow(*presented)) return nullptr;
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(presented)) {
        return navigation->topViewController();
    }
    return presented;
}

std::shared_ptr<AlertController> UserScript::alertOnShow() const {
    auto alert = alert_.lock();
    if (alert && isOnShow(*alert)) return alert;
    // An alert still coming up already covers the screen, though it is printed only once it is up.
    auto presented = presentedScreen_.lock();
    auto coming = presented ? std::dynamic_pointer_cast<AlertController>(presented->presentedViewController())
                            : nullptr;
    return coming && isOnShow(*coming) ? coming : nullptr;
}

// Leaves the screen on show through the back button of its navigation bar.
bool UserScript::back() {
    if (alertOnShow()) return false;  // the alert covers the screen
    auto screen = screenOnShow();
    if (!screen) return false;
    auto item = screen->navigationItem()->leftBarButtonItem();
    if (!item || !item->sendAction()) {
        if (note_) note_("--user back: the screen on show has no back button to tap");
        return true;
    }
    std::weak_ptr<ViewController> navigation = screen->navigationController();
    resumeWhen([navigation] {
        auto n = std::dynamic_pointer_cast<NavigationController>(navigation.lock());
        return n && (n->isTransitioning() || n->isBeingDismissed());
    });
    return true;
}

// Taps the "ok" button of the alert on show (the liveness screen's light alert spells it "Ok").
bool UserScript::ok() {
    auto alert = alertOnShow();
    if (!alert) return false;
    if (!alert->tapAction("ok") && !alert->tapAction("Ok")) {
        if (note_) note_("--user ok: the alert on show has no \"ok\" button");
        return true;
    }
    std::weak_ptr<AlertController> weak = alert;
    resumeWhen([weak] {
        auto a = weak.lock();
        return a && a->presentingViewController() != nullptr;
    });
    return true;
}

// Presses the shutter of the card screen on show and waits until the photo has been judged (or,
// without a running camera, at once: the press then does nothing).
bool UserScript::shutter() {
    if (alertOnShow()) return false;  // the alert covers the screen
    auto screen = screenOnShow();
    if (!screen || screen->isBeingPresented()) return false;
    if (!std::dynamic_pointer_cast<velmora::IdRecognizeViewController>(screen)) {
        if (note_) note_("--user shutter: the screen on show has no shutter");
        return true;
    }
    pressShutter(screen);
    return true;
}

void UserScript::pressShutter(const std::shared_ptr<ViewController>& screen) {
    auto card = std::static_pointer_cast<velmora::IdRecognizeViewController>(screen);
    if (auto button = card->btnTakePicture.get()) button->simulateTap();
    std::weak_ptr<velmora::IdRecognizeViewController> weak = card;
    resumeWhen([weak] {
        auto c = weak.lock();
        auto navigation = c ? c->navigationController() : nullptr;
        return navigation && isOnShow(*navigation) && isTakingPhoto(*c);
    });
}

// Taps the torch button on the right of the screen's navigation bar and tells what the torch did.
bool UserScript::torch() {
    if (alertOnShow()) return false;
    auto screen = screenOnShow();
    if (!screen || screen->isBeingPresented()) return false;
    auto item = screen->navigationItem()->rightBarButtonItem();
    if (!item || !item->sendAction()) {
        if (note_) note_("--user torch: the screen on show has no torch button to tap");
        return true;
    }
    auto camera = platform::capture::Device::defaultDevice(platform::capture::MediaType::video);
    if (note_) {
        note_(std::string("--user torch: the torch is ") +
              (camera && camera->torchMode() == platform::capture::TorchMode::on ? "on" : "off"));
    }
    return true;
}

void UserScript::cardRoadStep() {
    if (auto alert = alertOnShow()) {
        if (!alert->isBeingPresented() && ok()) return;
    } else if (auto card = std::dynamic_pointer_cast<velmora::IdRecognizeViewController>(screenOnShow())) {
        // Idle: the camera runs and no photo is on its way or being judged.
        if (!card->isBeingPresented() && card->session->isRunning() && !isTakingPhoto(*card)) {
            pressShutter(card);
            return;
        }
    }
    resumeWhen([] { return false; });  // look again in a moment
}

std::shared_ptr<ViewController> UserScript::screenReady() const {
    if (alertOnShow()) return nullptr;  // the alert covers the screen
    auto screen = screenOnShow();
    if (!screen || screen->isBeingPresented()) return nullptr;
    auto navigation = screen->navigationController();
    return navigation && navigation->isTransitioning() ? nullptr : screen;
}

// Presses the form's selfie button ("selfie") or its send button ("send") and waits until the
// liveness screen it opens is up, or the form has gone.
bool UserScript::pressFormButton(const std::string& action) {
    auto screen = screenReady();
    if (!screen) return false;
    auto form = std::dynamic_pointer_cast<velmora::IdValidationViewController>(screen);
    if (!form) {
        if (note_) note_("--user " + action + ": the screen on show has no " + action + " button");
        return true;
    }
    auto button = action == "selfie" ? form->btntakePicture.get() : form->btnStart.get();
    if (button) button->simulateTap();
    if (action == "selfie") selfieTaken_ = true;
    std::weak_ptr<NavigationController> navigation = form->navigationController();
    resumeWhen([navigation] {
        auto n = navigation.lock();
        return n && (n->isTransitioning() || n->isBeingDismissed());
    });
    return true;
}

void UserScript::formRoadStep() {
    if (auto form = std::dynamic_pointer_cast<velmora::IdValidationViewController>(screenReady())) {
        auto selfieField = form->txtImage.get();
        if (selfieField && !selfieField->text().empty()) {
            formRoad_ = false;
            pressFormButton("send");
            return;
        }
        if (!selfieTaken_) {
            pressFormButton("selfie");
            return;
        }
    }
    resumeWhen([] { return false; });  // look again in a moment
}

}  // namespace host
