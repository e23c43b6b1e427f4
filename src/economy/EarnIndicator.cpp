/*
 * Lifts the amount by one unit while it fades out, both over kLife seconds, and destroys the
 * object when that time ends. The text is formatted once, so value must be set before Start runs.
 */
#include "economy/EarnIndicator.h"

#include "offers/PopUpManager.h"
#include "pb/core/Engine.h"
#include "pb/render/TextMesh.h"
#include "pb/tween/Tweens.h"

void EarnIndicator::Start() {
    auto& tweens = pb::engine().tweens();
    tweens.moveY(transform(), transform()->position().y + 1, kLife).setEase(pb::Ease::OutQuad);
    if (pb::TextMesh* text = myTMP.get()) {
        tweens.color(text, text->color().withAlpha(0), kLife).setEase(pb::Ease::OutQuad);
        text->setText(PopUpManager::FormatCash(static_cast<double>(value)));
    }
    pb::Destroy(gameObject(), kLife);
}

void EarnIndicator::Set3xColor() {
    if (pb::TextMesh* text = myTMP.get()) text->setColor(color3X);
}
