#include "content/ExecutionOrder.h"

#include "balls/BallThrower.h"
#include "board/BoardFraming.h"
#include "board/Pin.h"
#include "board/Pins.h"
#include "board/Rope.h"
#include "economy/IncrementalManager.h"
#include "economy/ScreenTextManager.h"
#include "flow/GameManager.h"
#include "flow/ReferansHolder.h"
#include "flow/RemoteManager.h"
#include "flow/SceneManagement.h"
#include "offers/AdManager.h"
#include "offers/PopUpManager.h"
#include "pb/core/ExecutionOrder.h"

namespace content {

void registerExecutionOrder() {
    using pb::executionOrder::set;
    // The camera frames the board before anything starts or casts a ray through it.
    set<BoardFraming>(-1100);
    // The settings holder and the registry come first: everything else reads them.
    set<RemoteManager>(-1000);
    set<AdManager>(-950);
    set<ReferansHolder>(-900);
    // The pin list before any pin or rope, the pins before the ropes: a rope reads its pins'
    // positions when it starts.
    set<Pins>(-850);
    set<Pin>(-800);
    // The layout is built and the prices handed over at the creation of SceneManagement.
    set<SceneManagement>(-700);
    // The win panel and the offer switch exist before the money manager starts: a stage bar
    // already full at start completes the level at once.
    set<GameManager>(-600);
    set<PopUpManager>(-600);
    // Notices can be shown from the first Start on.
    set<ScreenTextManager>(-550);
    // The money manager sets the rope count that the thrower then lowers by the ropes it
    // restores.
    set<IncrementalManager>(-500);
    set<BallThrower>(-400);
    set<Rope>(-300);
}

}  // namespace content
