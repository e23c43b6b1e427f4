/*
 * Steps the tutorial through stages 1 to 7. Awake takes the shared UI objects from ReferansHolder,
 * Start fills the pins and the first handle from the layout's marks and applies the starting
 * stage, and each IncreaseStage call then moves one stage on. ApplyStage publishes what the
 * current stage accepts: a handle and pin in stages 1 to 3, a button index in stages 4 to 6. Stage
 * 7 clears the game's tutorial flag and switches the tutorial's objects off.
 */
#include "tutorial/TutorialManager.h"

#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/TextKeys.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/prefs/PreferenceStore.h"
#include "pb/render/Animator.h"
#include "pb/services/Services.h"
#include "pb/ui/Text.h"
#include "tutorial/CutoutMovement.h"
#include "tutorial/TutorialMarks.h"

namespace {

void setActive(pb::GameObject* go, bool active) {
    if (go) go->setActive(active);
}

// Passes null through, so an unset hand or cutout ends as a no-op in setActive.
pb::GameObject* objectOf(pb::Component* c) {
    return c ? c->gameObject() : nullptr;
}

}  // namespace

void TutorialManager::Awake() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    if (!registry) return;
    // A manager that is already registered keeps the slot.
    if (!registry->tutorialManager.get()) registry->tutorialManager = this;
    handUIAnim = registry->handUIAnimator;
    tutorialPanel = registry->tutorialPanel;
    pb::GameObject* textObject = registry->tutorialText.get();
    tutorialText = textObject ? textObject->getComponent<pb::Text>() : nullptr;
}

void TutorialManager::Start() {
    setActive(tutorialPanel.get(), true);
    // Once the key is stored, the panel goes off again and this object with it, before isTutorial
    // or a target is set.
    if (pb::prefs().getInt(keys::kTutorial, 0) == 1) {
        setActive(tutorialPanel.get(), false);
        gameObject()->setActive(false);
        return;
    }
    // Must come before ApplyStage, which copies the stage's handle and pin as they are at that
    // moment.
    TakeLayoutMarks();
    if (GameManager* game = GameManager::instance.get()) game->isTutorial = true;
    ApplyStage();
    // Stored at once: a tutorial left half way is not shown again.
    pb::prefs().setInt(keys::kTutorial, 1);

    isThereCutoutMask = RemoteManager::current().tutorialMode == 1;
    if (!isThereCutoutMask) {
        ReferansHolder* registry = ReferansHolder::instance.get();
        setActive(objectOf(registry ? registry->cutoutMaskMovement.get() : nullptr), false);
    }
}

void TutorialManager::TakeLayoutMarks() {
    const TutorialMarks* marks = pb::engine().findObjectOfType<TutorialMarks>(true);
    if (!marks) {
        pb::log::warn(
            "tutorial: the layout marks no tutorial handle or pins; the rope stages "
            "accept nothing");
        return;
    }
    // Fills only empty references, so a value set earlier wins. The pins count from 0:
    // stagePins[2] belongs to stage 3. The handles of stages 2 and 3 do not come from here.
    if (!s1_targetHandle.get()) s1_targetHandle = marks->stage1Handle;
    if (!s1_targetPin.get()) s1_targetPin = marks->stagePins[0];
    if (!s2_targetPin.get()) s2_targetPin = marks->stagePins[1];
    if (!s3_targetPin.get()) s3_targetPin = marks->stagePins[2];
}

void TutorialManager::IncreaseStage() {
    ++stage;
    ApplyStage();
}

// Copies the references, so a stage's handle must be stored before the stage is entered: a later
// write to s2_targetHandle would not reach targetHandle. Without a pin the sign stays where it
// was.
void TutorialManager::TargetPair(pb::GameObject* handle, pb::GameObject* pin) {
    targetHandle = handle;
    targetPin = pin;
    pb::Transform* sign = targetSign.get();
    if (sign && pin) sign->setPosition(pin->transform()->position());
}

void TutorialManager::ApplyStage() {
    pb::Animator* worldHand = handAnim.get();
    pb::Animator* uiHand = handUIAnim.get();
    switch (stage) {
        case 1:
            TargetPair(s1_targetHandle.get(), s1_targetPin.get());
            break;
        case 2:
            TargetPair(s2_targetHandle.get(), s2_targetPin.get());
            if (worldHand) worldHand->SetInteger("Stage", 2);
            break;
        case 3:
            TargetPair(s3_targetHandle.get(), s3_targetPin.get());
            if (worldHand) worldHand->SetInteger("Stage", 3);
            break;
        case 4: {
            targetHandle = nullptr;
            targetPin = nullptr;
            targetIndex = s4_buttonIndex;
            setActive(objectOf(worldHand), false);
            // The hand's "Stage" is not set here; while it is 0, TutorialHand uses its own
            // firstStage.
            setActive(objectOf(uiHand), true);
            if (pb::Text* text = tutorialText.get()) text->setKey(textkeys::kTutorialBuyBalls);
            ReferansHolder* registry = ReferansHolder::instance.get();
            if (CutoutMovement* hole = registry ? registry->cutoutMaskMovement.get() : nullptr)
                hole->TargetUI();
            if (pb::Transform* sign = targetSign.get()) sign->gameObject()->setActive(false);
            break;
        }
        case 5:
            targetIndex = s5_buttonIndex;
            if (uiHand) uiHand->SetInteger("Stage", 5);
            if (pb::Text* text = tutorialText.get()) text->setKey(textkeys::kTutorialMerge);
            break;
        case 6:
            targetIndex = s6_buttonIndex;
            if (uiHand) uiHand->SetInteger("Stage", 6);
            if (pb::Text* text = tutorialText.get()) text->setKey(textkeys::kTutorialBuyRope);
            break;
        case 7:
            // 0 matches none of the default button indices, 1 to 3.
            targetIndex = 0;
            if (GameManager* game = GameManager::instance.get()) game->isTutorial = false;
            setActive(objectOf(uiHand), false);
            setActive(tutorialPanel.get(), false);
            gameObject()->setActive(false);
            break;
        default:
            break;
    }
}
