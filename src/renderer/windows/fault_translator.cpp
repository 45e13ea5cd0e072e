// The fault translator for mingw g++, which has no structured-exception
// translator: a vectored handler sees the fault first, keeps its record and
// context, and resumes the faulting thread in a function that writes the dump
// and throws, as if the faulting instruction had called it. The code is built
// with -fnon-call-exceptions, so the faulting frame's destructors run as the
// exception leaves it; throwing from the handler itself would skip them.
//
// The handler is first in line for every exception of the process, so it
// passes on anything that is not a fault of this module's code on a thread
// that runs it now. It runs inside the fault's handling and allocates
// nothing: the thread's holder is found through a system thread-local slot
// (the compiler's thread_local allocates on a thread's first use).

#include <windows.h>

#include <cstdint>

#include "src/renderer/fault_translator.h"
#include "src/renderer/windows/crash_dump.h"

struct FaultTranslation::Fault {
    EXCEPTION_RECORD record;
    CONTEXT context;
};

namespace {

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

LONG CALLBACK TranslateFault(EXCEPTION_POINTERS* fault);

// The thread slot, this module's address range and the handler, made with the
// first holder. The handler lives in this module: it is removed when the
// module is unloaded, or every later exception of the host would call into
// nothing.
class Registration {
public:
    Registration()
    {
        HMODULE module = nullptr;
        if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                reinterpret_cast<LPCWSTR>(&TranslateFault), &module))
            return;
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const BYTE*>(module) + dos->e_lfanew);
        moduleStart = reinterpret_cast<std::uintptr_t>(module);
        moduleEnd = moduleStart + nt->OptionalHeader.SizeOfImage;
        slot = TlsAlloc();
        if (slot != TLS_OUT_OF_INDEXES)
            handler = AddVectoredExceptionHandler(1, TranslateFault);
    }
    ~Registration()
    {
        if (handler)
            RemoveVectoredExceptionHandler(handler);
        if (slot != TLS_OUT_OF_INDEXES)
            TlsFree(slot);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    bool Active() const { return handler != nullptr; }
    // The running thread's outermost holder's fault record, or none.
    FaultTranslation::Fault* Held() const { return static_cast<FaultTranslation::Fault*>(TlsGetValue(slot)); }
    void Hold(FaultTranslation::Fault* fault) const { TlsSetValue(slot, fault); }
    bool InModule(const void* address) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        return at >= moduleStart && at < moduleEnd;
    }

private:
    DWORD slot = TLS_OUT_OF_INDEXES;
    std::uintptr_t moduleStart = 0;
    std::uintptr_t moduleEnd = 0;
    PVOID handler = nullptr;
};

const Registration& Registered()
{
    static const Registration registration;
    return registration;
}

[[noreturn]] void RaiseTranslatedFault()
{
    FaultTranslation::Fault& fault = *Registered().Held();
    EXCEPTION_POINTERS pointers{&fault.record, &fault.context};
    WriteCrashDump(fault.record.ExceptionCode, &pointers);
}

LONG CALLBACK TranslateFault(EXCEPTION_POINTERS* fault)
{
    const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
    if (!IsHardwareFault(record.ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    const Registration& registration = Registered();
    if (!registration.InModule(record.ExceptionAddress))
        return EXCEPTION_CONTINUE_SEARCH;
    // Reading the slot clears the thread's last error, which the code that
    // handles the fault may still read.
    const DWORD lastError = GetLastError();
    FaultTranslation::Fault* held = registration.Held();
    SetLastError(lastError);
    if (held == nullptr)
        return EXCEPTION_CONTINUE_SEARCH;

    held->record = record;
    held->context = *fault->ContextRecord;
    // A call from the faulting instruction: its address, one byte in, is the
    // return address the unwinder looks up in the faulting frame.
    CONTEXT& context = *fault->ContextRecord;
    context.Rsp -= sizeof(DWORD64);
    *reinterpret_cast<DWORD64*>(context.Rsp) = context.Rip + 1;
    context.Rip = reinterpret_cast<DWORD64>(&RaiseTranslatedFault);
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

FaultTranslation::FaultTranslation()
{
    const Registration& registration = Registered();
    if (!registration.Active() || registration.Held() != nullptr)
        return;
    fault = std::make_unique<Fault>();
    registration.Hold(fault.get());
}

FaultTranslation::~FaultTranslation()
{
    if (fault)
        Registered().Hold(nullptr);
}
