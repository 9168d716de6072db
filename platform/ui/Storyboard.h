#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Types.h"
#include "platform/ui/ViewController.h"

namespace platform::ui {

// A storyboard: a named set of scenes, each registered in code as a factory that makes its
// controller, builds its view tree (handed over with `setSceneView`), connects the controller's
// outlets and wires the controls' actions; and the segues between scenes.
//
// Instantiating a scene checks that the controller's required outlets are all connected: a scene
// that leaves one out is reported with one console line naming them and gives no controller.
// After the check the scene's views and then the controller get `awakeFromNib`. The view itself
// loads lazily, on first use of `ViewController::view()`, and `viewDidLoad` runs then.
//
// The bundle handed to `named` must outlive the storyboard (the platform's bundles do).
class Storyboard : public std::enable_shared_from_this<Storyboard> {
public:
    using SceneFactory = std::function<std::shared_ptr<ViewController>(Storyboard& storyboard)>;
    enum class SegueKind {
        Show,     // pushed on the source's navigation controller, presented when it has none
        Present,  // presented modally
    };
    struct Segue {
        std::string destination;  // the identifier of the destination's scene
        SegueKind kind = SegueKind::Show;
        ModalPresentationStyle presentationStyle = ModalPresentationStyle::Automatic;
        bool animated = true;
    };

    // Registration; safe from any thread. A scene or segue registered again replaces the former.
    static void registerScene(const std::string& storyboard, const std::string& identifier, SceneFactory factory);
    static void registerSegue(const std::string& storyboard, const std::string& sourceScene,
                              const std::string& identifier, Segue segue);
    static bool isRegistered(const std::string& storyboard);
    static void unregister(const std::string& storyboard);

    // The storyboard of that name; absent, with one console line, when none is registered.
    static std::shared_ptr<Storyboard> named(const std::string& name,
                                             const foundation::Bundle& bundle = foundation::Bundle::main());

    Storyboard(std::string name, const foundation::Bundle& bundle) : name_(std::move(name)), bundle_(&bundle) {}

    const std::string& name() const { return name_; }
    const foundation::Bundle& bundle() const { return *bundle_; }

    // The scene's controller; absent, with one console line, for an unknown identifier, a factory
    // that makes nothing, or a required outlet left unconnected.
    std::shared_ptr<ViewController> instantiateViewController(const std::string& identifier);
    // The same, as the class the caller expects; absent (one console line) for another class.
    template <class T>
    std::shared_ptr<T> instantiate(const std::string& identifier) {
        auto controller = instantiateViewController(identifier);
        if (!controller) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(controller);
        if (!typed) {
            foundation::Console::log("Storyboard \"" + name_ + "\": scene \"" + identifier + "\" made " +
                                     controller->description() + ", not the class asked for");
        }
        return typed;
    }

    std::optional<Segue> segue(const std::string& sourceScene, const std::string& identifier) const;

private:
    std::string name_;
    const foundation::Bundle* bundle_;
};

}  // namespace platform::ui
