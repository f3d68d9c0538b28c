// The authentication dialog: shown on the main thread for a challenge nothing
// else answers, one at a time, its credentials handed to every waiting
// request for the same place; cancel fails those only; headless there is none.

#include <gtest/gtest.h>

#include "http/NXHTTPRequest.h"
#include "platform/foundation/NSThread.h"
#include "platform/testing/NXUITestDriver.h"
#include "platform/uikit/UIDevice.h"
#include "tests/http/ForgetCredentials.h"
#include "tools/snapshot/Snapshot.h"
#include "tools/testserver/AuthenticatingProxy.h"
#include "ui/NXAuthenticationDialog.h"

using testserver::AuthenticatingProxy;
using testserver::Connection;
using testserver::Request;
using testserver::Server;

namespace {

// Plays the user against local test servers: a test starts a request, waits for the dialog, types,
// presses a button, then waits for the request to end. The current dialog and the waiting list are
// reached through static calls, so they belong to the whole program; TearDown empties them for the
// next test. typeCredentials and press act on whichever dialog is current, so startAndAwaitDialog
// has to come first. Asynchronous requests move on while the driver pumps, which is why the
// helpers poll a condition instead of checking it once.
class NXAuthenticationDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Credentials remembered from an earlier test could answer the challenge by themselves,
        // and the test would then wait for a dialog that never comes.
        forgetCredentials();
        NXAuthenticationDialog::install();
    }
    // Cancelling one dialog can bring up the next for a waiting request, hence the loop. The order
    // matters: dialogs go first so that requests held by them can end, then their threads are
    // joined, and credentials are forgotten last, after those requests have had their chance to
    // store some.
    void TearDown() override
    {
        // No dialog may outlive its test.
        while (auto d = NXAuthenticationDialog::currentDialog()) d->cancelAuthenticationFromDialog();
        // The condition never holds, so this pumps for the full 0.05 and lets work still queued by
        // the cancellations run.
        driver.pumpUntil([] { return false; }, 0.05);
        EXPECT_TRUE(NSThread::joinDetachedThreads(10));
        forgetCredentials();
    }

    // The site names in the URLs need no real host: the request connects to the proxy on the
    // loopback address, and the proxy answers in the site's place.
    std::shared_ptr<NXHTTPRequest> through(AuthenticatingProxy& proxy, const std::string& url)
    {
        auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(url)));
        r->setProxyHost("127.0.0.1");
        r->setProxyPort(proxy.port());
        return r;
    }

    // Starts the request and waits until the dialog shows or holds it.
    void startAndAwaitDialog(const std::shared_ptr<NXHTTPRequest>& r, size_t waitingAfter = 0)
    {
        r->startAsynchronous();
        // Either r owns the current dialog, or the waiting list has reached waitingAfter. With a's
        // dialog up, starting b with 1 ends once b is queued, and c with 2 once both are. The
        // default 0 suits a request that gets the dialog itself; behind another's dialog an empty
        // list would satisfy it before r was queued.
        ASSERT_TRUE(driver.pumpUntil([&] {
            auto d = NXAuthenticationDialog::currentDialog();
            return d && (d->request() == r || NXAuthenticationDialog::waitingRequests().size() == waitingAfter);
        }));
        driver.letSlidesEnd();  // the dialog has come up
    }

    // Finished covers failure and cancellation as well as success, so callers check the error or
    // response afterwards.
    bool finished(std::initializer_list<std::shared_ptr<NXHTTPRequest>> requests)
    {
        return driver.pumpUntil([&] {
            for (const auto& r : requests)
                if (!r->isFinished()) return false;
            return true;
        });
    }

    std::shared_ptr<NXAuthenticationDialog> dialog() const { return NXAuthenticationDialog::currentDialog(); }

    // Fills the two fields common to both kinds of form; the NTLM test types its domain
    // separately.
    void typeCredentials(const char* user, const char* password)
    {
        auto d = dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->usernameField(), nullptr);
        EXPECT_TRUE(driver.type(d->usernameField(), user));
        EXPECT_TRUE(driver.type(d->passwordField(), password));
    }

    // True taps the right-hand item, which submits the typed text; false taps the left-hand one,
    // which cancels.
    void press(bool login)
    {
        auto d = dialog();
        ASSERT_NE(d, nullptr);
        UINavigationItem* item = d->navigationBar()->topItem();
        EXPECT_TRUE(driver.tapBarButtonItem(login ? item->rightBarButtonItem.get() : item->leftBarButtonItem.get()));
        // The dialog slides away; the next one comes once it has gone.
        driver.letSlidesEnd();
    }

    NXUITestDriver driver;
};

}  // namespace

TEST_F(NXAuthenticationDialogTest, OneLoginRetriesEveryRequestToTheSameProxy)
{
    AuthenticatingProxy proxy;
    // Two sites behind one proxy: the proxy's credentials serve both.
    auto a = through(proxy, "http://site-a.test/one");
    auto b = through(proxy, "http://site-b.test/two");
    startAndAwaitDialog(a);
    startAndAwaitDialog(b, 1);
    auto d = dialog();
    EXPECT_EQ(d->request(), a);
    EXPECT_EQ(d->type(), NXAuthenticationDialog::Proxy);
    EXPECT_EQ(d->navigationBar()->topItem()->title, "127.0.0.1");
    EXPECT_EQ(d->navigationBar()->topItem()->prompt, "Login to this secure proxy server.");
    EXPECT_EQ(d->tableView()->numberOfSections(), 1);
    EXPECT_EQ(d->usernameField()->placeholder, "User");
    EXPECT_TRUE(d->passwordField()->secureTextEntry);
    EXPECT_EQ(d->usernameField()->autocapitalizationType, UITextAutocapitalizationTypeNone);
    EXPECT_EQ(d->usernameField()->autocorrectionType, UITextAutocorrectionTypeNo);
    // The comparison includes order: the waiting request comes first and the dialog's own request
    // last.
    EXPECT_EQ(d->requestsRequiringTheseCredentials(), (std::vector<std::shared_ptr<NXHTTPRequest>>{b, a}));

    typeCredentials("proxyuser", "pw");
    press(true);
    ASSERT_TRUE(finished({a, b}));
    EXPECT_EQ(a->response().string(), "proxied site-a.test/one");
    EXPECT_EQ(b->response().string(), "proxied site-b.test/two");
    EXPECT_EQ(a->authentication().proxyUsername(), "proxyuser");
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(NXAuthenticationDialog::waitingRequests().empty());
    EXPECT_EQ(driver.find<UITableView>(), nullptr);  // the form has left the window
}

TEST_F(NXAuthenticationDialogTest, AnotherProxyGetsItsOwnDialogAfterTheFirstAndCancelFailsOnlyItsRequests)
{
    AuthenticatingProxy first, second;
    auto a = through(first, "http://site.test/a");
    auto b = through(first, "http://site.test/b");
    auto c = through(second, "http://site.test/c");
    startAndAwaitDialog(a);
    startAndAwaitDialog(b, 1);
    startAndAwaitDialog(c, 2);
    auto d = dialog();
    EXPECT_EQ(d->request(), a);
    // Same site, but another proxy: not c.
    EXPECT_EQ(d->requestsRequiringTheseCredentials(), (std::vector<std::shared_ptr<NXHTTPRequest>>{b, a}));

    press(false);
    ASSERT_TRUE(finished({a, b}));
    for (const auto& r : {a, b}) {
        ASSERT_NE(r->error(), nullptr);
        EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
    }
    // Cancelling a's dialog ends a and b, while c is still held and now gets a dialog of its own.
    EXPECT_FALSE(c->isFinished());
    auto next = dialog();
    ASSERT_NE(next, nullptr);
    // d still keeps the first dialog alive, so its address cannot have been reused and unequal
    // pointers prove a second dialog.
    EXPECT_NE(next, d);
    EXPECT_EQ(next->request(), c);

    typeCredentials("proxyuser", "pw");
    press(true);
    ASSERT_TRUE(finished({c}));
    EXPECT_EQ(c->response().statusCode(), 200);
}

// A request that ends while it waits for its turn gets no dialog: nobody
// could answer it. The one behind it gets the next.
TEST_F(NXAuthenticationDialogTest, ARequestThatEndedWhileWaitingIsSkipped)
{
    AuthenticatingProxy first, second, third;
    auto a = through(first, "http://site.test/a");
    auto c = through(second, "http://site.test/c");
    auto e = through(third, "http://site.test/e");
    startAndAwaitDialog(a);
    startAndAwaitDialog(c, 1);
    startAndAwaitDialog(e, 2);
    // c is in the waiting list at this point, behind a's dialog and ahead of e.
    c->cancel();
    ASSERT_TRUE(finished({c}));

    press(false);
    ASSERT_TRUE(finished({a}));
    auto next = dialog();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->request(), e);
    // One cancel takes the list from two entries to none: c is dropped and e moves into the
    // dialog.
    EXPECT_TRUE(NXAuthenticationDialog::waitingRequests().empty());

    typeCredentials("proxyuser", "pw");
    press(true);
    ASSERT_TRUE(finished({e}));
    EXPECT_EQ(e->response().statusCode(), 200);
}

TEST_F(NXAuthenticationDialogTest, NTLMAsksForADomainAndHandsItToEverySharingRequest)
{
    AuthenticatingProxy proxy({.scheme = "NTLM"});
    auto a = through(proxy, "http://site.test/a");
    auto b = through(proxy, "http://site.test/b");
    startAndAwaitDialog(a);
    startAndAwaitDialog(b, 1);
    auto d = dialog();
    ASSERT_EQ(d->tableView()->numberOfSections(), 2);
    ASSERT_NE(d->domainField(), nullptr);
    EXPECT_EQ(d->domainField()->placeholder, "Domain");
    EXPECT_EQ(d->tableView()->numberOfRowsInSection(1), 1);
    // With a domain section the footer text sits under section 1, the last; forms with one section
    // carry it under section 0.
    EXPECT_EQ(d->tableView_titleForFooterInSection(d->tableView(), 0), NSString());
    EXPECT_EQ(d->tableView_titleForFooterInSection(d->tableView(), 1), "Password will be sent securely.");

    typeCredentials("proxyuser", "pw");
    EXPECT_TRUE(driver.type(d->domainField(), "CORP"));
    press(true);
    // Both retry at once to one site: each keeps to its own connection.
    ASSERT_TRUE(finished({a, b}));
    for (const auto& r : {a, b}) {
        // The domain was typed only once, in a's dialog, yet b must carry it too.
        EXPECT_EQ(r->authentication().proxyDomain(), "CORP");
        EXPECT_EQ(r->response().statusCode(), 200);
    }
}

TEST_F(NXAuthenticationDialogTest, FooterSaysWhetherThePasswordTravelsInTheClear)
{
    struct Case {
        const char* name;
        const char* challenge;
        bool proxy;
        const char* footer;
    };
    const Case cases[] = {
        {"server Basic over http", "Basic realm=\"files\"", false, "Password will be sent in the clear."},
        {"server Digest", "Digest realm=\"files\", nonce=\"abc\", qop=\"auth\"", false, "Password will be sent securely."},
        {"proxy Basic", nullptr, true, "Password will be sent in the clear."},
    };
    AuthenticatingProxy proxy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The proxy row has a null challenge, and a std::string must not be built from a null
        // pointer.
        const std::string challenge = c.challenge ? c.challenge : "";
        // The handler captures challenge by reference, so challenge must be declared before
        // origin: locals are destroyed in reverse order, and the server goes first.
        Server origin([&](const Request&, Connection& conn) { conn.send(401, "", {{"WWW-Authenticate", challenge}}); });
        auto r = c.proxy ? through(proxy, "http://site.test/") : NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(origin.url("/files"))));
        // This is the switch for server challenges. Proxy dialogs have a separate one, and the
        // proxy tests get their dialog without turning it on.
        r->authentication().setShouldPresentAuthenticationDialog(true);
        startAndAwaitDialog(r);
        auto d = dialog();
        EXPECT_EQ(d->tableView_titleForFooterInSection(d->tableView(), 0), c.footer);
        EXPECT_EQ(d->tableView_heightForFooterInSection(d->tableView(), 0), 30);
        // The origin refuses every request, so cancelling is the way to end r. It must end before
        // origin leaves scope and before the next row waits for a dialog.
        press(false);
        ASSERT_TRUE(finished({r}));
    }
}

TEST_F(NXAuthenticationDialogTest, ServerDialogOnScreen)
{
    Server origin([](const Request& r, Connection& c) {
        // Only ann:secret is accepted; any other request, including the first without credentials,
        // gets the 401 that raises the dialog.
        if (r.headers.get("Authorization") == "Basic " + testserver::base64("ann:secret")) return void(c.send(200, "files"));
        c.send(401, "", {{"WWW-Authenticate", "Basic realm=\"Family files\""}});
    });
    auto r = NXHTTPRequest::requestWithURL(NSURL::URLWithString(NSString(origin.url("/files"))));
    r->authentication().setShouldPresentAuthenticationDialog(true);
    startAndAwaitDialog(r);
    auto d = dialog();
    EXPECT_EQ(d->type(), NXAuthenticationDialog::Server);
    EXPECT_EQ(d->navigationBar()->topItem()->title, "127.0.0.1");
    EXPECT_EQ(d->navigationBar()->topItem()->prompt, "Login to this secure server.");
    EXPECT_EQ(d->navigationBar()->frame().size.height, 74);
    EXPECT_EQ(d->tableView()->frame().origin.y, 74);
    EXPECT_TRUE(d->usernameField()->isFirstResponder());
    // The keyboard's height is kept clear below the form.
    EXPECT_EQ(d->tableView()->contentInset(), UIEdgeInsetsMake(0, 0, 216, 0));
    // Typed before the snapshot, so the expected image shows filled fields.
    typeCredentials("ann", "secret");
    EXPECT_TRUE(snapshot::viewMatchesExpected(driver.window(), "tests/ui/snapshots/authentication-dialog-basic-http"));

    // Turned to landscape, the prompt goes.
    UIDevice::currentDevice().setOrientation(UIDeviceOrientationLandscapeLeft);
    EXPECT_EQ(d->navigationBar()->topItem()->prompt, NSString());
    // The bar is 74 high with the prompt and 44 without it.
    EXPECT_EQ(d->navigationBar()->frame().size.height, 44);

    // The login is sent after the turn, so the text typed in portrait must have survived it.
    press(true);
    ASSERT_TRUE(finished({r}));
    EXPECT_EQ(r->response().string(), "files");
    EXPECT_EQ(r->authentication().username(), "ann");
}

TEST_F(NXAuthenticationDialogTest, WithoutAKeyWindowTheChallengeFailsAtOnce)
{
    AuthenticatingProxy proxy;
    UIApplication::sharedApplication().setKeyWindow(nullptr);
    auto r = through(proxy, "http://site.test/");
    // This call returns only once the request has ended, which works here because no dialog is
    // left waiting for an answer.
    r->startSynchronous();
    ASSERT_NE(r->error(), nullptr);
    EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
    EXPECT_EQ(dialog(), nullptr);
    // Switched off, it is not shown even with a window.
    driver.window()->makeKeyWindow();
    auto off = through(proxy, "http://site.test/");
    // The window is key again, so this switch alone accounts for the missing dialog.
    off->authentication().setShouldPresentProxyAuthenticationDialog(false);
    off->startAsynchronous();
    ASSERT_TRUE(finished({off}));
    EXPECT_EQ(off->error()->code(), NXAuthenticationErrorType);
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(NXAuthenticationDialogTest, RefusedCredentialsAskAgainUntilCancelled)
{
    AuthenticatingProxy proxy;
    auto r = through(proxy, "http://site.test/");
    startAndAwaitDialog(r);
    auto first = dialog();
    typeCredentials("proxyuser", "wrong");
    press(true);
    // Between the two dialogs there may be none, so the condition asks for one that exists and is
    // not the first.
    ASSERT_TRUE(driver.pumpUntil([&] { return dialog() && dialog() != first; }));
    EXPECT_EQ(dialog()->request(), r);
    // A refusal leaves the same request open behind the new dialog; it is the cancel below that
    // ends it with an error.
    EXPECT_FALSE(r->isFinished());
    press(false);
    ASSERT_TRUE(finished({r}));
    ASSERT_NE(r->error(), nullptr);
    EXPECT_EQ(r->error()->code(), NXAuthenticationErrorType);
}
