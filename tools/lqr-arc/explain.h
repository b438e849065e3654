// English explanations of the archive component's exceptions: lqr-arc prints one before the
// component's own (Japanese) text.
#pragma once
#include <string>

#include "arcerrors.h"

namespace lqr_arc {

// componentText: the exception's message in UTF-8.
std::string ExplainArchiverError(const EArchiver& e, const std::string& componentText);

}  // namespace lqr_arc
