#pragma once
// Why the latest exchange with the service failed, as the transport tells it.
//
// A request answers nil (or its empty record) for every failure alike; the
// kind is kept beside, per thread: each exchange notes its own on the thread
// that runs it, so exchanges on other threads never change it. A screen's
// worker hands the kind of its request on with the reply, and the main
// thread holds it while the reply is taken (`Scope`), so the step that
// chooses the failure's text reads it where it runs (app/AppText.h, `failureText`).

enum class ServiceFailure {
    None,           // the service answered (what it said is the caller's to judge)
    NoAnswer,       // no connection, a cut, an HTTP error or a reply that does not read
    TimedOut,       // no reply within the exchange's time
    TooLarge,       // a reply past the most an exchange takes
    NotTheService,  // something else answered in the service's place (a network's sign-in page)
};

class ServiceFailures {
public:
    // The kind of the calling thread's latest exchange; None before any.
    static ServiceFailure latest();
    // The transport: the outcome of an exchange of the calling thread.
    static void note(ServiceFailure failure);

    // Holds a kind handed over from another thread for the calling thread
    // while it lives, then puts back what was there.
    class Scope {
    public:
        explicit Scope(ServiceFailure failure);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ServiceFailure previous_;
    };
};
