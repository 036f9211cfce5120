// Linked into every GUI test: the process is prepared as the program prepares itself (the web engine's
// sandbox is off only when running as root) before the test's application object exists.

#include "app/TQuillonApplication.h"

namespace {

const bool EnvironmentPrepared = [] {
    TQuillonApplication::PrepareEnvironment();
    return true;
}();

} // namespace
