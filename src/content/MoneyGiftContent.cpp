// The money gift's templates: the amount label that pops up in the middle of the screen, and
// the coins that stand round it and fly to the money icon.
#include "content/Palette.h"
#include "content/PlaySceneParts.h"
#include "content/UiBuilder.h"
#include "economy/IncrementalManager.h"
#include "pb/core/Engine.h"
#include "pb/ui/Image.h"
#include "pb/ui/RectTransform.h"
#include "pb/ui/Text.h"

namespace content {

namespace {

// Anchored in the middle of the manager's rectangle, so that the anchored positions of the
// gift are offsets from the middle of the screen.
pb::GameObject* centred(const char* name, pb::Vec2 size) {
    auto* root = pb::engine().createTemplate(name);
    auto* rt = root->addComponent<pb::RectTransform>();
    rt->setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rt->setSizeDelta(size);
    return root;
}

// A dark pill with the amount in gold beside a coin; the amount is the first child.
pb::GameObject* buildAmountLabel() {
    // Narrower than the coins' circle, so that none of them stands on it.
    auto* root = centred("GiftMoneyIndicator", {440, 140});
    ui::image(root, "pill", {0.1f, 0.08f, 0.28f, 0.9f}, false);
    auto* amount = ui::rect("Amount", root->transform(), {0.5f, 0.5f}, {45, 0}, {310, 130});
    pb::Text* text = ui::text(amount, "0", 80, palette::kGold);
    text->setBold(true);
    text->setOutline(palette::kTextRim, 4);
    auto* coin = ui::rect("Coin", root->transform(), {0, 0.5f}, {72, 0}, {96, 96});
    ui::image(coin, "coin", palette::kGold, false);
    return root;
}

pb::GameObject* buildCoin() {
    auto* root = centred("MoneyImage", {96, 96});
    ui::image(root, "coin", palette::kGold, false);
    return root;
}

struct Built {
    pb::Ref<pb::GameObject> label, coin;
};

}  // namespace

void buildMoneyGift(IncrementalManager* money) {
    static Built built;
    if (!built.label.get() || !built.coin.get()) {
        built.label = buildAmountLabel();
        built.coin = buildCoin();
    }
    money->giftMoneyIndicator = built.label;
    money->moneyImage = built.coin;
}

}  // namespace content
