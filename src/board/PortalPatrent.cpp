/*
 * Numbers the portals in Awake because Portal::Start uses that index to pick the opposite one.
 */
#include "board/PortalPatrent.h"

#include "board/Portal.h"
#include "pb/core/Transform.h"

void PortalPatrent::Awake() {
    for (size_t i = 0; i < portals.size(); ++i)
        if (pb::Transform* t = portals[i].get())
            if (Portal* portal = t->gameObject()->getComponent<Portal>())
                portal->index = static_cast<int>(i);
}
