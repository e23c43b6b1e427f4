// A list of handlers that a service calls when something happens (initialised, closed...).
// Handlers run on the main thread, in the order they were connected.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace pb {

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    // Returns a token for disconnect().
    uint64_t connect(Handler h) {
        handlers_.push_back({++lastId_, std::move(h)});
        return lastId_;
    }
    void disconnect(uint64_t token) {
        std::erase_if(handlers_, [token](const auto& e) { return e.first == token; });
    }
    void clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }
    // Handlers connected while emitting are called from the next emit on.
    void emit(Args... args) const {
        auto copy = handlers_;
        for (auto& [id, h] : copy) h(args...);
    }

private:
    std::vector<std::pair<uint64_t, Handler>> handlers_;
    uint64_t lastId_ = 0;
};

}  // namespace pb
