/*
 * Keeps component types in two maps that share the same heap-allocated entries: one by registered
 * name, for making components, and one by C++ type, for naming a live component and finding its
 * bindable methods. Register fills both, and the lookups only read them. Entries are not freed, so
 * the pointer FindMethod returns stays valid.
 */
#include "platform/scene/Registry.h"

#include <typeinfo>

#include "platform/scene/Component.h"

namespace Quorvane::Engine {
namespace {
struct Entry {
    std::string name;
    std::type_index type;
    Registry::Factory factory;
    std::map<std::string, Registry::Method> methods;
};
struct Tables {
    std::map<std::string, Entry*> byName;
    std::map<std::type_index, Entry*> byType;
};
Tables& T() {
    static Tables* t = new Tables();  // lives for the process; static initialisers register into it
    return *t;
}
}  // namespace

void Registry::Register(const std::string& name, std::type_index type, Factory factory,
                        std::vector<std::pair<std::string, Method>> methods) {
    auto* e = new Entry{name, type, std::move(factory), {}};
    for (auto& [n, m] : methods) e->methods[n] = std::move(m);
    // A second registration under the same name replaces the first here, while emplace below keeps
    // the first entry of a type. A type registered under two names can be made by either, but
    // NameOf reports the earlier one.
    T().byName[name] = e;
    T().byType.emplace(type, e);
}

std::unique_ptr<Component> Registry::Create(const std::string& name) {
    auto it = T().byName.find(name);
    if (it == T().byName.end()) return nullptr;
    return it->second->factory();
}

bool Registry::Has(const std::string& name) { return T().byName.count(name) > 0; }

std::string Registry::NameOf(const Component& c) {
    auto it = T().byType.find(std::type_index(typeid(c)));
    return it != T().byType.end() ? it->second->name : typeid(c).name();
}

const Registry::Method* Registry::FindMethod(const Component& c, const std::string& method) {
    auto it = T().byType.find(std::type_index(typeid(c)));
    if (it == T().byType.end()) return nullptr;
    auto m = it->second->methods.find(method);
    return m != it->second->methods.end() ? &m->second : nullptr;
}

std::vector<std::string> Registry::Names() {
    std::vector<std::string> out;
    for (auto& [n, e] : T().byName) out.push_back(n);
    return out;
}

}  // namespace Quorvane::Engine
