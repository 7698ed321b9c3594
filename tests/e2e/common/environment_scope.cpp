#include "tests/e2e/common/environment_scope.h"

#include <algorithm>
#include <cstdlib>

namespace ost::e2e {

EnvironmentScope::~EnvironmentScope()
{
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void EnvironmentScope::set(const std::string& name, const std::string& value)
{
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void EnvironmentScope::unset(const std::string& name)
{
    remember(name);
    unsetenv(name.c_str());
}

void EnvironmentScope::remember(const std::string& name)
{
    if (std::any_of(saved_.begin(), saved_.end(), [&](const auto& entry) { return entry.first == name; }))
        return;
    const char* value = std::getenv(name.c_str());
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
}

}  // namespace ost::e2e
