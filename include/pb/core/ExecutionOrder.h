// The order in which the engine calls component types: Awake/OnEnable at scene load and
// Instantiate, Start, FixedUpdate, Update and LateUpdate all follow it; lower runs first,
// types not listed run at 0, and within one type components run in creation order.
// The game writes its whole table in one place at start-up.
#pragma once

#include <typeindex>
#include <typeinfo>

namespace pb::executionOrder {

void set(std::type_index type, int order);
int get(std::type_index type);
void clear();

template <typename T>
void set(int order) {
    set(std::type_index(typeid(T)), order);
}

}  // namespace pb::executionOrder
