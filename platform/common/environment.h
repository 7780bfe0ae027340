#pragma once
// The wiring of the stand-in machine (which directory is drive C:, which
// device is COM1) comes from environment variables; code takes it through
// this small interface so tests can hand in their own table.

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace beacons {

class Environment {
  public:
    using Lookup = std::function<std::optional<std::string>(const std::string&)>;

    explicit Environment(Lookup lookup) : lookup_(std::move(lookup)) {}

    // The process environment.
    static Environment process() {
        return Environment([](const std::string& name) -> std::optional<std::string> {
            const char* value = std::getenv(name.c_str());
            if (value == nullptr) {
                return std::nullopt;
            }
            return std::string(value);
        });
    }

    // A fixed table, for tests.
    static Environment fromMap(std::map<std::string, std::string> values) {
        return Environment(
            [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
                auto it = values.find(name);
                if (it == values.end()) {
                    return std::nullopt;
                }
                return it->second;
            });
    }

    std::optional<std::string> get(const std::string& name) const { return lookup_(name); }

  private:
    Lookup lookup_;
};

}  // namespace beacons
