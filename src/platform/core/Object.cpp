/*
 * Hands out ids for objects from a slot array, reusing freed slots; each removal bumps the slot's
 * generation, so the removed id stops matching.
 */
#include "pb/core/Object.h"

namespace pb {

ObjectId ObjectDb::add(Object* object) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].object = object;
    ++live_;
    return {index, slots_[index].generation};
}

void ObjectDb::fill(ObjectId id, Object* object) {
    assert(id.index < slots_.size() && slots_[id.index].generation == id.generation);
    slots_[id.index].object = object;
}

void ObjectDb::remove(ObjectId id) {
    assert(id.index < slots_.size() && slots_[id.index].generation == id.generation);
    Slot& s = slots_[id.index];
    s.object = nullptr;
    ++s.generation;
    // On wrap-around 0 is skipped, so a reused slot is not issued with generation 0.
    if (s.generation == 0) s.generation = 1;
    free_.push_back(id.index);
    --live_;
}

}  // namespace pb
