#pragma once
// A home page's one-key command: lock or cut the device, or undo either.
// The device's status is read first and the command goes only to a device
// that is not offline; both run one after the other on the exchange's
// worker, so the page waits for neither.

#include <memory>

#include "exchange/SendHold.h"
#include "protocol/HomeInfo.h"

struct OneKeyCommand {
    enum class Kind { Lock, Cut };

    // What came: the status read, and the command's reply (not sent where
    // the status said the device is offline).
    struct Outcome {
        Replied<HomeInfoReturnMessage> status;
        Replied<MessageInfo> reply;
        // No status counts as online: the command was sent.
        bool offline() const;
    };

    Kind kind;
    bool undo;  // the device is locked or cut as the page shows it: the command undoes that

    bool lock() const { return kind == Kind::Lock; }
    // Runs on the worker.
    Outcome operator()() const;
    // What the button's hold names: one command per button on its way.
    SendHold::Request values() const { return {lock() ? "lock" : "cut"}; }
};
