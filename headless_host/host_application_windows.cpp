#include "host_application.h"

namespace headless {

void StartHostApplication() {}

}  // namespace headless
