/*
 * Gathers the texts and numbers shared across the library as static members, so no object of the
 * struct is needed. Being inline, each has a single instance however many files include the
 * header. They are not const: an assignment anywhere changes the value for all later readers.
 */
#pragma once

#include <string>

namespace velmora {

// Keys, file names and built-in titles used inside the library.
struct Constants {
    static inline std::string IOS = "ios";
    static inline std::string RESULT = "result";
    // Starts with its own slash, so a base joined in front of it should not end in one.
    static inline std::string API_CHECK_RESULT = "/checkResult";
    static inline std::string CALLBACK_ACTION = "KYC_RESULT";
    static inline std::string PARAMS = "params";
    static inline std::string STATUS_CODE = "statusCode";
    // Lower case, whereas GatewayRequest sends its own literal "POST"; HTTP method names are
    // case-sensitive.
    static inline std::string POST = "post";
    static inline std::string GET = "get";
    static inline std::string IDVALIDATIONFORM = "Id Validation Form";
    static inline std::string TAKEIDPICTURE = "Take Id Picture";
    static inline std::string GATEWAYURL = "gatewayUrl";
    static inline std::string SUCCESS = "SUCCESS";
    static inline std::string ERROR = "ERROR";
    static inline std::string CANCEL = "CANCEL";
    static inline std::string CONTENT = "content";
    static inline std::string DEVICE_ID = "deviceId";
    static inline std::string DEVICE_TYPE = "deviceType";
    static inline std::string DEVICE_MODEL = "deviceModel";
    static inline std::string APP_NAME = "appName";
    static inline std::string APP_VERSION = "appVersion";
    static inline std::string OS_VERSION = "osVersion";
    static inline std::string PATH_ID = "idImagePath";
    static inline std::string PATH_FACE_CAPTURE = "selfiePath";
    static inline std::string TEMP = "temp";
    // Ends with the comma of a data URI, so the Base64 text follows directly.
    static inline std::string BASE64_HEADER = "data:image/jpeg;base64,";
    static inline int ID_DETECTION_CATEGORY = 510;
    // Separate from the VLMRConstants member of the same name, which VLMRID uses; changing this
    // one leaves its parameters as they are.
    static inline std::string FACE_CAPTURE_IMAGE = "selfieImage";
    static inline std::string FILE_NAME_ID_IMAGE = "idImage.jpg";
    static inline std::string FILE_NAME_FACE_CAPTURE_IMAGE = "selfieImage.jpg";
    static inline std::string FILE_NAME_FACE_CAPTURE_VALIDATION_IMAGE = "faceCaptureValidationImage.jpg";
    static inline int CAMERA_REQUEST_CODE = 100;
    static inline std::string NETWORKERROR = "Network eror";
    static inline std::string SCANFACE = "Scan Face";
    static inline std::string VLMR_TITLE = "velmora demo";
};

}  // namespace velmora
