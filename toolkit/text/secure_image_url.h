#pragma once

#include <QString>

#include <optional>

// The address of a remote image as it may be loaded: `address` when it is a valid https address
// with a host, fully encoded; "" otherwise (none, empty, another scheme, no host, not an address),
// which the views show as their placeholder.
QString secureImageUrl(const std::optional<QString> &address);
