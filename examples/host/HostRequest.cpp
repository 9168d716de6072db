#include "HostRequest.h"

#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace host {
namespace {

using nlohmann::json;

// "line:column" of a byte offset, for parse errors a person can find.
std::string position(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

bool readTexts(const json& object, const std::string& section,
               const std::vector<std::pair<const char*, std::optional<std::string>*>>& fields, std::string& error) {
    for (const auto& [key, field] : fields) {
        auto it = object.find(key);
        if (it == object.end() || it->is_null()) continue;
        if (!it->is_string()) {
            error = section + "." + key + " must be text";
            return false;
        }
        *field = it->get<std::string>();
    }
    return true;
}

}  // namespace

LoadedRequest loadRequest(const std::string& path) {
    LoadedRequest result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = path + ": cannot be read";
        return result;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();

    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        result.error = path + ":" + position(text, e.byte > 0 ? e.byte - 1 : 0) + ": malformed JSON";
        return result;
    }
    if (!document.is_object()) {
        result.error = path + ": the request must be a JSON object";
        return result;
    }

    auto request = std::make_shared<velmora::VLMRRequest>();
    auto section = [&](const char* name) -> std::optional<json> {
        auto it = document.find(name);
        if (it == document.end() || it->is_null()) return json::object();
        if (!it->is_object()) {
            result.error = path + ": " + name + " must be an object";
            return std::nullopt;
        }
        return *it;
    };

    auto config = section("vlmrConfig");
    auto id = section("vlmrID");
    auto client = section("clientConfig");
    if (!config || !id || !client) return result;

    auto& c = *request->vlmrConfig;
    auto& i = *request->vlmrID;
    std::string error;
    if (!readTexts(*config, "vlmrConfig",
                   {{"trxId", &c.trxId}, {"zoloz", &c.zoloz}, {"product", &c.product},
                    {"serviceLevel", &c.serviceLevel}, {"gatewayUrl", &c.gatewayUrl}},
                   error) ||
        !readTexts(*id, "vlmrID",
                   {{"nik", &i.nik}, {"name", &i.name}, {"birthdate", &i.birthdate}, {"birthplace", &i.birthplace},
                    {"address", &i.address}, {"faceCaptureImage", &i.faceCaptureImage}},
                   error)) {
        result.error = path + ": " + error;
        return result;
    }
    request->clientConfig->clientConfig = *client;
    result.request = std::move(request);
    return result;
}

}  // namespace host
