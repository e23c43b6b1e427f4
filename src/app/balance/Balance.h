// `pinbounce balance`: the designer's balancing simulator (docs/balance.md). It plays levels
// headless with the bot in parallel processes of the executable, each from its real starting
// state, and writes a report and charts of how long each level took and what was bought.
#pragma once

#include <string>
#include <vector>

namespace app::balance {

// `args` are the arguments after "balance"; returns the exit status.
int run(const std::vector<std::string>& args);

}  // namespace app::balance
