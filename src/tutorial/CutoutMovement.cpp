/*
 * Fits the mask rectangle to the configured size and position when asked, provided its object is
 * active and Awake found a RectTransform.
 */
#include "tutorial/CutoutMovement.h"

#include "pb/core/GameObject.h"
#include "pb/ui/RectTransform.h"

void CutoutMovement::Awake() {
    myRectTransform = gameObject()->getComponent<pb::RectTransform>();
}

void CutoutMovement::TargetUI() {
    if (!gameObject()->activeInHierarchy()) return;
    pb::RectTransform* rect = myRectTransform.get();
    if (!rect) return;
    rect->setSizeDelta(UIMaskSize);
    rect->setAnchoredPosition({UIMaskPos.x, UIMaskPos.y});
}
