#include "economy/EarnIndicator.h"

#include "offers/PopUpManager.h"
#include "platform/core/Engine.h"
#include "platform/render/TextMesh.h"
#include "platform/tween/Tweens.h"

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
