/*
 * Translates no faults here: the state is empty and both special members are defaulted.
 */
#include "src/renderer/fault_translator.h"

struct FaultTranslation::Fault {};

FaultTranslation::FaultTranslation() = default;

FaultTranslation::~FaultTranslation() = default;
