/*
 * Gives interface tests a clean start and a way to watch a controller's life cycle. A fixture
 * built on UiSandbox has the process-wide interface state reset on both sides of its test body, so
 * that windows or keyboard state cannot leak between tests. showInWindow puts a controller on
 * screen and drains the run loop before it returns. A TracingController shown that way has by then
 * written its callbacks into the log, which test and controller share through one pointer.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Sandbox.h"

namespace velmora::testing {

// A sandbox whose interface state (windows, device, keyboard, bar appearance) starts afresh.
class UiSandbox : public Sandbox {
protected:
    // The sandbox is set up before the interface is reset; TearDown runs in mirrored order, so
    // both resets happen while the sandbox stands.
    void SetUp() override {
        Sandbox::SetUp();
        resetUi();
    }
    void TearDown() override {
        resetUi();
        Sandbox::TearDown();
    }
    static void resetUi() {
        platform::ui::Application::shared().reset();
        platform::ui::Device::current().reset();
        platform::ui::Keyboard::reset();
        platform::ui::NavigationBarAppearance::shared().reset();
    }

    // A key window showing `root`, its appearance finished.
    std::shared_ptr<platform::ui::Window> showInWindow(const std::shared_ptr<platform::ui::ViewController>& root) {
        auto window = std::make_shared<platform::ui::Window>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runUntilIdle();
        return window;
    }
};

using EventLog = std::shared_ptr<std::vector<std::string>>;

// Writes each life-cycle callback into a shared log as "<name>.<event>".
class TracingController : public platform::ui::ViewController {
public:
    TracingController(std::string name, EventLog log) : name_(std::move(name)), log_(std::move(log)) {}
    void viewDidLoad() override { note("didLoad"); }
    void viewWillAppear(bool) override { note("willAppear"); }
    void viewDidAppear(bool) override { note("didAppear"); }
    void viewWillDisappear(bool) override { note("willDisappear"); }
    void viewDidDisappear(bool) override { note("didDisappear"); }
    void viewWillLayoutSubviews() override { note("willLayout"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }
    void didReceiveMemoryWarning() override { note("memoryWarning"); }
    // The log must not be null, as it is dereferenced unchecked. Name "C" and event "willLayout"
    // give "C.willLayout".
    void note(const std::string& event) { log_->push_back(name_ + "." + event); }

private:
    std::string name_;
    EventLog log_;
};

inline EventLog makeLog() { return std::make_shared<std::vector<std::string>>(); }

}  // namespace velmora::testing
