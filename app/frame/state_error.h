#pragma once

#include <stdexcept>
#include <string>

namespace torvel {

// A call made in a state that does not allow it (a service read before it was
// provided, a registration after the registry closed, ...).
class StateError : public std::logic_error {
public:
    explicit StateError(const std::string &message) : std::logic_error(message) {}
};

} // namespace torvel
