#pragma once
// The per-type operations of a record type that the generic record code reaches virtually, so a
// type can change how its random picks are made.
#include <string>
#include <vector>

namespace Quorvane {

class Model {
public:
    virtual ~Model() = default;

    virtual bool Set(const std::string& key) = 0;
    virtual std::string RandKey() = 0;
    virtual std::string RandKey(const std::string& excludeKey) = 0;
    virtual std::string RandKey(const std::vector<std::string>& excludeKeys) = 0;
    virtual std::string FirstKey() = 0;
    virtual std::vector<std::string> Keys(const std::string& arg) = 0;
};

}  // namespace Quorvane
