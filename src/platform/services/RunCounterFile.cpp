// The desktop's run counter: the file `runs` of the data folder, replaced through a temporary
// file and a rename.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/services/RunCounter.h"

namespace pb::runcounter {
namespace fs = std::filesystem;

namespace {

fs::path fileOf(const std::string& dataDir) {
    return fs::path(dataDir) / "runs";
}

}  // namespace

std::string where(const std::string& dataDir) {
    return fileOf(dataDir).string();
}

std::optional<std::string> read(const std::string& dataDir, bool& readable) {
    readable = true;
    const fs::path file = fileOf(dataDir);
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        readable = false;
        return std::nullopt;
    }
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write(const std::string& dataDir, std::string_view text) {
    const fs::path file = fileOf(dataDir);
    fs::path temp = file;
    temp += ".tmp";
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            // A full disk: the temporary file is not left behind.
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace pb::runcounter
