// --option NAME=VALUE: sets one property of TArchiverOptions by its published name.
#pragma once
#include <string>

#include "archiveroptions.h"

namespace lqr_arc {

// UsageError for an unknown name or a value the property cannot take. jx gains one line.
void SetOption(TArchiverOptions& options, const std::string& name, const std::string& value);

}  // namespace lqr_arc
