// The fault translator for mingw g++, which has no structured-exception
// translator: a vectored handler sees the fault first, keeps its record and
// context, and resumes the faulting thread in a function that writes the dump
// and throws, as if the faulting instruction had called it. The code is built
// with -fnon-call-exceptions, so the faulting frame's destructors run as the
// exception leaves it; throwing from the handler itself would skip them.

#include <windows.h>

#include "src/renderer/fault_translator.h"
#include "src/renderer/windows/crash_dump.h"

namespace {

thread_local bool translating = false;
thread_local EXCEPTION_RECORD faultRecord;
thread_local CONTEXT faultContext;

bool IsHardwareFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
        return true;
    default:
        // Stack overflows leave no stack to throw on; C++ exceptions and
        // debugger events are not faults.
        return false;
    }
}

[[noreturn]] void RaiseTranslatedFault()
{
    EXCEPTION_POINTERS pointers{&faultRecord, &faultContext};
    WriteCrashDump(faultRecord.ExceptionCode, &pointers);
}

LONG CALLBACK TranslateFault(EXCEPTION_POINTERS* fault)
{
    if (!translating || !IsHardwareFault(fault->ExceptionRecord->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    faultRecord = *fault->ExceptionRecord;
    faultContext = *fault->ContextRecord;
    // A call from the faulting instruction: its address, one byte in, is the
    // return address the unwinder looks up in the faulting frame.
    CONTEXT& context = *fault->ContextRecord;
    context.Rsp -= sizeof(DWORD64);
    *reinterpret_cast<DWORD64*>(context.Rsp) = context.Rip + 1;
    context.Rip = reinterpret_cast<DWORD64>(&RaiseTranslatedFault);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The handler lives in this module: it is removed when the module is
// unloaded, or every later exception of the host would call into nothing.
class HandlerRegistration {
public:
    HandlerRegistration() : handler(AddVectoredExceptionHandler(1, TranslateFault)) {}
    ~HandlerRegistration()
    {
        if (handler)
            RemoveVectoredExceptionHandler(handler);
    }
    HandlerRegistration(const HandlerRegistration&) = delete;
    HandlerRegistration& operator=(const HandlerRegistration&) = delete;

private:
    PVOID handler;
};

}  // namespace

void InstallFaultTranslator()
{
    // One handler for the process; it acts only on threads that asked.
    static HandlerRegistration registration;
    // The thread's copies are made now, not first inside the handler.
    faultRecord = EXCEPTION_RECORD{};
    faultContext = CONTEXT{};
    translating = true;
}
