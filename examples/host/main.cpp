// velmora-host: the sample host program. It loads a request file, starts a verification and prints
// one JSON line for each callback the library fires and for each alert a screen shows.
//
//   velmora-host [--user ACTIONS] [--back-camera SOURCE] [--front-camera SOURCE]
//                [--timeout SECONDS] [--verbose] REQUEST.json
//
// ACTIONS: comma-separated, done in order on what the library shows: back (the screen's back
// button), ok (the "ok" button of the alert on show), shutter, torch, selfie, send. Without
// --user the verification takes its natural road: for the card products ("01", "06") the user
// presses the shutter until a photo is accepted, closing each refusal's alert with "ok"; on the
// identity-data form ("02" at "62020") the user takes a selfie and, once the form shows it, sends;
// for the others nobody taps anything.
//
// SOURCE: what a camera sees: a picture file, a folder of pictures (the back camera: the next one
// at each press of the shutter; the front camera: one after the other, as frames), a video file or
// a camera device ("/dev/video0"). --back-camera feeds the card screen, --front-camera the
// liveness screen. The user of the host stands for whoever allows the application to use the
// camera.
//
// Standard error carries the host's errors, the notes on what a run lacks and the time-out line;
// the library's console lines and the messages of the engines under it only with --verbose.
//
// Exit status: 0 on complete (and for --help); 1 on interrupt, cancel or time-out; 2 on a bad
// command line or an unreadable or malformed request.

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "HostOutput.h"
#include "HostRequest.h"
#include "RunNotes.h"
#include "UserScript.h"
#include "platform/capture/Authorization.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "velmora/VLMR.h"

namespace {

using nlohmann::json;

struct Options {
    std::optional<std::string> user;
    std::string backCamera;
    std::string frontCamera;
    double timeout = 120.0;
    bool verbose = false;
    bool help = false;
    std::string requestPath;
};

constexpr const char* kUsage =
    "usage: velmora-host [--user ACTIONS] [--back-camera SOURCE] [--front-camera SOURCE]\n"
    "                    [--timeout SECONDS] [--verbose] REQUEST.json\n"
    "       velmora-host --help";

constexpr const char* kHelp =
    "\n"
    "Starts a verification with the request in REQUEST.json and prints one JSON line on standard\n"
    "output for each callback the library fires and for each alert a screen shows.\n"
    "\n"
    "  --user ACTIONS         play a person on the screen on show, one comma-separated action\n"
    "                         after the other: back, ok, shutter, torch, selfie, send; without it\n"
    "                         the product takes its natural road\n"
    "  --back-camera SOURCE   what the card screen's camera sees: a picture, a folder of pictures\n"
    "                         (one a press of the shutter), a video file or a camera (/dev/video0)\n"
    "  --front-camera SOURCE  what the liveness screen's camera sees: a picture, a folder of\n"
    "                         pictures (one a frame), a video file or a camera (/dev/video0).\n"
    "                         For either, a path that names no file may be an image sequence\n"
    "                         pattern, one %d, %3d or %03d for the frame number (img_%03d.png)\n"
    "  --timeout SECONDS      give up when no callback has come within SECONDS (default 120)\n"
    "  --verbose              also print the library's console lines and the messages of its\n"
    "                         engines (text recognition, video decoding) on standard error\n"
    "  -h, --help             print this help and exit\n"
    "\n"
    "Exit status: 0 on complete, 1 on interrupt, cancel or time-out, 2 on a bad command line or an\n"
    "unreadable or malformed request.\n"
    "\n"
    "Settings (the stored UI configuration and locale) are kept in $VELMORA_CONFIG_DIR, by default\n"
    "~/.config/velmora; photos in $VELMORA_DOCUMENTS_DIR, by default\n"
    "~/.local/share/velmora/Documents. Both carry over from one run to the next.\n";

int fail(const std::string& message) {
    std::cerr << "velmora-host: " << message << "\n";
    return 2;
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "--user") {
            std::string actions;
            if (!value(actions)) return std::nullopt;
            options.user = actions;
        } else if (arg == "--back-camera") {
            if (!value(options.backCamera)) return std::nullopt;
        } else if (arg == "--front-camera") {
            if (!value(options.frontCamera)) return std::nullopt;
        } else if (arg == "--timeout") {
            std::string text;
            if (!value(text)) return std::nullopt;
            char* end = nullptr;
            const double seconds = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
                error = "--timeout needs a positive number of seconds, not \"" + text + "\"";
                return std::nullopt;
            }
            options.timeout = seconds;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (options.requestPath.empty()) {
            options.requestPath = arg;
        } else {
            error = "more than one request file given";
            return std::nullopt;
        }
    }
    if (options.requestPath.empty()) {
        error = "no request file given";
        return std::nullopt;
    }
    return options;
}

// Puts the source an option names behind the camera at `position`; the reason when it cannot.
std::optional<std::string> registerCamera(platform::capture::DevicePosition position, const std::string& option,
                                          const std::string& source) {
    auto registration = platform::capture::DeviceRegistry::shared().registerSource(position, source);
    if (!registration.device) return option + " \"" + source + "\" names no picture, folder, video or camera";
    if (registration.error) {
        return option + " \"" + source + "\" cannot be opened: " + registration.error->localizedDescription;
    }
    // A phone's back camera has a torch.
    if (position == platform::capture::DevicePosition::back) registration.device->setHasTorch(true);
    return std::nullopt;
}

using Line = nlohmann::ordered_json;

Line optionalText(const std::optional<std::string>& text) { return text ? Line(*text) : Line(nullptr); }

std::string text(const Line& line) { return line.dump(-1, ' ', false, Line::error_handler_t::replace); }

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) return fail(error + "\n" + kUsage);
    if (options->help) {
        std::cout << kUsage << "\n" << kHelp;
        return 0;
    }

    // Everything printed from here on goes through one gate: callbacks may come from any thread,
    // and once the time-out line is out nothing may follow it.
    host::HostOutput output;
    // The library's console lines, and its engines' messages with them, are for whoever looks
    // into the library, not for the user of a run.
    platform::foundation::Console::setSink([&output, verbose = options->verbose](const std::string& line) {
        if (verbose) output.print(std::cerr, line);
    });
    auto printText = [&output](const std::string& line) { output.print(std::cout, line); };
    auto note = [&output](const std::string& line) { output.print(std::cerr, "velmora-host: " + line); };
    std::shared_ptr<host::UserScript> script;
    if (options->user) {
        script = host::UserScript::parse(*options->user, printText, note, error);
        if (!script) return fail(error);
    } else {
        // Nobody taps anything, but the alerts a screen shows are still printed.
        script = std::make_shared<host::UserScript>(std::deque<std::string>{}, printText, note);
    }

    auto loaded = host::loadRequest(options->requestPath);
    if (!loaded.request) return fail(loaded.error);

    // The person running the host allows the camera.
    platform::capture::Authorization::setStatus(platform::capture::MediaType::video,
                                                platform::capture::AuthorizationStatus::authorized);
    if (!options->backCamera.empty()) {
        if (auto error = registerCamera(platform::capture::DevicePosition::back, "--back-camera",
                                        options->backCamera)) {
            return fail(*error);
        }
    }
    if (!options->frontCamera.empty()) {
        if (auto error = registerCamera(platform::capture::DevicePosition::front, "--front-camera",
                                        options->frontCamera)) {
            return fail(*error);
        }
    }
    // A copy: once started, the request is the library's, and the time-out line still reads this.
    const velmora::VLMRConfig config = *loaded.request->vlmrConfig;
    std::optional<std::deque<std::string>> actions;
    if (options->user) actions = script->actions();
    for (const auto& line :
         host::cameraNotes(config, actions, !options->backCamera.empty(), !options->frontCamera.empty())) {
        note(line);
    }
    const std::string product = config.product.value_or("");
    const bool cardProduct = product == "01" || product == "06";
    const bool formProduct = product == "02" && config.serviceLevel == "62020";
    if (!options->user && cardProduct) script->setCardRoad(true);
    if (!options->user && formProduct) script->setFormRoad(true);

    platform::foundation::Bundle::main().setInfoDictionary(
        json{{"CFBundleName", "velmora-host"}, {"CFBundleVersion", "1"}});

    script->observe();

    // The library presents its screens on the root controller of the application's last window.
    auto window = std::make_shared<platform::ui::Window>();
    window->setRootViewController(std::make_shared<platform::ui::ViewController>());
    window->makeKeyAndVisible();

    // The first callback's status; -1 until one has been printed.
    std::atomic<int> exitStatus{-1};
    auto report = [&](const char* name, int status) {
        return [&output, &exitStatus, name, status](const std::shared_ptr<velmora::VLMRResponse>& response) {
            const std::string line = text(Line{{"callback", name},
                                               {"status", optionalText(response->status)},
                                               {"message", optionalText(response->message)},
                                               {"data", Line(response->data)}});
            output.print(std::cout, line, [&exitStatus, status] {
                int none = -1;
                exitStatus.compare_exchange_strong(none, status);
            });
            // A callback from another thread must still end the wait at once.
            platform::dispatch::RunLoop::main().wake();
        };
    };

    velmora::VLMR::sharedInstance()->start(loaded.request, report("complete", 0), report("interrupt", 1),
                                           report("cancel", 1));

    auto& loop = platform::dispatch::RunLoop::main();
    loop.runUntil([&] { return exitStatus.load() >= 0; }, options->timeout);
    int status = 1;
    output.close([&] {
        // A callback printed before the gate closed decides; one after it is never printed.
        if (exitStatus.load() >= 0) {
            status = exitStatus.load();
            return;
        }
        std::cerr << "velmora-host: no callback within " << options->timeout << " s";
        if (const auto why = host::silenceNote(config); !why.empty()) std::cerr << ": " << why;
        std::cerr << std::endl;
    });
    // Work may still be under way on other threads (the recognition of a photo, a camera): the
    // process ends here, at once, without the exit-time teardown of shared objects they may still
    // reach.
    std::cout.flush();
    std::cerr.flush();
    std::quick_exit(status);
}
