#pragma once
// Why an exchange with the service gave no reply to take, as the transport
// (or, for a refusal, the request that reads the service's code) tells it.
// It travels in the request's reply (protocol/ServiceReply.h).

#include "platform/foundation/NSString.h"

struct ServiceFailure {
    enum class Kind {
        NoAnswer,       // no connection, a cut, an HTTP error, a reply that does not read, nothing sent
        TimedOut,       // no reply within the exchange's time
        TooLarge,       // a reply past the most an exchange takes
        NotTheService,  // something else answered in the service's place (a network's sign-in page)
        Refused,        // the service answered no, with its code
    };

    Kind kind = Kind::NoAnswer;
    // The service's code, for a refusal.
    NSString code;

    static ServiceFailure of(Kind kind) { return {kind, NSString()}; }
    static ServiceFailure refused(const NSString& code) { return {Kind::Refused, code}; }

    bool operator==(const ServiceFailure& other) const { return kind == other.kind && code == other.code; }
};
