// Identity of everything that can be destroyed (scene objects and components), and Ref<T>,
// the handle through which the game refers to them.
//
// A Ref is a slot index plus a generation. When an object is removed (at the end of the frame
// in which it was destroyed) its slot's generation moves on, and every Ref to it reads as
// empty from then on, wherever it is stored; nothing dangles.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace pb {

class Object;

struct ObjectId {
    uint32_t index = 0;  // 0 is the empty id
    uint32_t generation = 0;
    constexpr bool operator==(const ObjectId&) const = default;
    constexpr uint64_t key() const { return (uint64_t{generation} << 32) | index; }
    constexpr bool empty() const { return index == 0; }
};

// The table of live objects. One per process: Refs outlive engines in tests, and must read as
// empty once their engine is gone.
class ObjectDb {
public:
    // Inline: every Ref read goes through it.
    static ObjectDb& instance() {
        static ObjectDb db;
        return db;
    }

    ObjectId add(Object* object);
    // Reserves an id that reads as empty until fill() gives it its object (Instantiate maps
    // references to clones before the clones exist).
    ObjectId reserve() { return add(nullptr); }
    void fill(ObjectId id, Object* object);
    void remove(ObjectId id);
    Object* find(ObjectId id) const {
        if (id.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    size_t liveCount() const { return live_; }

private:
    ObjectDb() { slots_.push_back({}); }
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
    size_t live_ = 0;
};

class Object {
public:
    Object() = default;
    // A copy is a new object: it gets its own identity when the engine registers it.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    ObjectId id() const { return id_; }

private:
    friend class Engine;
    ObjectId id_;
};

namespace detail {
// While Instantiate copies components, references into the copied tree are redirected to
// their clones: the copy constructor of Ref consults this map.
struct RefRemap {
    std::unordered_map<uint64_t, ObjectId> map;
};
inline thread_local RefRemap* tlsRemap = nullptr;

inline ObjectId remapped(ObjectId id) {
    if (tlsRemap && !id.empty()) {
        auto it = tlsRemap->map.find(id.key());
        if (it != tlsRemap->map.end()) return it->second;
    }
    return id;
}
}  // namespace detail

template <typename T>
class Ref {
public:
    constexpr Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* object) : id_(object ? object->id() : ObjectId{}) {}
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : id_(detail::remapped(other.id())) {}
    Ref(const Ref& other) : id_(detail::remapped(other.id_)) {}
    Ref& operator=(const Ref&) = default;

    // The object, or nullptr once it has been removed. Valid until the end of the frame in
    // which it is destroyed; do not keep the pointer across frames, keep the Ref.
    T* get() const { return static_cast<T*>(ObjectDb::instance().find(id_)); }
    explicit operator bool() const { return get() != nullptr; }

    // The same object seen as a derived type; empty when it is not one.
    template <typename U>
    Ref<U> as() const {
        return Ref<U>(dynamic_cast<U*>(get()));
    }

    ObjectId id() const { return id_; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    // Stale refs compare equal to nothing but themselves; compare against a live object with
    // refersTo.
    bool refersTo(const T* object) const { return object && id_ == object->id(); }

private:
    ObjectId id_;
};

}  // namespace pb
