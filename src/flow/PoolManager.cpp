/*
 * Builds each listed pool in a routine spread over frames, then serves objects from a queue per
 * tag. handOut() takes the front object, places and activates it, puts it at the back and starts a
 * routine that deactivates it after its lifetime. Callers must expect null, since a tag has no
 * queue until its pool is complete.
 */
#include "flow/PoolManager.h"

#include "flow/IPoolObject.h"
#include "pb/core/Engine.h"
#include "pb/core/Transform.h"

void PoolManager::Awake() {
    // A later duplicate stays alive but is not the one callers reach.
    if (!Instance.get()) Instance = this;
}

void PoolManager::Start() {
    startRoutine(CretaePoolEnum());
}

void PoolManager::CreatePools() {
    startRoutine(CretaePoolEnum());
}

// Returns the first component that implements IPoolObject, or null; the interface is optional for
// pooled objects.
IPoolObject* PoolManager::poolObjectOf(pb::GameObject* obj) {
    for (const auto& c : obj->components())
        if (auto* p = dynamic_cast<IPoolObject*>(c.get())) return p;
    return nullptr;
}

pb::Routine PoolManager::CretaePoolEnum() {
    PoolDictionary.clear();
    // Copied: the list may be edited while the warm-up waits between frames.
    const std::vector<Pool> pools = Pools;
    for (const Pool& pool : pools) {
        std::deque<pb::Ref<pb::GameObject>> queue;
        for (int i = 0; i < pool.ObjectCount; ++i) {
            pb::GameObject* prefab = pool.ObjectPrefab.get();
            if (prefab) {
                pb::GameObject* obj = pb::Instantiate(prefab);
                obj->transform()->setParent(transform(), true);
                obj->setActive(false);
                if (IPoolObject* p = poolObjectOf(obj)) p->OnObjectSpawn();
                queue.emplace_back(obj);
            }
            // Also pauses after index 0, so a pool of 65 is built as 1, 30, 30 and 4 objects over
            // successive frames.
            if (i % kPerFrame == 0) co_await pb::NextFrame{};
        }
        // Stored only when complete, so a request during the warm-up finds no half-filled queue.
        PoolDictionary[pool.Tag] = std::move(queue);
    }
}

pb::GameObject* PoolManager::handOut(const std::string& tag, std::optional<pb::Vec3> position,
                                     std::optional<pb::Quat> rotation, float lifeTime) {
    auto it = PoolDictionary.find(tag);
    if (it == PoolDictionary.end()) return nullptr;
    auto& queue = it->second;
    // An object destroyed by someone else leaves the ring.
    while (!queue.empty() && !queue.front().get()) queue.pop_front();
    if (queue.empty()) return nullptr;
    pb::Ref<pb::GameObject> ref = queue.front();
    queue.pop_front();
    pb::GameObject* obj = ref.get();
    // An omitted position or rotation leaves the one from the previous use.
    if (position) obj->transform()->setPosition(*position);
    if (rotation) obj->transform()->setRotation(*rotation);
    obj->setActive(true);
    if (IPoolObject* p = poolObjectOf(obj)) p->OnObjectGet();
    // Goes back at once, not when its lifetime ends, so a pool that runs short reuses its
    // longest-serving object.
    queue.push_back(ref);
    startRoutine(DeactiveObject(lifeTime, ref));
    return obj;
}

pb::Routine PoolManager::DeactiveObject(float lifeTime, pb::Ref<pb::GameObject> obj) {
    co_await pb::WaitSeconds{lifeTime};
    if (pb::GameObject* o = obj.get()) o->setActive(false);
}
