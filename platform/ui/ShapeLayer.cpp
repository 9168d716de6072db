#include "platform/ui/ShapeLayer.h"
