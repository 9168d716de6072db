#pragma once

#include <functional>

namespace platform::dispatch {

// A unit of work for a queue: the main queue (RunLoop), a serial queue or a timer's loop.
using Task = std::function<void()>;

}  // namespace platform::dispatch
