#include "module/Core.h"

#include "common/utils/Constants.h"
#include "core/ConfigTables.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DeviceInfo.h"
#include "platform/foundation/JsonText.h"
#include "platform/graphics/Base64.h"
#include "platform/graphics/ImageCodec.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

using platform::foundation::URL;
using platform::graphics::Image;

Core::Core() : gateWayInput(std::make_shared<GatewayInput>()) {}

std::map<std::string, std::string> Core::deviceRecord() {
    using platform::foundation::DeviceInfo;
    std::string appVersion, appName;
    if (auto info = platform::foundation::Bundle::main().infoDictionary()) {
        appVersion = textIn(*info, "CFBundleVersion").value_or("");
        appName = textIn(*info, "CFBundleName").value_or("");
    }
    return {
        {"deviceType", Constants::IOS},
        {"deviceId", DeviceInfo::vendorIdentifier()},
        {"appName", appName},
        {"appVersion", appVersion},
        {"osVersion", DeviceInfo::systemVersion()},
        {"deviceModel", DeviceInfo::deviceName()},
    };
}

std::map<std::string, std::string> Core::getDeviceId() const { return deviceRecord(); }

nlohmann::json Core::checkGateWayeUrl(const nlohmann::json& dataId, const std::string& transactionId,
                                      const std::string& strBase64, const std::string& config,
                                      const std::string& img) const {
    nlohmann::json params = nlohmann::json::object();
    if (config == VLMRConstants::PASSIVE_LIVENESS) {
        params[VLMRConstants::FACE_CAPTURE_IMAGE] = strBase64;
    } else if (config == VLMRConstants::ID_RECOGNIZE) {
        params[VLMRConstants::ID_IMAGE] = strBase64;
    } else if (config == VLMRConstants::ID_VALIDATION) {
        for (const auto* key : {&VLMRConstants::ID_NIK, &VLMRConstants::ID_NAME, &VLMRConstants::ID_BIRTHDATE,
                                &VLMRConstants::ID_BIRTHPLACE, &VLMRConstants::ID_ADDRESS}) {
            params[*key] = textIn(dataId, *key).value_or("");
        }
        if (!img.empty()) {
            params[Constants::PATH_FACE_CAPTURE] = img;
        } else {
            params[Constants::FACE_CAPTURE_IMAGE] = "";
        }
    } else if (config == VLMRConstants::REAL_ID) {
        if (!img.empty()) params[Constants::PATH_ID] = img;
    }
    // The compact writer leaves "/" unescaped, so the text needs no later rewriting (which would
    // corrupt a value holding a backslash before a slash).
    using platform::foundation::JsonStyle;
    return {
        {VLMRConstants::TRX_ID, transactionId},
        {Constants::PARAMS, platform::foundation::writeJson(params, JsonStyle::Compact).value_or("")},
    };
}

std::string Core::getDocumentDirectoryPath() const { return platform::foundation::documentsDirectory(); }

// The card screen hands back a 12-megapixel photo this way, the liveness screen every processed
// camera frame: the PNG goes to the file and comes back from it a piece at a time, never whole in
// memory. The file is read back at once and its contents handed to the host, so it is not flushed
// to the disk (which would cost more than the rest of the hand-back); the rename still lets a
// reader see only the old file or the whole new one.
std::optional<URL> Core::saveImageToDocumentsDirectory(const Image& image, const std::string& withName) const {
    if (!image.hasBitmap()) return std::nullopt;
    namespace foundation = platform::foundation;
    const std::string path = foundation::appendPathComponent(getDocumentDirectoryPath(), withName);
    const auto error = foundation::writeFileAtomically(
        path, [&image](const foundation::FileSink& sink) { return platform::graphics::writePNG(image, sink); }, 0600,
        foundation::Durability::Cached);
    if (error) {
        platform::foundation::Console::log("Error saving image: " + *error);
        return std::nullopt;
    }
    return URL::fileURLWithPath(path);
}

std::string Core::getBase64String(const std::optional<Image>& image) const {
    if (!image) return "";
    auto jpeg = platform::graphics::encodeJPEG(*image, 0.1);
    if (!jpeg) return "";
    return platform::graphics::base64Encode(*jpeg);
}

namespace {

// Files in the documents directory that may hold a picture: a PNG of stored rows at the picture
// limit is about 200 MB.
constexpr std::size_t MAX_STORED_IMAGE_BYTES = std::size_t{256} << 20;

class FileSource final : public platform::graphics::ByteSource {
public:
    explicit FileSource(platform::foundation::FileReader& file) : file_(file) {}
    std::optional<std::size_t> read(std::uint8_t* out, std::size_t size) override { return file_.read(out, size); }
    bool rewind() override { return file_.rewind(); }

private:
    platform::foundation::FileReader& file_;
};

}  // namespace

std::optional<Image> Core::loadImageFromDocumentsDirectory(const std::string& imageName) const {
    platform::foundation::FileReader file(
        platform::foundation::appendPathComponent(getDocumentDirectoryPath(), imageName), MAX_STORED_IMAGE_BYTES);
    if (!file.isOpen()) return std::nullopt;
    FileSource source(file);
    return platform::graphics::decodeImage(source, MAX_STORED_IMAGE_BYTES);
}

}  // namespace velmora
