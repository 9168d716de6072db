/*
 * Tests how storyboards build controllers from registered scenes and how segues carry them on
 * screen. A scene is a factory function that makes the controller, connects its outlets and wires
 * its actions; the storyboard then checks the outlets and hands the controller out with its view
 * still unloaded. A segue makes its destination, lets the source prepare it, and pushes it if
 * there is a navigation controller or presents it if not. The fixture registers a small board and
 * removes it again, since registration is by static calls.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Outlet.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/StoryboardSegue.h"

namespace {

using namespace platform::ui;

// Records what the storyboard does to it, so that the tests can check wiring, outlets and segue
// preparation afterwards.
class FormController : public ViewController {
public:
    Outlet<Label> lbNik{this, "lbNik"};
    Outlet<Button> btnStart{this, "btnStart"};
    Outlet<BarButtonItem> btnBack{this, "btnBack"};
    // The final false marks this outlet as optional: it is left unconnected in every scene here
    // and isn't reported.
    Outlet<View> previewView{this, "previewView", false};

    std::vector<std::string> calls;
    std::optional<std::string> preparedIdentifier;
    std::shared_ptr<ViewController> preparedDestination;
    bool woke = false;
    bool outletsAtLoad = false;

    void awakeFromNib() override { woke = true; }
    // Captures the state at load time; checking the outlets later couldn't show that they were
    // ready when viewDidLoad ran.
    void viewDidLoad() override { outletsAtLoad = lbNik && btnStart && btnBack; }
    void btnStartTapped(Button&) { calls.push_back("start"); }
    void btnBackTapped() { calls.push_back("back"); }
    void prepare(StoryboardSegue& segue, const std::any& sender) override {
        preparedIdentifier = segue.identifier();
        preparedDestination = segue.destination();
        // The cast throws std::bad_any_cast unless the sender holds exactly a std::string, so
        // tests wrap their literals in one.
        calls.push_back(std::any_cast<std::string>(sender));
    }
};

// A second controller type, used as the segue's destination and to provoke a type mismatch.
class LivenessController : public ViewController {
public:
    bool isTrueIdValidation = false;
};

// The scene as a library would register it: build the tree, connect outlets, wire actions.
std::shared_ptr<ViewController> makeForm(Storyboard&, bool connectBack) {
    auto form = std::make_shared<FormController>();
    auto root = std::make_shared<View>(Device::current().screenBounds());
    auto label = std::make_shared<Label>();
    auto start = std::make_shared<Button>();
    root->addSubview(label);
    root->addSubview(start);
    form->lbNik.connect(label);
    form->btnStart.connect(start);
    start->addTarget(form, &FormController::btnStartTapped, ControlEvent::TouchUpInside);
    // Leaving this out gives the "Broken" scene, in which the required btnBack stays empty.
    if (connectBack) {
        auto back = std::make_shared<BarButtonItem>();
        back->setTargetAction(form, &FormController::btnBackTapped);
        form->navigationItem()->setLeftBarButtonItems({back});
        form->btnBack.connect(back);
    }
    // The view is handed over for later use, without counting as loaded; viewDidLoad waits until
    // somebody asks for the view.
    form->setSceneView(root);
    return form;
}

class StoryboardTest : public velmora::testing::UiSandbox {
protected:
    void SetUp() override {
        UiSandbox::SetUp();
        Storyboard::registerScene("test-board", "IdValidation", [](Storyboard& sb) { return makeForm(sb, true); });
        Storyboard::registerScene("test-board", "Broken", [](Storyboard& sb) { return makeForm(sb, false); });
        Storyboard::registerScene("test-board", "Liveness1",
                                  [](Storyboard&) { return std::make_shared<LivenessController>(); });
        // Names the source scene, the segue identifier and the target scene, which is looked up on
        // the same board.
        Storyboard::registerSegue("test-board", "IdValidation", "GoLiveness", {"Liveness1"});
    }
    void TearDown() override {
        // The registry outlives the fixture object, so the board is taken out before the base
        // class tears down.
        Storyboard::unregister("test-board");
        UiSandbox::TearDown();
    }
};

TEST_F(StoryboardTest, InstantiationConnectsOutletsAndLoadsTheViewLazily) {
    auto board = Storyboard::named("test-board", platform::foundation::Bundle::library());
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(&board->bundle(), &platform::foundation::Bundle::library());
    auto form = board->instantiate<FormController>("IdValidation");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->woke);
    // Waking has happened but loading hasn't: the two hooks run at separate times.
    EXPECT_FALSE(form->isViewLoaded());
    EXPECT_EQ(form->sceneIdentifier(), "IdValidation");
    EXPECT_EQ(form->storyboard(), board);
    // This first access loads the view and runs viewDidLoad, which fills outletsAtLoad.
    form->view();
    EXPECT_TRUE(form->outletsAtLoad);
    EXPECT_EQ(form->lbNik->superview(), form->view());

    // The scene's actions are wired and hold the controller weakly.
    form->btnStart->simulateTap();
    form->btnBack->sendAction();
    EXPECT_EQ(form->calls, (std::vector<std::string>{"start", "back"}));
    std::weak_ptr<FormController> weak = form;
    // Holding the button on its own keeps it alive after the controller has gone.
    auto start = form->btnStart.get();
    form.reset();
    // Neither the button's target nor the bar item's may own the controller, otherwise this reset
    // wouldn't free it.
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(start->simulateTap());  // reaches nobody, fails nothing
}

TEST_F(StoryboardTest, ASceneThatMissesAnOutletIsReportedAndGivesNothing) {
    auto board = Storyboard::named("test-board");
    // The factory runs, but the missing required outlet turns the result into null, with a single
    // console line naming scene and outlet.
    EXPECT_EQ(board->instantiateViewController("Broken"), nullptr);
    ASSERT_EQ(consoleLines().size(), 1u);
    EXPECT_NE(consoleLines()[0].find("\"Broken\""), std::string::npos);
    EXPECT_NE(consoleLines()[0].find("btnBack"), std::string::npos);
    EXPECT_EQ(consoleLines()[0].find("previewView"), std::string::npos);  // optional

    EXPECT_EQ(board->instantiateViewController("Nowhere"), nullptr);
    // This scene exists and would build, but its controller isn't a FormController, so the typed
    // call gives null.
    EXPECT_EQ(board->instantiate<FormController>("Liveness1"), nullptr);
    EXPECT_EQ(Storyboard::named("no-such-board"), nullptr);
    // One line from the broken scene plus one each for the unknown scene, the wrong type and the
    // unknown board makes four.
    EXPECT_EQ(consoleLines().size(), 4u);
}

TEST_F(StoryboardTest, ASeguePreparesItsDestinationThenPushesIt) {
    auto board = Storyboard::named("test-board");
    auto form = board->instantiate<FormController>("IdValidation");
    auto nav = NavigationController::withRootViewController(form);
    showInWindow(nav);

    form->performSegue("GoLiveness", std::any(std::string("sender")));
    ASSERT_NE(form->preparedDestination, nullptr);
    EXPECT_EQ(form->preparedIdentifier, "GoLiveness");
    // The sender arrives in prepare unchanged, and prepare ran once.
    EXPECT_EQ(form->calls, std::vector<std::string>{"sender"});
    EXPECT_NE(std::dynamic_pointer_cast<LivenessController>(form->preparedDestination), nullptr);
    // The push is already in the stack when performSegue returns; just the appearance has to wait
    // for the transition.
    EXPECT_EQ(nav->topViewController(), form->preparedDestination);
    advance(ViewController::TRANSITION_DURATION);
    EXPECT_EQ(form->preparedDestination->appearance(), ViewController::Appearance::Appeared);

    // An unknown identifier mustn't reach prepare, where the empty sender would make the cast
    // throw. The stack stays at two and a console line names the segue.
    form->performSegue("GoNowhere", std::any());
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    ASSERT_EQ(consoleLines().size(), 1u);
    EXPECT_NE(consoleLines()[0].find("GoNowhere"), std::string::npos);
}

TEST_F(StoryboardTest, WithoutANavigationControllerASeguePresents) {
    auto board = Storyboard::named("test-board");
    auto form = board->instantiate<FormController>("IdValidation");
    showInWindow(form);
    form->performSegue("GoLiveness", std::any(std::string("s")));
    // With the form itself as the window's root, the same segue falls back to a modal presentation
    // of the prepared controller.
    EXPECT_EQ(form->presentedViewController(), form->preparedDestination);
    // Lets the presentation finish before the fixture is torn down.
    advance(ViewController::TRANSITION_DURATION);
}

}  // namespace
