/*
 * Gives one shared spelling to the keys under which the host's colours, images and texts are
 * stored and looked up. The keys work in levels: one names a table inside a dictionary, and the
 * next names an entry inside that table. The strings are inline and not const, so the whole
 * program shares one object for each, and an assignment to one would change the lookups
 * everywhere.
 */
#pragma once

#include <string>

namespace velmora {

// Key names of the host's UI configuration: the stored "general" and "lang" dictionaries, their
// tables and the keys inside them.
struct ConfigConstant {
    // Identifier-shaped texts kept for the host interface; nothing reads them.
    static inline std::string PREF_CLIENT_CONFIG_KEY = "6F1C2A9E-4B7D-4E3A-9C58-2D1B7E0A5F34";
    static inline std::string VAL_CLIENT_CONFIG = "A83D5B21-7C4E-4F9A-B6D0-91E2C3F47A68";

    static inline std::string GENERAL = "general";
    // With {"color": {"title_bar_color": "#2596be"}} as the general dictionary, the bar's tint is
    // found by GENERAL_COLOR first and COLOR_TITLE_BAR second.
    static inline std::string GENERAL_COLOR = "color";
    static inline std::string GENERAL_IMAGE = "image";
    static inline std::string LANG = "lang";
    static inline std::string LANG_EN = "en";
    // Serves twice: as the name of a table in the language dictionary and as the language code
    // that ScreenLook::hostTexts compares with the stored language. Both uses change together with
    // this text.
    static inline std::string LANG_ID = "id";

    // ScreenLook::dressHostBar looks up the three title colours separately, so a host may store
    // any subset of them.
    static inline std::string COLOR_TITLE_BAR = "title_bar_color";
    static inline std::string COLOR_TITLE_TEXT = "title_text_color";
    static inline std::string COLOR_TITLE_BUTTON = "title_button_color";
    static inline std::string COLOR_LIVENESS_INSTRUCTION = "liveness_instruction_color";
    static inline std::string COLOR_ID_RECOGNIZE_INSTRUCTION = "id_recognize_instruction_color";
    static inline std::string COLOR_ID_VALIDATION_LABEL = "id_validation_label_color";
    static inline std::string COLOR_ID_VALIDATION_BUTTON = "id_validation_button_color";
    static inline std::string COLOR_ID_VALIDATION_BUTTON_TEXT = "id_validation_button_text_color";
    // TarnLoading puts this colour on the alert's view as its tint and the next one on the
    // button's title. Both are read by colorWithHexString, so "2596be" and "#2596be" mean the
    // same.
    static inline std::string COLOR_ERROR_POPUP_TEXT = "error_popup_text_color";
    static inline std::string COLOR_ERROR_POPUP_BUTTON_TEXT = "error_popup_button_text_color";

    // The value is the name of an image in the host's main bundle, not in the library's.
    static inline std::string IMAGE_TITLE_BAR_BACK = "title_bar_back";
    static inline std::string IMAGE_TITLE_BAR_FLASH_ACTIVE = "title_bar_flash_active";
    static inline std::string IMAGE_TITLE_BAR_FLASH_INACTIVE = "title_bar_flash_inactive";

    // Despite the prefix shared with LANG_EN and LANG_ID, the keys from here on name single texts
    // inside a language's table, so a text offered in both languages is stored under the same key
    // in each.
    static inline std::string LANG_LIVENESS_ANTI_SPOOF_ERROR_MESSAGE = "liveness_anti_spoof_error_msg";
    static inline std::string LANG_LIVENESS_BRIGHTNESS_ERROR_MESSAGE = "liveness_brightness_error_msg";
    static inline std::string LANG_LIVENESS_TITLE = "liveness_title";
    static inline std::string LANG_LIVENESS_INSTRUCTION = "liveness_instruction";
    static inline std::string LANG_LIVENESS_INSTRUCTION_CONT = "liveness_instruction_cont";
    static inline std::string LANG_LIVENESS_ERROR_MESSAGE = "liveness_error_msg";
    static inline std::string LANG_ID_RECOGNIZE_TITLE = "id_recognize_title";
    static inline std::string LANG_ID_RECOGNIZE_INSTRUCTION = "id_recognize_instruction";
    static inline std::string LANG_ID_RECOGNIZE_ERROR_MESSAGE = "id_recognize_error_msg";
    static inline std::string LANG_ID_RECOGNIZE_ERROR_COPIED_MESSAGE = "id_recognize_error_copied_msg";
    static inline std::string LANG_ID_VALIDATION_TITLE = "id_validation_title";
    static inline std::string LANG_ID_VALIDATION_NIK = "id_validation_nik";
    static inline std::string LANG_ID_VALIDATION_NAME = "id_validation_name";
    static inline std::string LANG_ID_VALIDATION_BIRTHDATE = "id_validation_birthdate";
    static inline std::string LANG_ID_VALIDATION_BIRTHPLACE = "id_validation_birthplace";
    static inline std::string LANG_ID_VALIDATION_ADDRESS = "id_validation_address";
    static inline std::string LANG_ID_VALIDATION_SELFIE = "id_validation_selfie";
    static inline std::string LANG_ID_VALIDATION_BUTTON_SELFIE = "id_validation_button_selfie";
    static inline std::string LANG_ID_VALIDATION_BUTTON_SEND_DATA = "id_validation_button_send_data";
};

}  // namespace velmora
