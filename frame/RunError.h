#pragma once
#include <stdexcept>
#include <string>

namespace tessavo {

/// A failure that ends a run: a field that is not a number, a file that cannot
/// be opened or decoded, a buffer that cannot be had. The message names the
/// field or the file, the operation and the library's own words, ready to be
/// shown to the user as it stands.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace tessavo
