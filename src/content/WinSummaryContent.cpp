// The win panel's summary: three rows on its card between the title and the button, each a
// label and its figure on a dark pill, the best ball's row with the ball in its colour.
#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "flow/LevelSummary.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"

namespace content {

namespace {

constexpr float kRowWidth = 700, kRowHeight = 110, kRowStep = 130;

LevelSummary::Row row(pb::Transform* summary, const char* name, int index) {
    auto* r = ui::rect(name, summary, {0.5f, 1}, {0, -kRowHeight / 2 - kRowStep * index},
                       {kRowWidth, kRowHeight});
    ui::image(r, "pill", palette::kPriceBg, false);
    auto* label = ui::rect("Label", r->transform(), {0, 0.5f}, {200, 0}, {330, 90});
    auto* value = ui::rect("Value", r->transform(), {1, 0.5f}, {-160, 0}, {270, 90});
    LevelSummary::Row texts;
    texts.label = ui::text(label, "", 44, pb::Color::white(), pb::HAlign::Left);
    texts.value = ui::text(value, "", 52, palette::kGold, pb::HAlign::Right);
    return texts;
}

}  // namespace

void buildWinSummary(pb::GameObject* winPanel) {
    pb::Transform* card = winPanel->transform()->find("Card");
    if (!card) return;
    // The card grows to make room for the rows; its title and button keep to its edges.
    auto* cardRect = card->gameObject()->getComponent<pb::RectTransform>();
    cardRect->setSizeDelta({cardRect->sizeDelta().x, 940});
    auto* summary = ui::rect("Summary", card, {0.5f, 0.5f}, {0, 30}, {kRowWidth, 370});
    auto* levelSummary = winPanel->addComponent<LevelSummary>();
    levelSummary->earned = row(summary->transform(), "Earned", 0);
    levelSummary->bestBall = row(summary->transform(), "BestBall", 1);
    levelSummary->time = row(summary->transform(), "Time", 2);
    pb::Transform* ballRow = summary->transform()->find("BestBall");
    auto* ball = ui::rect("Ball", ballRow, {1, 0.5f}, {-250, 0}, {84, 84});
    levelSummary->bestBallPicture = ui::image(ball, "ball_picture", pb::Color::white(), false);
    for (int level = 1; level <= 10; ++level)
        levelSummary->ballColors.push_back(palette::ballColor(level));
}

}  // namespace content
