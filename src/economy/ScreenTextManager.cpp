/*
 * Plays one reusable text label as a floating notice. capture() finds the label and stores its
 * resting scale and position, which show() needs before it can run. CreateText() and
 * CreateTextOf() fill the label in and hand over to show(), which restarts the whole animation
 * from the stored values. An ordinary notice fades out by itself; a tutorial text gets no fade-out
 * there and stays until DeleteText() or the next notice.
 */
#include "economy/ScreenTextManager.h"

#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/tween/Tweens.h"
#include "pb/ui/Text.h"

namespace {
constexpr float kPopTime = 0.25f;
constexpr float kOversize = 1.2f;
constexpr float kFadeInTime = 0.7f;
constexpr float kReadTime = 0.6f;
constexpr float kFadeOutTime = 1.0f;
constexpr float kRiseTime = 0.6f;
constexpr float kRise = 200;
constexpr float kDeleteFadeTime = 0.4f;
}  // namespace

void ScreenTextManager::Awake() {
    if (!instance.get()) instance = this;
}

void ScreenTextManager::Start() {
    capture();
}

void ScreenTextManager::capture() {
    captured_ = true;
    pb::Transform* own = transform();
    // The search ends at the first child that yields a text; a label already set in myText skips
    // it.
    for (size_t i = 0; i < own->childCount() && !myText.get(); ++i)
        myText = own->child(i)->gameObject()->getComponentInChildren<pb::Text>(true);
    if (pb::Text* text = myText.get()) {
        textScale = text->transform()->localScale();
        textPos = text->transform()->position();
    } else {
        pb::log::warn("screen text: no text component under " + gameObject()->name());
    }
}

void ScreenTextManager::CreateText(std::string text, bool isTutorialText) {
    // A notice asked for before this object's first frame still shows.
    if (!captured_) capture();
    if (pb::Text* label = myText.get()) {
        label->setText(std::move(text));
        show(isTutorialText);
    }
}

void ScreenTextManager::CreateTextOf(const char* key, bool isTutorialText) {
    if (!captured_) capture();
    if (pb::Text* label = myText.get()) {
        label->setKey(key);
        show(isTutorialText);
    }
}

void ScreenTextManager::show(bool isTutorialText) {
    pb::Text* label = myText.get();
    auto& tweens = pb::engine().tweens();
    pb::Transform* placement = label->transform();

    // The reading wait is a tween on the text, so this also stops an earlier notice's fade-out.
    tweens.kill(label);
    tweens.kill(placement);

    label->setColor(label->color().withAlpha(0));
    placement->setLocalScale(pb::Vec3::zero());
    // Back to the stored place: a notice replacing one in mid-rise would otherwise begin from the
    // lifted position.
    placement->setPosition(textPos);

    const pb::Vec3 scale = textScale;
    pb::Ref<pb::Transform> placementRef(placement);
    // Pops to 1.2 times the resting size in 0.25 s, then settles back in another 0.25 s. The
    // callback holds a Ref because the label may be destroyed before the tween ends.
    tweens.scale(placement, scale * kOversize, kPopTime).onComplete([placementRef, scale] {
        if (pb::Transform* t = placementRef.get()) pb::engine().tweens().scale(t, scale, kPopTime);
    });

    pb::Ref<pb::Text> labelRef(label);
    // Each stage starts the next one when it completes: 0.7 s of fade-in, 0.6 s of reading time, 1
    // s of fade-out, so an ordinary notice is gone after about 2.3 s.
    tweens.fade(label, 1, kFadeInTime).onComplete([labelRef, isTutorialText] {
        pb::Text* shown = labelRef.get();
        if (!shown) return;
        pb::engine()
            .tweens()
            .value(shown, 0, 1, kReadTime, [](float) {})
            .onComplete([labelRef, isTutorialText] {
                pb::Text* read = labelRef.get();
                if (read && !isTutorialText) pb::engine().tweens().fade(read, 0, kFadeOutTime);
            });
    });

    tweens.moveY(placement, textPos.y + kRise, kRiseTime);
}

void ScreenTextManager::DeleteText() {
    if (pb::Text* label = myText.get()) pb::engine().tweens().fade(label, 0, kDeleteFadeTime);
}
