#pragma once

// Our stand-in for the Authorization Services calls the installer makes.

#include <cstdint>
#include <cstdio>

extern "C" {

typedef std::int32_t OSStatus;
typedef std::uint32_t AuthorizationFlags;
typedef const char* AuthorizationString;
typedef struct AuthorizationOpaqueRef* AuthorizationRef;

enum : OSStatus {
    errAuthorizationSuccess = 0,
    errAuthorizationInvalidSet = -60001,
    errAuthorizationInvalidRef = -60002,
    errAuthorizationDenied = -60005,
    errAuthorizationCanceled = -60006,
    errAuthorizationInteractionNotAllowed = -60007,
    errAuthorizationInternal = -60008,
    errAuthorizationToolExecuteFailure = -60031,
};

enum : AuthorizationFlags {
    kAuthorizationFlagDefaults = 0,
    kAuthorizationFlagInteractionAllowed = 1 << 0,
    kAuthorizationFlagExtendRights = 1 << 1,
    kAuthorizationFlagPartialRights = 1 << 2,
    kAuthorizationFlagDestroyRights = 1 << 3,
    kAuthorizationFlagPreAuthorize = 1 << 4,
};

#define kAuthorizationRightExecute "system.privilege.admin"
#define kAuthorizationEmptyEnvironment nullptr

typedef struct {
    AuthorizationString name;
    std::size_t valueLength;
    void* value;
    std::uint32_t flags;
} AuthorizationItem;

typedef struct {
    std::uint32_t count;
    AuthorizationItem* items;
} AuthorizationItemSet;

typedef AuthorizationItemSet AuthorizationRights;
typedef AuthorizationItemSet AuthorizationEnvironment;

OSStatus AuthorizationCreate(const AuthorizationRights* rights, const AuthorizationEnvironment* environment,
                             AuthorizationFlags flags, AuthorizationRef* authorization);
OSStatus AuthorizationCopyRights(AuthorizationRef authorization, const AuthorizationRights* rights,
                                 const AuthorizationEnvironment* environment, AuthorizationFlags flags,
                                 AuthorizationRights** authorizedRights);
// Starts the tool with the arguments (a list ending with a null entry) and
// returns once it has started. With a pipe, the tool's standard output is
// readable there; the caller closes it and collects the tool's exit status.
OSStatus AuthorizationExecuteWithPrivileges(AuthorizationRef authorization, const char* pathToTool,
                                            AuthorizationFlags options, char* const* arguments,
                                            FILE** communicationsPipe);
OSStatus AuthorizationFree(AuthorizationRef authorization, AuthorizationFlags flags);

}
