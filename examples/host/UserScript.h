#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module/controller/IdValidationViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"

namespace host {

// The user's part of a run (`--user ACTIONS`): taps done in order on what the library shows. An
// action waits until there is something to do it on (a screen, or an alert for "ok"), and after a
// tap the script waits for the screen's or the alert's transition to end before it goes on.
//
// It also prints every alert the library shows, as `{"alert": {"title": …, "message": …}}`.
// Install it as the application's presentation observer with `observe()`. Main queue only.
//
// When its actions have run out, a script on the card road goes on as a person photographing
// their card would: it presses the card screen's shutter whenever the camera runs and no photo is
// being judged, and closes every alert with "ok", until the screen goes away. A script on the form
// road goes on as a person checking their data would: it presses the form's selfie button once,
// lets the liveness screen do its work, and presses send once the form shows the selfie's file.
class UserScript : public std::enable_shared_from_this<UserScript> {
public:
    using Print = std::function<void(const std::string& line)>;

    // The action names a script understands.
    static const std::vector<std::string>& actionNames();
    // A script of comma-separated action names; absent, with `error` set, for an unknown name.
    static std::shared_ptr<UserScript> parse(const std::string& actions, Print print, Print note,
                                             std::string& error);

    UserScript(std::deque<std::string> actions, Print print, Print note);

    // The actions not yet done.
    const std::deque<std::string>& actions() const { return actions_; }
    // Makes the application tell this script of everything it presents.
    void observe();
    // Takes the card road once the actions have run out.
    void setCardRoad(bool cardRoad) { cardRoad_ = cardRoad; }
    // Takes the form road once the actions have run out.
    void setFormRoad(bool formRoad) { formRoad_ = formRoad; }
    void presented(platform::ui::ViewController& controller);

private:
    // Does the actions that can be done now, in order; stops at one that must wait.
    void run();
    // Runs the script again once `busy` answers false.
    void resumeWhen(std::function<bool()> busy);

    // The screen on show: the top of the navigation controller the library presented, while that
    // is still presented.
    std::shared_ptr<platform::ui::ViewController> screenOnShow() const;
    std::shared_ptr<platform::ui::AlertController> alertOnShow() const;
    // The screen on show when it is ready for a tap: no alert over it, and it is neither coming,
    // going, nor being pushed over or popped back to.
    std::shared_ptr<platform::ui::ViewController> screenReady() const;

    // Each returns false when there is nothing to do it on yet.
    bool back();
    bool ok();
    bool shutter();
    bool torch();
    bool pressFormButton(const std::string& action);
    // One step of the card road: close an alert, or press the shutter of an idle card screen, or
    // look again a moment later.
    void cardRoadStep();
    void pressShutter(const std::shared_ptr<platform::ui::ViewController>& screen);
    // One step of the form road: the selfie button, then send once the file name shows.
    void formRoadStep();

    std::deque<std::string> actions_;
    Print print_;
    Print note_;
    std::weak_ptr<platform::ui::ViewController> presentedScreen_;
    std::weak_ptr<platform::ui::AlertController> alert_;
    bool waiting_ = false;
    bool cardRoad_ = false;
    bool formRoad_ = false;
    bool selfieTaken_ = false;
};

}  // namespace host
