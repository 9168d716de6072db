#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/helpers/GatewayInput.h"
#include "platform/foundation/FileSystem.h"
#include "platform/graphics/Image.h"

namespace velmora {

// The payload builder and the image-file utilities of the screens. Keeps no state between calls.
class Core {
public:
    Core();

    std::shared_ptr<GatewayInput> gateWayInput;

    // The device record, the same as `VLMR::getMetaInfo()`.
    std::map<std::string, std::string> getDeviceId() const;
    static std::map<std::string, std::string> deviceRecord();

    nlohmann::json gatewayRequest(const nlohmann::json& params) const { return params; }

    // {"trxId": transactionId, "params": the product's parameters as compact JSON text}.
    nlohmann::json checkGateWayeUrl(const nlohmann::json& dataId, const std::string& transactionId,
                                    const std::string& strBase64, const std::string& config,
                                    const std::string& img) const;

    std::string getDocumentDirectoryPath() const;
    // Writes the image's PNG bytes (whatever the name's extension) into the documents directory,
    // replacing the file of that name. The file URL, or absent on failure.
    std::optional<platform::foundation::URL> saveImageToDocumentsDirectory(
        const platform::graphics::Image& image, const std::string& withName) const;
    // JPEG at quality 0.1 as Base64; the empty text without an image or when it cannot be encoded.
    std::string getBase64String(const std::optional<platform::graphics::Image>& image) const;
    std::optional<platform::graphics::Image> loadImageFromDocumentsDirectory(const std::string& imageName) const;
};

}  // namespace velmora
