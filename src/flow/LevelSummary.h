// The win panel's summary of the level just played, written when the panel opens: the money the
// level earned (the money manager's earned total, which a reload keeps), the best ball (the
// highest ball level the player owns: merges only ever raise it) and the game time played since
// the play scene started (a reload starts it again).
#pragma once

#include <string>
#include <vector>

#include "pb/core/Component.h"
#include "pb/math/Vector.h"

namespace pb {
class Image;
class Text;
}  // namespace pb

class LevelSummary : public pb::Behaviour<LevelSummary> {
public:
    struct Row {
        pb::Ref<pb::Text> label;
        pb::Ref<pb::Text> value;
    };
    Row earned, bestBall, time;
    pb::Ref<pb::Image> bestBallPicture;  // tinted in the best ball's colour
    std::vector<pb::Color> ballColors;   // entry L - 1: the colour of a level-L ball

    void OnEnable() override;

    // "0:07", "12:30", "1:02:03": whole seconds of game time.
    static std::string PlayTime(double seconds);
};
