/*
 * Holds one process-wide table from type to integer order; setting a type again overwrites its
 * entry, and a type without one reads as 0.
 */
#include "pb/core/ExecutionOrder.h"

#include <unordered_map>

namespace pb::executionOrder {
namespace {
std::unordered_map<std::type_index, int>& table() {
    static std::unordered_map<std::type_index, int> t;
    return t;
}
}  // namespace

void set(std::type_index type, int order) {
    table()[type] = order;
}

int get(std::type_index type) {
    auto it = table().find(type);
    return it == table().end() ? 0 : it->second;
}

void clear() {
    table().clear();
}

}  // namespace pb::executionOrder
