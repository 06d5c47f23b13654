#pragma once
// Framework objects are reference counted: a Ref is a counted handle that may
// be nil, released with its last holder.
#include <memory>

namespace fw {

template <class T>
using Ref = std::shared_ptr<T>;

}  // namespace fw
