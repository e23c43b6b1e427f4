// Where the event log keeps its run counter, the number of runs of a data folder. The build
// links one form: the desktop's (services/RunCounterFile.cpp) is the data folder's file `runs`;
// the web's (backends/web/WebRunCounter.cpp) is an entry of the browser's storage beside the
// preference snapshot, since the web's data folder lives in the page's memory and ends with it.
// The event log reads and checks the text; these only carry it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pb::runcounter {

// Where the counter of `dataDir` is kept, for log lines.
std::string where(const std::string& dataDir);

// The counter's text, nullopt when there is none yet; `readable` false (with nullopt) when it
// is there but cannot be read.
std::optional<std::string> read(const std::string& dataDir, bool& readable);

// Replaces the counter's text whole (never half a number); false when it cannot be written.
bool write(const std::string& dataDir, std::string_view text);

}  // namespace pb::runcounter
