/*
 * Checks which credentials outlast the store that took them, and what mode their file has. A test
 * sets credentials of one or more persistence kinds under protection spaces, then opens a second
 * store on the same path, or below the same home folder, and looks them up there, so a hit stands
 * for what was kept on disk. The shared-store test swaps the process-wide instance and has to
 * clear it again at its end.
 */
#include "platform/cfnetwork/NSURLCredentialStorage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/testing/TempFolder.h"

TEST(NSURLCredentialStorage, PermanentCredentialsLiveInAPrivateFile)
{
    TempFolder dir;
    NSString path = dir / "credentials.plist";
    auto server = NSURLProtectionSpace::initWithHost("example.test", 8080, "https", "staff", NSURLAuthenticationMethodDefault);
    // Differs from the space above by its realm alone. If the realm were left out of the
    // comparison, bo would replace ann and the lookup after reopening would fail.
    auto noRealm = NSURLProtectionSpace::initWithHost("example.test", 8080, "https", NSString(), NSURLAuthenticationMethodDefault);
    auto proxy = NSURLProtectionSpace::initWithProxyHost("example.test", 8080, NSURLProtectionSpaceHTTPProxy, "staff",
                                                         NSURLAuthenticationMethodDefault);
    {
        auto store = NSURLCredentialStorage::initWithPath(path);
        store->setDefaultCredential(NSURLCredential::credentialWithUser("ann", "pw1", NSURLCredentialPersistencePermanent), *server);
        store->setDefaultCredential(NSURLCredential::credentialWithUser("bo", "pw2", NSURLCredentialPersistenceForSession), *noRealm);
        // Persistence None is accepted without complaint but keeps nothing, not even in memory:
        // the lookup two lines down finds null in this same store.
        store->setDefaultCredential(NSURLCredential::credentialWithUser("cy", "pw3", NSURLCredentialPersistenceNone), *proxy);
        EXPECT_EQ(store->defaultCredentialForProtectionSpace(*noRealm)->user(), "bo");
        EXPECT_EQ(store->defaultCredentialForProtectionSpace(*proxy), nullptr);
    }
    struct stat st {};
    ASSERT_EQ(stat(path.str().c_str(), &st), 0);
    // The mask drops the file type bits from st_mode, leaving read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto reopened = NSURLCredentialStorage::initWithPath(path);
    auto ann = reopened->defaultCredentialForProtectionSpace(*server);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->password(), "pw1");
    EXPECT_EQ(reopened->defaultCredentialForProtectionSpace(*noRealm), nullptr);  // session only
    // Removal goes by the user as well as the space, so a credential for another user leaves ann
    // in place.
    reopened->removeCredential(NSURLCredential::credentialWithUser("someone else", "", NSURLCredentialPersistencePermanent), *server);
    EXPECT_NE(reopened->defaultCredentialForProtectionSpace(*server), nullptr);
    reopened->removeCredential(ann, *server);
    // A third store on the same path shows that the removal reached the file and not just the
    // memory of the store that did it.
    EXPECT_EQ(NSURLCredentialStorage::initWithPath(path)->defaultCredentialForProtectionSpace(*server), nullptr);
}

// The process-wide store keeps credentials with permanent persistence below
// the home folder, so they outlive a restart; session ones stay in memory.
TEST(NSURLCredentialStorage, TheSharedStoreKeepsPermanentCredentialsBelowTheHome)
{
    TempFolder home;
    // The home must be set before the first restart(), because the shared store picks its path
    // below it.
    ScopedEnv env("NX_APP_HOME", home.path().UTF8String());
    // Stands in for a process restart: clearing the shared instance makes the next request build a
    // new one, which has to load its content again.
    auto restart = [] {
        NSURLCredentialStorage::setSharedCredentialStorage(nullptr);
        return NSURLCredentialStorage::sharedCredentialStorage();
    };
    auto server = NSURLProtectionSpace::initWithHost("example.test", 443, "https", "staff", NSURLAuthenticationMethodDefault);
    auto other = NSURLProtectionSpace::initWithHost("other.test", 443, "https", "staff", NSURLAuthenticationMethodDefault);
    auto store = restart();
    store->setDefaultCredential(NSURLCredential::credentialWithUser("ann", "pw1", NSURLCredentialPersistencePermanent), *server);
    store->setDefaultCredential(NSURLCredential::credentialWithUser("bo", "pw2", NSURLCredentialPersistenceForSession), *other);

    store = restart();
    auto ann = store->defaultCredentialForProtectionSpace(*server);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->password(), "pw1");
    EXPECT_EQ(store->defaultCredentialForProtectionSpace(*other), nullptr);
    struct stat st {};
    ASSERT_EQ(stat((home / "Library/Keychains/Credentials.plist").UTF8String(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Drops the instance tied to this temporary home, so a later test in the process does not get
    // it.
    NSURLCredentialStorage::setSharedCredentialStorage(nullptr);
}

// A credentials file an earlier version left readable by others is closed
// when it is read, before anything is written to it.
TEST(NSURLCredentialStorage, AFileLeftReadableByOthersIsTightenedWhenRead)
{
    TempFolder dir;
    ScopedEnv home("NX_APP_HOME", dir.path().UTF8String());
    NSString path = dir / "credentials.plist";
    auto server = NSURLProtectionSpace::initWithHost("example.test", 443, "https", "staff", NSURLAuthenticationMethodDefault);
    NSURLCredentialStorage::initWithPath(path)->setDefaultCredential(
        NSURLCredential::credentialWithUser("ann", "pw1", NSURLCredentialPersistencePermanent), *server);
    // Adds read permission for group and others to the file just written.
    ASSERT_EQ(chmod(path.str().c_str(), 0644), 0);

    // Nothing is looked up or written between this opening and the stat below, so opening alone
    // must bring the mode from 0644 back to 0600.
    auto reopened = NSURLCredentialStorage::initWithPath(path);
    struct stat st {};
    ASSERT_EQ(stat(path.str().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Tightening must not cost the content: the credential is still found.
    ASSERT_NE(reopened->defaultCredentialForProtectionSpace(*server), nullptr);
}
