/*
 * Picks a distinct place for each gift box and brings the boxes out one after another. Start
 * collects the places, then the first Update with the tutorial gate open runs CheckGiftBox, which
 * draws or restores the choice and starts CreateGift. That routine makes one box at most and ends;
 * the box starts it again when it breaks. Places, arrivals and hits left live in the preferences,
 * keyed by gift number, so a restart resumes at the same box.
 */
#include "offers/GiftManager.h"

#include <algorithm>
#include <string>

#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SavedKeys.h"
#include "flow/SceneManagement.h"
#include "offers/GiftBoxBehavior.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/services/Services.h"

void GiftManager::Awake() {
    ReferansHolder* registry = ReferansHolder::instance.get();
    // Boxes reach this manager through the registry when they break; a manager already registered
    // is kept.
    if (registry && !registry->giftManager.get()) registry->giftManager = this;
}

void GiftManager::Start() {
    if (spawnPoints.empty()) collectLayoutPoints();
}

void GiftManager::Update() {
    // checkOnce is set only once the gate is open, so a closed gate is asked again next frame,
    // while a second pass would start a second CreateGift routine.
    if (checkOnce || !RemoteManager::tutorialGateOpen()) return;
    checkOnce = true;
    CheckGiftBox();
}

void GiftManager::collectLayoutPoints() {
    SceneManagement* scenes = sceneManagement.get();
    pb::GameObject* layout = scenes ? scenes->level.get() : nullptr;
    if (!layout) return;
    pb::Transform* group = layout->transform()->find(kGiftPoints);
    if (!group) return;
    for (size_t i = 0; i < group->childCount(); ++i) spawnPoints.emplace_back(group->child(i));
}

void GiftManager::CheckGiftBox() {
    giftTime = RemoteManager::current().giftBoxAppear;

    // The distinct draw below could never finish with more gifts than places.
    const int places = static_cast<int>(spawnPoints.size());
    if (giftBoxCount > places) {
        // A level without a board has no places, and the level has said so.
        const SceneManagement* scenes = sceneManagement.get();
        if (scenes && scenes->level.get())
            pb::log::warn("gifts: " + std::to_string(giftBoxCount) + " gift boxes but only " +
                          std::to_string(places) + " places; showing " + std::to_string(places));
        giftBoxCount = places;
    }
    if (giftBoxCount < 0) giftBoxCount = 0;

    pb::PreferenceStore& prefs = pb::prefs();
    selectedPointIndexs.clear();
    // kPointSet marks that a choice has been stored; without it every start would draw new places
    // and the boxes would jump.
    if (prefs.getInt(keys::kPointSet, 0) != 0) {
        restoreSavedPoints();
    } else {
        prefs.setInt(keys::kPointSet, 1);
        pb::Random& random = pb::engine().random();
        for (int i = 0; i < giftBoxCount; ++i) {
            int point = random.range(0, places);
            while (isSelected(point)) point = random.range(0, places);
            selectedPointIndexs.push_back(point);
            prefs.setInt(keys::giftIndex(i), point);
        }
    }
    startRoutine(CreateGift());
}

bool GiftManager::isSelected(int point) const {
    return std::find(selectedPointIndexs.begin(), selectedPointIndexs.end(), point) !=
           selectedPointIndexs.end();
}

// A saved place that this layout does not have, or one another gift already holds, gives way to
// a free place, and the replacement is kept so the box stays put over restarts. The gifts whose
// places are sound keep them.
void GiftManager::restoreSavedPoints() {
    const int places = static_cast<int>(spawnPoints.size());
    std::vector<int> bad;
    for (int i = 0; i < giftBoxCount; ++i) {
        const int saved = pb::prefs().getInt(keys::giftIndex(i), 0);
        // With 4 places and saved values 2, 2 and 7, the first pass keeps 2 for gift 0 and marks
        // gifts 1 and 2 with -1; the second gives them 0 and 1. Filling the gaps only after the
        // whole pass keeps a replacement from taking a place that a later gift rightly holds.
        const bool sound = saved >= 0 && saved < places && !isSelected(saved);
        selectedPointIndexs.push_back(sound ? saved : -1);
        if (!sound) bad.push_back(i);
    }
    for (int i : bad) {
        int free = 0;
        while (isSelected(free)) ++free;  // giftBoxCount <= places: a free place is left
        pb::log::warn("gifts: " + keys::giftIndex(i) + " holds " +
                      std::to_string(pb::prefs().getInt(keys::giftIndex(i), 0)) +
                      ", not a free place of " + std::to_string(places) + "; using " +
                      std::to_string(free));
        selectedPointIndexs[static_cast<size_t>(i)] = free;
        pb::prefs().setInt(keys::giftIndex(i), free);
    }
}

pb::Transform* GiftManager::placeOf(int gift) const {
    // Both lookups are range-checked, so an unknown gift or a stale place number gives null, which
    // CreateGift reports.
    if (gift < 0 || static_cast<size_t>(gift) >= selectedPointIndexs.size()) return nullptr;
    const int point = selectedPointIndexs[static_cast<size_t>(gift)];
    if (point < 0 || static_cast<size_t>(point) >= spawnPoints.size()) return nullptr;
    return spawnPoints[static_cast<size_t>(point)].get();
}

pb::Routine GiftManager::CreateGift() {
    for (int i = 0; i < giftBoxCount; ++i) {
        // A box that had already appeared comes back on the next frame; only a new one makes the
        // player wait giftTime. It is marked as created after that wait, so a restart during the
        // wait begins it again in full.
        if (pb::prefs().getInt(keys::giftCreated(i), 0) != 0)
            co_await pb::NextFrame{};
        else
            co_await pb::WaitSeconds{giftTime};
        pb::prefs().setInt(keys::giftCreated(i), 1);
        if (pb::prefs().getInt(keys::giftCount(i), -1) == 0) continue;  // broken: the next one

        pb::GameObject* prefab = giftPrefab.get();
        pb::Transform* point = placeOf(i);
        if (!prefab || !point) {
            pb::log::warn("gifts: gift box " + std::to_string(i) +
                          " has no template or no place; no gift box this level");
            co_return;
        }
        pb::InstantiateArgs args;
        args.position = point->position();
        args.rotation = pb::Quat::identity();
        pb::GameObject* box = pb::Instantiate(prefab, args);
        if (auto* gift = box->getComponent<GiftBoxBehavior>()) {
            gift->index = i;
            // A box always needs at least one hit: one of none would vanish without its gift.
            const int fewest = std::max(1, giftBoxMinCount);
            const int most = std::max(fewest, giftBoxMaxCount);
            // The upper bound is exclusive, hence the + 1: limits 3 and 5 call range(3, 6) and
            // give 3 to 5 hits. GiftBoxBehavior::Start later replaces the draw with a saved count
            // if there is one.
            gift->collisonCount = pb::engine().random().range(fewest, most + 1);
        }
        co_return;
    }
}
