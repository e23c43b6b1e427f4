#include "board/RopeTension.h"

#include <algorithm>

#include "board/Rope.h"
#include "platform/core/GameObject.h"
#include "platform/physics/DistanceJoint.h"

void RopeTension::FixedUpdate() {
    Rope* rope = gameObject()->getComponent<Rope>();
    if (!rope || rope->handles.size() < 2 || rope->rigs.size() < 2) return;
    pb::Transform* a = rope->handles[0].get();
    pb::Transform* b = rope->handles[1].get();
    if (!a || !b) return;
    float d = std::max(pb::distance(a->position(), b->position()), 0.3f);
    float link = d * slack / static_cast<float>(rope->rigs.size() - 1);
    for (auto& rig : rope->rigs)
        if (pb::Transform* t = rig.get())
            for (pb::DistanceJoint* j : t->gameObject()->getComponents<pb::DistanceJoint>())
                j->maxLength = link;
}
