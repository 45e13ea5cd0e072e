#include "src/renderer/fault_translator.h"

void InstallFaultTranslator() {}
