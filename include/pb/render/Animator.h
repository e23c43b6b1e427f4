// Named animation states and integer parameters; the renderer and game code read which state
// plays and how far it is.
//
// The first state added is the default and plays from the start. Play(name) restarts a state
// from its beginning. normalizedTime() is the played time divided by the state's duration,
// advanced by game time each Update, but not in the frame of a Play (a state played in frame
// N reads 0 through frame N and k * dt / duration k frames later). A looping state keeps
// counting past 1 (2.5: twice round and half way). A non-looping state plays until its time
// reaches 1, then the default state starts again from 0; a non-looping default state stops at
// its end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pb/core/Component.h"

namespace pb {

class Animator : public Behaviour<Animator> {
public:
    // A state of that name already there is replaced.
    void addState(std::string name, float durationSeconds, bool loop);
    bool hasState(std::string_view name) const { return find(name) >= 0; }

    // An unknown name is logged and the current state goes on.
    void Play(std::string_view name);
    // Empty while no state was added.
    const std::string& currentState() const;
    float normalizedTime() const { return static_cast<float>(normalizedTime_); }
    // The state is the current one and has not finished.
    bool isPlaying(std::string_view name) const;

    void SetInteger(std::string_view name, int value);
    // 0 for a parameter never set.
    int GetInteger(std::string_view name) const;

    // Multiplies the game time the states advance by; 0 holds them.
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

    void Update() override;

private:
    struct State {
        std::string name;
        float duration = 0;
        bool loop = false;
    };
    int find(std::string_view name) const;
    void start(int index);

    std::vector<State> states_;
    int current_ = -1;
    double normalizedTime_ = 0;
    uint64_t playFrame_ = 0;  // frame of the last Play: no advance in it
    float speed_ = 1;
    std::map<std::string, int, std::less<>> integers_;
};

}  // namespace pb
