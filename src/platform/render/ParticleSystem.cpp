#include "pb/render/ParticleSystem.h"

#include "pb/core/Engine.h"

namespace pb {

void ParticleSystem::Play() {
    playing_ = true;
    playedAt_ = engine().time().time();
    ++playCount_;
}

bool ParticleSystem::isPlaying() const {
    return playing_ && engine().time().time() - playedAt_ < static_cast<double>(duration_);
}

float ParticleSystem::elapsed() const {
    return isPlaying() ? static_cast<float>(engine().time().time() - playedAt_) : 0.0f;
}

}  // namespace pb
