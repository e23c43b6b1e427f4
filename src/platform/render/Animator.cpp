#include "pb/render/Animator.h"

#include "pb/core/Engine.h"
#include "pb/core/Log.h"

namespace pb {

namespace {
uint64_t currentFrame() {
    return Engine::current() ? engine().time().frameCount() : 0;
}
}  // namespace

int Animator::find(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == name) return static_cast<int>(i);
    return -1;
}

void Animator::addState(std::string name, float durationSeconds, bool loop) {
    if (durationSeconds < 0) {
        log::warn("animation state '" + name + "' has a negative duration; it takes none");
        durationSeconds = 0;
    }
    State s{std::move(name), durationSeconds, loop};
    if (int i = find(s.name); i >= 0) {
        states_[static_cast<size_t>(i)] = std::move(s);
        return;
    }
    states_.push_back(std::move(s));
    if (current_ < 0) {
        current_ = 0;
        normalizedTime_ = 0;
    }
}

void Animator::start(int index) {
    current_ = index;
    normalizedTime_ = 0;
    playFrame_ = currentFrame();
}

void Animator::Play(std::string_view name) {
    int i = find(name);
    if (i < 0) {
        std::string known = current_ >= 0 ? states_[static_cast<size_t>(current_)].name : "none";
        log::warn("animator on '" + (gameObject() ? gameObject()->name() : std::string("?")) +
                  "' has no state '" + std::string(name) + "'; '" + known + "' goes on");
        return;
    }
    start(i);
}

const std::string& Animator::currentState() const {
    static const std::string kNone;
    return current_ >= 0 ? states_[static_cast<size_t>(current_)].name : kNone;
}

bool Animator::isPlaying(std::string_view name) const {
    if (current_ < 0) return false;
    const State& s = states_[static_cast<size_t>(current_)];
    return s.name == name && (s.loop || normalizedTime_ < 1);
}

void Animator::SetInteger(std::string_view name, int value) {
    auto it = integers_.find(name);
    if (it == integers_.end())
        integers_.emplace(std::string(name), value);
    else
        it->second = value;
}

int Animator::GetInteger(std::string_view name) const {
    auto it = integers_.find(name);
    return it == integers_.end() ? 0 : it->second;
}

void Animator::Update() {
    if (current_ < 0 || playFrame_ == currentFrame()) return;
    const State& s = states_[static_cast<size_t>(current_)];
    const double dt = engine().time().deltaTimeExact() * speed_;
    if (s.duration <= 0)
        normalizedTime_ = s.loop ? 0 : 1;
    else
        normalizedTime_ += dt / s.duration;
    if (s.loop || normalizedTime_ < 1) return;
    if (current_ == 0) {
        normalizedTime_ = 1;  // the default state holds its last pose
        return;
    }
    start(0);
}

}  // namespace pb
