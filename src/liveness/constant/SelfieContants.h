/*
 * Holds the fixed texts that name the liveness steps, two keys and two on-screen instructions, for
 * code that includes this header.
 */
#pragma once

#include <string>

namespace velmora {

// Names of the liveness screen's steps and its instruction texts. Never instantiated; nothing
// assigns the members.
struct SelfieContants {
    SelfieContants() = delete;

    // The members are inline, so every file that includes the header shares one object per text.
    // Comparisons against them are by exact, case-sensitive content, so changing a value changes
    // what matches it.
    static inline const std::string FACE_CENTER = "faceCenter";
    static inline const std::string BLINK = "blink";
    static inline const std::string LOOK_LEFT = "lookLeft";
    static inline const std::string LOOK_RIGHT = "lookRight";
    static inline const std::string LOOK_UP = "lookUp";
    static inline const std::string LOOK_DOWN = "lookDown";
    static inline const std::string SMILE = "smile";
    static inline const std::string ORIGINAL = "original";
    static inline const std::string ORIGINAL_FACE_ONLY = "originalFaceOnly";
    static inline const std::string FACE_ID_SP = "faceId";
    static inline const std::string KEY_NAME = "name";
    static inline const std::string KEY_VALUE = "value";
    static inline const std::string POSTITIONFACEINMIDDLE = "Position Your Face in the Middle";
    static inline const std::string STAYSTILL = "STAY STILL";
};

}  // namespace velmora
