#pragma once
// The errors a request ends with: their domain and codes
// (NXHTTPRequest::errorWithCode makes them).

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"

extern const NSString NXHTTPRequestErrorDomain;

enum NXNetworkErrorType : NSInteger {
    NXConnectionFailureErrorType = 1,
    NXRequestTimedOutErrorType = 2,
    NXAuthenticationErrorType = 3,
    NXRequestCancelledErrorType = 4,
    NXUnableToCreateRequestErrorType = 5,
    NXInternalErrorWhileBuildingRequestType = 6,
    NXInternalErrorWhileApplyingCredentialsType = 7,
    NXFileManagementError = 8,
    NXTooMuchRedirectionErrorType = 9,
    NXUnhandledExceptionError = 10,
    NXResponseTooLargeErrorType = 11,
};
