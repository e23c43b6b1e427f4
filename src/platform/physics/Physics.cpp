// Box2D side of the planar physics; filled in below.
#include "platform/physics/Physics.h"
