/*
 * Supplies the codes and key texts of the host interface as inline static strings, so each source
 * file that includes it shares the same single objects. Being writable std::string objects and not
 * compile-time constants, they cannot serve as case labels, and an assignment anywhere changes
 * what later readers see, with no lock around it.
 */
#pragma once

#include <string>

namespace velmora {

// Codes and keys of the host interface. Settable statics, as the host interface has always offered
// them; nothing in the library assigns one.
struct VLMRConstants {
    static inline std::string LOCALE = "vlmrLocale";
    static inline std::string PROCESSED_IMAGE_PATH = "processedImagePath";
    static inline std::string UI_CONFIG_PATH = "uiConfigPath";
    static inline std::string LANG_EN = "en";
    static inline std::string LANG_ID = "id";

    // These codes are texts, so the leading zero counts: "00" and "0" compare unequal.
    static inline std::string PASSIVE_LIVENESS = "00";
    static inline std::string ID_RECOGNIZE = "01";
    static inline std::string ID_VALIDATION = "02";
    static inline std::string ID_RECOGNIZE_ZOLOZ = "03";
    static inline std::string REAL_ID_ZOLOZ = "04";
    static inline std::string FACE_CAPTURE_ZOLOZ = "05";
    static inline std::string REAL_ID = "06";

    static inline std::string SL_PASSIVE_LIVENESS_MED = "62000";
    static inline std::string SL_PASSIVE_LIVENESS_ADV = "62001";
    static inline std::string SL_ID_VALIDATION_UI = "62020";
    static inline std::string SL_ID_VALIDATION_API = "62021";
    static inline std::string SL_ID_RECOGNIZE_ENT = "62010";
    static inline std::string SL_ID_RECOGNIZE_MED = "62011";
    static inline std::string SL_ID_RECOGNIZE_ADV = "62012";

    static inline std::string PRODUCT = "product";
    static inline std::string TRX_ID = "trxId";
    static inline std::string META_INFO = "metaInfo";
    static inline std::string SERVICE_LEVEL = "serviceLevel";

    static inline std::string ID_NIK = "nik";
    static inline std::string ID_NAME = "name";
    static inline std::string ID_BIRTHDATE = "birthdate";
    static inline std::string ID_BIRTHPLACE = "birthplace";
    static inline std::string ID_ADDRESS = "address";
    static inline std::string ID_MOTHER_NAME = "motherName";
    static inline std::string ID_IMAGE = "idImage";
    // The text differs from the field name `faceCaptureImage`; it is the key under which
    // `VLMRID::getParams` puts that picture.
    static inline std::string FACE_CAPTURE_IMAGE = "selfieImage";
};

}  // namespace velmora
