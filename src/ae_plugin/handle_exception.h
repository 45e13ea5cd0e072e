#pragma once

#include <exception>
#include <string>

#include "ae_records.h"

// Tells the user about a failure that ended a host command; exception is none
// when what was raised is not a standard exception. Runs on the calling host
// thread and raises nothing.
void HandleException(const std::exception* exception, PF_InData* inData) noexcept;

// The error as the standard log stream carries it: the title and the text,
// each on a line of its own.
void WriteErrorToLog(const std::string& title, const std::string& text) noexcept;
