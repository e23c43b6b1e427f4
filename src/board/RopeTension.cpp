/*
 * Start gathers the joints of the rope's rigs, and FixedUpdate gives them all one maximum length
 * worked out from the handle distance.
 */
#include "board/RopeTension.h"

#include <algorithm>
#include <cmath>

#include "board/Rope.h"
#include "pb/core/GameObject.h"
#include "pb/physics/DistanceJoint.h"

void RopeTension::Start() {
    rope_ = gameObject()->getComponent<Rope>();
    joints_.clear();
    if (Rope* rope = rope_.get())
        for (auto& rig : rope->rigs)
            if (pb::Transform* t = rig.get())
                for (pb::DistanceJoint* j : t->gameObject()->getComponents<pb::DistanceJoint>())
                    joints_.emplace_back(j);
}

void RopeTension::FixedUpdate() {
    Rope* rope = rope_.get();
    if (!rope || rope->handles.size() < 2 || rope->rigs.size() < 2) return;
    pb::Transform* a = rope->handles[0].get();
    pb::Transform* b = rope->handles[1].get();
    if (!a || !b) return;
    // The floor keeps links from shrinking to nothing when the handles meet.
    float d = std::max(pb::distance(a->position(), b->position()), 0.3f);
    // Handles 4 apart with 5 rigs give 4 * 1.04 / 4 = 1.04 per link.
    float link = d * slack / static_cast<float>(rope->rigs.size() - 1);
    // lastLink_ starts at -1, so the first length is written.
    if (std::fabs(link - lastLink_) < 1e-5f) return;
    lastLink_ = link;
    for (auto& j : joints_)
        if (pb::DistanceJoint* joint = j.get()) joint->maxLength = link;
}
