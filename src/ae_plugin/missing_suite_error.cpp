#include <string>

#include "aegp_suite_handler.h"
#include "qvsdk/utils/qv_exception.h"

// The caller never goes on without the suite: the command fails and the user
// learns which suite the host lacks.
void AEGP_SuiteHandler::MissingSuiteError(const char* name, std::int32_t version)
{
    throw qv_exception("The host does not provide the suite \"" + std::string(name) +
                       "\" version " + std::to_string(version) + ".");
}
