/*
 * Reads the device status, then sends the quick command chosen by kind and undo, unless the status
 * says offline.
 */
#include "app/OneKeyCommand.h"

#include "protocol/MessageExchange.h"

bool OneKeyCommand::Outcome::offline() const { return status && status->isOnline() == NSString("0"); }

OneKeyCommand::Outcome OneKeyCommand::operator()() const
{
    auto home = HomeInfo::init();
    // Starts as not sent, so the offline return needs no further step.
    Outcome outcome{home->homeInfo(), MessageExchange::notSent()};
    if (outcome.offline()) return outcome;
    if (lock())
        outcome.reply = undo ? home->cancelLockQuick() : home->lockQuick();
    else
        outcome.reply = undo ? home->cancelCutQuick() : home->cutQuick();
    return outcome;
}
