/*
 * Runs one countdown at a time as a routine that shrinks a filled image, writes the seconds left
 * and hides its object at the end. Setting a timer stops the countdown before it, and the counting
 * flag then tells whether the new one is still waiting for a frame, so that only a live handle is
 * kept.
 */
#include "offers/TimerUI.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "offers/RewardFacts.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/ui/Image.h"
#include "pb/ui/Text.h"

void TimerUI::SetTimer(float time) {
    // A finished countdown leaves the object hidden, so it is shown again first.
    gameObject()->setActive(true);
    if (!timerCorouine.empty()) stopRoutine(timerCorouine);
    timerCorouine = {};
    counting_ = false;
    pb::RoutineHandle handle = startRoutine(StartTimer(time));
    // A countdown with no time left ended inside the call and leaves the handle empty.
    if (counting_) timerCorouine = handle;
}

void TimerUI::SetTimer(float time, AdManager::RewardType boost) {
    const RewardFacts* facts = RewardFacts::of(boost);
    if (facts && facts->pictureName) {
        if (pb::Image* picture = myPicture.get()) picture->setSprite(facts->pictureName);
    } else {
        pb::log::warn("boost timer: no picture for reward " +
                      std::to_string(static_cast<int>(boost)) + "; the picture is kept");
    }
    SetTimer(time);
}

pb::Routine TimerUI::StartTimer(float time) {
    counting_ = true;
    const float fillStep = 1 / time;
    float t = time;
    while (t > 0) {
        t -= pb::engine().time().deltaTime();
        // With 10 seconds set and 7.5 left, the image is filled to 0.75 and the text reads 8.
        if (pb::Image* image = myImage.get()) image->setFillAmount(t * fillStep);
        if (pb::Text* text = myText.get()) {
            // Whole seconds, held inside the integer range for absurd durations.
            const double shown = std::min<double>(std::ceil(t), INT_MAX);
            text->setText(std::to_string(static_cast<int>(shown)));
        }
        co_await pb::NextFrame{};
    }
    counting_ = false;
    timerCorouine = {};
    gameObject()->setActive(false);
}
