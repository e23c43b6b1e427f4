// Starts the social SDK and activates the application, each time its scene is loaded.
#pragma once

#include "pb/core/Component.h"

class Social_Initialize : public pb::Behaviour<Social_Initialize> {
public:
    void Awake() override;
    // The completion of the SDK's initialisation. It needs nothing of this component, so it
    // still activates the application when the boot scene has already been replaced.
    static void InitCallback();
};
