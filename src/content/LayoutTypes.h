// The component types a level layout file may hold, registered with the resource loader.
#pragma once

namespace content {
void registerLayoutTypes();
}
