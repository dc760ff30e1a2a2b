// What the operation tables share: an operation on a single-instance class, found
// through its Instance when called.
#pragma once

#include <string>
#include <vector>

#include "scene/Operations.h"

namespace quenlit {

template <class T, class F>
Operations::Fn On(F f) {
    return [f](const std::vector<std::string>& args) -> std::string {
        T* t = T::Instance();
        if (!t) return "no instance in this scene";
        return f(*t, args);
    };
}

template <class T, void (T::*Method)()>
void Operations::AddPlain(std::string name) {
    Add(std::move(name), On<T>([](T& t, const std::vector<std::string>& args) {
            if (!args.empty()) return std::string("takes no arguments");
            (t.*Method)();
            return std::string();
        }));
}

}  // namespace quenlit
