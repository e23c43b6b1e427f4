#include "content/LayoutTypes.h"

#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "board/Handle.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Portal.h"
#include "board/PortalPatrent.h"
#include "board/Rope.h"
#include "content/Layers.h"
#include "content/Palette.h"
#include "content/Templates.h"
#include "effects/CameraBgSetter.h"
#include "pb/core/Engine.h"
#include "pb/core/Log.h"
#include "pb/physics/Collider.h"
#include "pb/render/MeshRenderer.h"
#include "pb/resources/Resources.h"
#include "tutorial/TutorialMarks.h"

namespace content {

namespace {

using nlohmann::json;

// A size or radius: a number of at most a million units (a board is a dozen); anything else
// throws, which costs the component and one log line.
float extent(const json& v) {
    const double d = v.get<double>();
    if (!(std::fabs(d) <= 1e6)) throw std::out_of_range("a size beyond a million units");
    return static_cast<float>(d);
}

pb::Vec3 vec(const json& j, pb::Vec3 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    return {extent(j[0]), extent(j[1]), j.size() > 2 ? extent(j[2]) : 0.0f};
}

// A whole-number field: `fallback` when it is absent, the number (a fraction cut off) when it
// fits an int; anything else throws, which costs the component and one log line.
int wholeNumber(const json& f, const char* name, int fallback) {
    const auto it = f.find(name);
    if (it == f.end()) return fallback;
    if (!it->is_number()) throw std::invalid_argument(std::string(name) + " is not a number");
    const double v = it->get<double>();
    if (!(v > INT_MIN - 1.0 && v < INT_MAX + 1.0))
        throw std::out_of_range(std::string(name) + " is beyond the whole numbers a layout takes");
    return it->is_number_float() ? static_cast<int>(v) : it->get<int>();
}

void look(pb::GameObject& go, pb::MeshShape shape, std::shared_ptr<pb::Material> material) {
    auto* mesh = go.addComponent<pb::MeshRenderer>();
    mesh->setShape(shape);
    mesh->setSharedMaterial(std::move(material));
}

// "Pins": {"pins": ["Pins/P0", ...]} — the pin list in its fixed order.
void makePins(pb::GameObject& go, const json& f, const pb::RefResolver& refs) {
    auto* pins = go.addComponent<Pins>();
    for (const auto& path : f.at("pins"))
        pins->pins.push_back(refs.object(path.get<std::string>()));
}

// "Pin": a pin the touch rays find, drawn as a stud.
void makePin(pb::GameObject& go, const json&, const pb::RefResolver&) {
    go.setTag("Pin");
    go.setLayer(layers::pin());
    go.addComponent<Pin>();
    go.addComponent<pb::SphereCollider>()->setRadius(0.42f);
    look(go, pb::MeshShape::Disc, palette::pin());
    go.transform()->setLocalScale({0.5f, 0.5f, 0.5f});
}

// "StartingRope": {"pin1": path, "pin2": path} — the board's own rope, standing on two pins.
void makeStartingRope(pb::GameObject& go, const json& f, const pb::RefResolver& refs) {
    pb::GameObject* p1 = refs.object(f.at("pin1").get<std::string>());
    pb::GameObject* p2 = refs.object(f.at("pin2").get<std::string>());
    if (!p1 || !p2) {
        pb::log::warn("layout: the starting rope names a pin that is not in the file");
        return;
    }
    pb::InstantiateArgs args;
    args.parent = go.transform();
    pb::GameObject* rope = pb::Instantiate(templates().rope.get(), args);
    rope->transform()->setLocalPosition({});
    Rope* r = rope->getComponent<Rope>();
    pb::GameObject* pins[2] = {p1, p2};
    for (int i = 0; i < 2; ++i) {
        pb::Transform* h = r->handles[static_cast<size_t>(i)].get();
        pb::Vec3 p = pins[i]->transform()->position();
        h->setPosition({p.x, p.y, 0});
        Handle* handle = h->gameObject()->getComponent<Handle>();
        handle->currentPin = pins[i];
        handle->firstSet = true;
    }
    layRopeRigs(*rope);
    // Whether the two objects are pins shows once every component of the file is made. A rope
    // on an object that is not a pin could never be saved or moved: it is left out.
    pb::Ref<pb::GameObject> a(p1), b(p2), made(rope);
    refs.defer([a, b, made] {
        Pin* pins[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i)
            if (pb::GameObject* g = (i == 0 ? a : b).get()) pins[i] = g->getComponent<Pin>();
        if (!pins[0] || !pins[1]) {
            pb::log::warn(
                "layout: the starting rope stands on an object that is not a pin; "
                "the rope is left out");
            if (pb::GameObject* r = made.get()) r->setActive(false);
            return;
        }
        for (Pin* p : pins) p->isFull = true;
    });
}

// "Obstacle": {"shape": "box"|"sphere", "size": [w, h]} — balls that strike it are lost to
// the queue for a moment.
void makeObstacle(pb::GameObject& go, const json& f, const pb::RefResolver&) {
    go.setTag("Obstacle");
    pb::Vec3 size = vec(f.value("size", json::array({1.0, 0.4})), {1, 0.4f, 0});
    // The size goes to the object's scale, so the look and the collider agree.
    if (f.value("shape", std::string("box")) == "sphere") {
        go.transform()->setLocalScale(pb::Vec3::one() * size.x);
        go.addComponent<pb::SphereCollider>()->setRadius(0.5f);
        look(go, pb::MeshShape::Sphere, palette::obstacle());
    } else {
        pb::Vec3 s = go.transform()->localScale();
        go.transform()->setLocalScale({s.x * size.x, s.y * size.y, s.z * 0.6f});
        go.addComponent<pb::BoxCollider>();
        look(go, pb::MeshShape::Cube, palette::obstacle());
    }
}

// "PortalPair": its two children "A" and "B" are the portals; each one's forward axis is the
// direction balls leave it.
void makePortalPair(pb::GameObject& go, const json& f, const pb::RefResolver&) {
    auto* pair = go.addComponent<PortalPatrent>();
    const float radius = f.contains("radius") ? extent(f["radius"]) : 0.6f;
    const char* names[2] = {"A", "B"};
    for (int i = 0; i < 2; ++i) {
        pb::Transform* t = go.transform()->find(names[i]);
        if (!t) {
            pb::log::warn("layout: a portal pair needs children named A and B");
            return;
        }
        pb::GameObject* p = t->gameObject();
        auto* trigger = p->addComponent<pb::SphereCollider>();
        trigger->setRadius(radius);
        trigger->setTrigger(true);
        p->addComponent<Portal>();
        look(*p, pb::MeshShape::Disc, palette::portal());
        pair->portals[static_cast<size_t>(i)] = t;
    }
}

// "Background": {"index": n} — the gradient of this layout.
void makeBackground(pb::GameObject& go, const json& f, const pb::RefResolver&) {
    go.addComponent<CameraBgSetter>()->index = wholeNumber(f, "index", 0);
}

// "TutorialMarks": {"handle": 1|2 (of the starting rope), "rope": path, "pins": [p1, p2, p3]}.
void makeTutorialMarks(pb::GameObject& go, const json& f, const pb::RefResolver& refs) {
    auto* marks = go.addComponent<TutorialMarks>();
    std::string rope = f.value("rope", std::string("StartingRope"));
    int handle = wholeNumber(f, "handle", 1);
    marks->stage1Handle = refs.object(rope + "/Rope/Handle" + std::to_string(handle == 2 ? 2 : 1));
    const json& pins = f.at("pins");
    for (size_t i = 0; i < 3 && i < pins.size(); ++i)
        marks->stagePins[i] = refs.object(pins[i].get<std::string>());
}

}  // namespace

void registerLayoutTypes() {
    pb::Resources& r = pb::engine().resources();
    r.registerComponent("Pins", makePins);
    r.registerComponent("Pin", makePin);
    r.registerComponent("StartingRope", makeStartingRope);
    r.registerComponent("Obstacle", makeObstacle);
    r.registerComponent("PortalPair", makePortalPair);
    r.registerComponent("Background", makeBackground);
    r.registerComponent("TutorialMarks", makeTutorialMarks);
}

}  // namespace content
