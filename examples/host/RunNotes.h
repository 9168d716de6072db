#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "velmora/VLMRConfig.h"

namespace host {

// The cameras a run lacks, told before it starts, but only where the run will need one: a screen
// that the request opens and the user does not simply leave by its back button. `actions` are the
// user's (`--user`); absent, the run takes its natural road.
std::vector<std::string> cameraNotes(const velmora::VLMRConfig& config,
                                     const std::optional<std::deque<std::string>>& actions, bool backCamera,
                                     bool frontCamera);

// Why the library will never answer the request, for the time-out line: it answers nothing for an
// unknown product code. Empty for a request it answers.
std::string silenceNote(const velmora::VLMRConfig& config);

}  // namespace host
