// The hole of the tutorial's darkening. For now: a placeholder the registry can name.
#pragma once

#include "platform/core/Component.h"

class CutoutMovement : public pb::Behaviour<CutoutMovement> {};
