// The one table of which component types run first (lower first; unlisted types at 0).
#pragma once

namespace content {
void registerExecutionOrder();
}
