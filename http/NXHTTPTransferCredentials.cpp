// The transfer's side of a challenge: acting on what the request's
// authentication decides, handing the request to whoever supplies
// credentials (its delegate or queue, or the authentication dialog) and
// waiting for them on the request's own run loop.

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSClock.h"
#include "platform/foundation/NSThread.h"

namespace {

std::mutex gPresenterLock;
NXHTTPTransfer::DialogPresenter gPresenter;

NXHTTPTransfer::DialogPresenter dialogPresenter()
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    return gPresenter;
}

std::shared_ptr<NSError> errorOf(const NXHTTPAuthentication::Answer& answer)
{
    return NXHTTPRequest::errorWithCode(answer.error, answer.description);
}

}  // namespace

void NXHTTPTransfer::setDialogPresenter(DialogPresenter presenter)
{
    std::lock_guard<std::mutex> lock(gPresenterLock);
    gPresenter = presenter;
}

NXHTTPAuthentication::Place NXHTTPTransfer::place(std::shared_ptr<NSURL> url) const
{
    return {std::move(url), request_.proxyHost(), request_.proxyPort()};
}

void NXHTTPTransfer::answerChallenge()
{
    // Held until the answer is acted on: the request neither fails nor is
    // cancelled meanwhile.
    std::lock_guard lock(owner_.cancelledLock());
    if (request_.error() || request_.isCancelled()) return;
    const bool proxy = parts_.authentication.authenticationNeeded() == 2;
    const auto presenter = dialogPresenter();
    auto main = request_.mainRequest();
    using Answer = NXHTTPAuthentication::Answer;
    Answer answer = parts_.authentication.answerChallenge({
        .place = place(request_.url()),
        .message = message_,
        .main = main ? &main->authentication() : nullptr,
        .delegateAnswers = delegateAnswersCredentials(proxy),
        .dialogCanPresent = presenter.present && presenter.canPresent && presenter.canPresent(),
    });
    switch (answer.next) {
    case Answer::Retry:
        cancelLoad();
        return startRequest(request_.url());
    case Answer::Fail:
        cancelLoad();
        return owner_.failWithError(errorOf(answer));
    case Answer::AskDelegate:
    case Answer::ShowDialog:
        // No time-out runs while nobody is expected to answer; a refusal
        // read stays while someone is asked.
        if (answer.refused) forgetActivity();
        else cancelLoad();
        waitForCredentials();
        if (answer.next == Answer::AskDelegate) return askDelegateForCredentials(proxy);
        NSThread::performBlockOnMainThread([me = owner_.self(), present = presenter.present] { present(me); },
                                           NSThread::isMainThread());
        return;
    }
}

// The request's delegate is asked, or its queue when it has none.
bool NXHTTPTransfer::delegateAnswersCredentials(bool proxy) const
{
    auto target = request_.delegate();
    if (!target) target = request_.queue();
    if (!target) return false;
    if (proxy) {
        auto* d = dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(target.get());
        return d && d->answersProxyAuthenticationNeeded();
    }
    auto* d = dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(target.get());
    return d && d->answersAuthenticationNeeded();
}

void NXHTTPTransfer::askDelegateForCredentials(bool proxy)
{
    auto target = request_.delegate();
    if (!target) target = request_.queue();
    std::weak_ptr<NSObject> weak = target;
    NSThread::performBlockOnMainThread(
        [me = owner_.self(), weak, proxy] {
            auto t = weak.lock();
            if (!t) return me->cancelAuthentication();  // nobody is left to answer
            if (proxy)
                dynamic_cast<NXHTTPRequestProxyAuthenticationDelegate*>(t.get())->proxyAuthenticationNeededForRequest(me.get());
            else dynamic_cast<NXHTTPRequestAuthenticationDelegate*>(t.get())->authenticationNeededForRequest(me.get());
        },
        NSThread::isMainThread());
}

// The request runs on while it waits (so it can still be cancelled); its run
// loop waits on this source until retryUsingSuppliedCredentials or
// cancelAuthentication comes back.
void NXHTTPTransfer::waitForCredentials()
{
    complete_ = false;
    awaitingCredentials_ = true;
    credentialsWaitStartTime_ = NSClock::monotonic();
    credentialsWait_ = NSRunLoopSource::sourceWithHandler([] {});
    runLoop()->addSource(credentialsWait_, request_.runLoopMode());
}

void NXHTTPTransfer::endCredentialsWait()
{
    awaitingCredentials_ = false;
    const double waited = credentialsWaitStartTime_ > 0 ? NSClock::monotonic() - credentialsWaitStartTime_ : 0;
    credentialsWaitStartTime_ = 0;
    if (credentialsWait_) credentialsWait_->invalidate();
    credentialsWait_.reset();
    // Someone's time to answer is not the transfer's.
    leaveOutWait(waited);
}

bool NXHTTPTransfer::stillAwaitingCredentials()
{
    // The wait begins and ends on the request's own thread, the one that
    // asks: while none is awaited, the answer needs no lock.
    if (!awaitingCredentials_) return false;
    std::lock_guard lock(owner_.cancelledLock());
    if (awaitingCredentials_ && (request_.error() || request_.isCancelled())) endCredentialsWait();
    return awaitingCredentials_;
}

void NXHTTPTransfer::resumeAfterCredentials(bool supplied)
{
    auto loop = runLoop();
    if (!loop) return;
    // The request is kept alive, and with it this transfer, until the block has run.
    loop->performBlock(
        [me = owner_.self(), this, supplied] {
            endCredentialsWait();
            if (supplied) answerChallenge();
            else owner_.failWithError(errorOf({}));
        },
        {request_.runLoopMode()});
}
