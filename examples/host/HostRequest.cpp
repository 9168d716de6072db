/*
 * Turns a JSON request file into a VLMRRequest or an error text. loadRequest reads the file within
 * the size limit and passes its text to parseRequest, which checks the document and its three
 * sections before it copies any field. The request is moved into the result only at the very end,
 * so a failure at any step leaves it null with `error` filled.
 */
#include "HostRequest.h"

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/JsonText.h"

namespace host {
namespace {

using nlohmann::json;

// "line:column" of a byte offset, for parse errors a person can find.
std::string position(const std::string& text, std::size_t offset) {
    // Both counts start at 1. For the text "{", a line break, two spaces and "x", offset 4 gives
    // "2:3". Columns count bytes, so a multi-byte UTF-8 character advances them by more than one.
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

// Copies the listed keys into their fields. A missing or null key leaves its field as it was. At
// the first value that is not text it stops, with earlier fields already written, so the caller
// must drop the request.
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
    using platform::foundation::ReadFailure;
    auto file = platform::foundation::readRegularFile(path, MAX_REQUEST_BYTES);
    if (!file.data) {
        LoadedRequest result;
        switch (file.failure) {
            case ReadFailure::IsDirectory:
                result.error = path + ": is a directory, not a request file";
                break;
            case ReadFailure::NotRegularFile:
                result.error = path + ": is not a regular file (a pipe or a device), not a request file";
                break;
            case ReadFailure::TooLarge:
                // The shift turns bytes into megabytes: 64u << 20 is printed as 64.
                result.error = path + ": is larger than " + std::to_string(MAX_REQUEST_BYTES >> 20) +
                               " MB, more than any request";
                break;
            default:
                result.error = path + ": cannot be read (" + file.error + ")";
                break;
        }
        return result;
    }
    return parseRequest(std::string(file.data->begin(), file.data->end()), path);
}

LoadedRequest parseRequest(const std::string& text, const std::string& name) {
    LoadedRequest result;
    auto read = platform::foundation::readJson(text);
    if (!read.value) {
        using platform::foundation::JsonReadFailure;
        // Only malformed JSON is reported with a line and column; other failures bring their own
        // wording.
        if (read.failure == JsonReadFailure::Malformed) {
            result.error = name + ":" + position(text, read.byte) + ": malformed JSON";
        } else {
            result.error = name + ": the request " + read.error;
        }
        return result;
    }
    const json& document = *read.value;
    if (!document.is_object()) {
        result.error = name + ": the request must be a JSON object";
        return result;
    }

    auto request = std::make_shared<velmora::VLMRRequest>();
    // A missing or null section becomes an empty object, so its fields keep their defaults.
    // Nullopt means a wrong type, with the error already set.
    auto section = [&](const char* key) -> std::optional<json> {
        auto it = document.find(key);
        if (it == document.end() || it->is_null()) return json::object();
        if (!it->is_object()) {
            result.error = name + ": " + key + " must be an object";
            return std::nullopt;
        }
        return *it;
    };

    auto config = section("vlmrConfig");
    auto id = section("vlmrID");
    auto client = section("clientConfig");
    // All three sections are looked up before this check, so if several have the wrong type, the
    // error names the last of them.
    if (!config || !id || !client) return result;

    // These references point into the request, which must own both objects from its construction
    // on.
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
        result.error = name + ": " + error;
        return result;
    }
    // Taken over whole: the types of the values inside this dictionary are not checked here.
    request->clientConfig->clientConfig = *client;
    result.request = std::move(request);
    return result;
}

}  // namespace host
