// velmora-host: the sample host program. It loads a request file, starts a verification and prints
// one JSON line for each callback the library fires.
//
//   velmora-host [--user ACTIONS] [--back-camera SOURCE] [--front-camera SOURCE]
//                [--timeout SECONDS] REQUEST.json
//
// Exit status: 0 on complete; 1 on interrupt, cancel or time-out; 2 on a bad command line or an
// unreadable or malformed request.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HostRequest.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "velmora/VLMR.h"

namespace {

using nlohmann::json;

struct Options {
    std::string user;
    std::string backCamera;
    std::string frontCamera;
    double timeout = 120.0;
    std::string requestPath;
};

constexpr const char* kUsage =
    "usage: velmora-host [--user ACTIONS] [--back-camera SOURCE] [--front-camera SOURCE] "
    "[--timeout SECONDS] REQUEST.json";

int fail(const std::string& message) {
    std::cerr << "velmora-host: " << message << "\n";
    return 2;
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if (arg == "--user") {
            if (!value(options.user)) return std::nullopt;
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

using Line = nlohmann::ordered_json;

Line optionalText(const std::optional<std::string>& text) { return text ? Line(*text) : Line(nullptr); }

void printLine(const Line& line) {
    std::cout << line.dump(-1, ' ', false, Line::error_handler_t::replace) << std::endl;
}

// The screens are not part of this build yet; the products that need one cannot run here.
bool needsScreen(const velmora::VLMRConfig& config) {
    const std::string product = config.product.value_or("");
    const std::string level = config.serviceLevel.value_or("");
    if (product == "00") return level == "62000" || level == "62001";
    if (product == "01") return level == "62010" || level == "62011" || level == "62012";
    if (product == "02") return level == "62020";
    return product == "06";
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = parseOptions(argc, argv, error);
    if (!options) return fail(error + "\n" + kUsage);

    auto loaded = host::loadRequest(options->requestPath);
    if (!loaded.request) return fail(loaded.error);

    platform::foundation::Bundle::main().setInfoDictionary(
        json{{"CFBundleName", "velmora-host"}, {"CFBundleVersion", "1"}});

    if (needsScreen(*loaded.request->vlmrConfig)) {
        std::cerr << "velmora-host: no screen is available yet for product "
                  << loaded.request->vlmrConfig->product.value_or("") << "\n";
        return 1;
    }

    std::optional<int> exitStatus;
    auto report = [&](const char* name, int status) {
        return [&exitStatus, name, status](const std::shared_ptr<velmora::VLMRResponse>& response) {
            printLine(Line{{"callback", name},
                           {"status", optionalText(response->status)},
                           {"message", optionalText(response->message)},
                           {"data", Line(response->data)}});
            if (!exitStatus) exitStatus = status;
        };
    };

    velmora::VLMR::sharedInstance()->start(loaded.request, report("complete", 0), report("interrupt", 1),
                                           report("cancel", 1));

    auto& loop = platform::dispatch::RunLoop::main();
    if (!loop.runUntil([&] { return exitStatus.has_value(); }, options->timeout)) {
        std::cerr << "velmora-host: no callback within " << options->timeout << " s\n";
        return 1;
    }
    return *exitStatus;
}
