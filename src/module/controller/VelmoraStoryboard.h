#pragma once

#include <memory>
#include <string>

#include "platform/ui/Storyboard.h"

namespace velmora {

// The library's storyboard "velmora": the scenes of its three screens, each building its view
// tree, connecting the screen's outlets and wiring its actions, and the segue from the validation
// form to the liveness screen. It lives in the library's own bundle and registers itself the first
// time it is asked for, so a host never has to.
class VelmoraStoryboard {
public:
    static inline const std::string NAME = "velmora";
    static inline const std::string LIVENESS_SCENE = "Liveness1";
    static inline const std::string ID_RECOGNIZE_SCENE = "idRecognize";
    static inline const std::string ID_VALIDATION_SCENE = "IdValidation";
    static inline const std::string GO_LIVENESS_SEGUE = "GoLiveness";

    // Registers the scenes and the segue unless the storyboard is registered already. Safe from
    // any thread.
    static void registerScenes();
    // The storyboard from the library's bundle, registered first when needed.
    static std::shared_ptr<platform::ui::Storyboard> storyboard();
};

}  // namespace velmora
