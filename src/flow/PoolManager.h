// Builds the play scene's short-lived effects ahead of time and hands them out in turn, so
// nothing is instantiated during play.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pb/core/Component.h"
#include "pb/core/GameObject.h"
#include "pb/core/Routine.h"
#include "pb/math/Vector.h"

class IPoolObject;

class PoolManager : public pb::Behaviour<PoolManager> {
public:
    struct Pool {
        std::string Tag;
        pb::Ref<pb::GameObject> ObjectPrefab;
        int ObjectCount = 1;
    };

    // Objects built per frame at most during the warm-up.
    static constexpr int kPerFrame = 30;

    std::vector<Pool> Pools;
    std::map<std::string, std::deque<pb::Ref<pb::GameObject>>> PoolDictionary;
    static inline pb::Ref<PoolManager> Instance;

    void Awake() override;
    void Start() override;

    void CreatePools();

    // The next object of the pool, placed, activated and deactivated again after lifeTime;
    // null for a pool that is not built (or the object has no T).
    template <typename T>
    T* GetObjectFromPool(const std::string& tag, std::optional<pb::Vec3> position,
                         std::optional<pb::Quat> rotation, float lifeTime) {
        pb::GameObject* obj = handOut(tag, position, rotation, lifeTime);
        return obj ? obj->getComponent<T>() : nullptr;
    }

private:
    pb::Routine CretaePoolEnum();
    pb::Routine DeactiveObject(float lifeTime, pb::Ref<pb::GameObject> obj);
    pb::GameObject* handOut(const std::string& tag, std::optional<pb::Vec3> position,
                            std::optional<pb::Quat> rotation, float lifeTime);
    static IPoolObject* poolObjectOf(pb::GameObject* obj);
};
