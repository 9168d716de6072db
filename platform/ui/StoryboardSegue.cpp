#include "platform/ui/StoryboardSegue.h"
