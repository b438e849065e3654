/*
 * ScratchPrefix points $WINEPREFIX at a fresh folder and restores the old value on destruction.
 * root_ is built first and destroyed last, so the variable is restored before the folder is
 * removed.
 */
#include "test_prefix.h"

#include <cstdlib>

namespace lqrtest {

ScratchPrefix::ScratchPrefix(const std::string& stem, PrefixAt at, std::function<void()> on_change)
    : root_(stem), on_change_(std::move(on_change)) {
  prefix_ = at == PrefixAt::Subfolder ? root_.path() / "prefix" : root_.path();
  if (const char* old = std::getenv("WINEPREFIX")) previous_ = old;
  setenv("WINEPREFIX", prefix_.c_str(), 1);
  if (on_change_) on_change_();
}

ScratchPrefix::~ScratchPrefix() {
  // A variable that was unset before is unset again rather than left empty.
  if (previous_)
    setenv("WINEPREFIX", previous_->c_str(), 1);
  else
    unsetenv("WINEPREFIX");
  if (on_change_) on_change_();
}

}  // namespace lqrtest
