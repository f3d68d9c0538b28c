/*
 * Keeps one credential per protection space in a map and writes the permanent ones to a property
 * list. Lookups, stores and removals turn the space into a Key with keyOf and work under lock_;
 * save runs inside that lock, so the map cannot change while it is written. initWithPath loads the
 * file before handing the store out. gSharedLock guards only the pointer to the process-wide
 * store, not its contents.
 */
#include "platform/cfnetwork/NSURLCredentialStorage.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyList.h"

const NSString NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";
const NSString NSURLProtectionSpaceHTTPProxy = "NSURLProtectionSpaceHTTPProxy";

namespace {

std::mutex gSharedLock;
std::shared_ptr<NSURLCredentialStorage> gShared;

}  // namespace

std::shared_ptr<NSURLCredential> NSURLCredential::credentialWithUser(NSString user, NSString password,
                                                                     NSURLCredentialPersistence persistence)
{
    return std::make_shared<NSURLCredential>(std::move(user), std::move(password), persistence);
}

std::shared_ptr<NSURLProtectionSpace> NSURLProtectionSpace::initWithHost(NSString host, long port, NSString protocol, NSString realm,
                                                                         NSString method)
{
    return std::make_shared<NSURLProtectionSpace>(std::move(host), port, std::move(protocol), std::move(realm), std::move(method), false);
}

std::shared_ptr<NSURLProtectionSpace> NSURLProtectionSpace::initWithProxyHost(NSString host, long port, NSString type, NSString realm,
                                                                              NSString method)
{
    return std::make_shared<NSURLProtectionSpace>(std::move(host), port, std::move(type), std::move(realm), std::move(method), true);
}

std::shared_ptr<NSURLCredentialStorage> NSURLCredentialStorage::sharedCredentialStorage()
{
    // Held across the load too, so threads asking at the same moment get one store and the file is
    // read once.
    std::lock_guard guard(gSharedLock);
    if (!gShared) {
        gShared = initWithPath(NSLibraryFilePath("Keychains", "Credentials.plist"));
    }
    return gShared;
}

void NSURLCredentialStorage::setSharedCredentialStorage(std::shared_ptr<NSURLCredentialStorage> storage)
{
    std::lock_guard guard(gSharedLock);
    // Callers still holding the earlier store keep it alive; only later calls to
    // sharedCredentialStorage see this one.
    gShared = std::move(storage);
}

std::shared_ptr<NSURLCredentialStorage> NSURLCredentialStorage::init() { return std::make_shared<NSURLCredentialStorage>(); }

std::shared_ptr<NSURLCredentialStorage> NSURLCredentialStorage::initWithPath(const NSString& path)
{
    auto s = init();
    s->path_ = path;
    // No lock is needed yet, since no other thread can reach s.
    s->load();
    return s;
}

NSURLCredentialStorage::Key NSURLCredentialStorage::keyOf(const NSURLProtectionSpace& space)
{
    // Host names ignore case, so "Example.ORG" and "example.org" share an entry; the other fields
    // are used as given. The order must match Key, which save unpacks and load rebuilds by
    // position.
    return {space.isProxy(), space.host().lowercaseString(), space.port(), space.protocol(), space.realm(), space.authenticationMethod()};
}

std::shared_ptr<NSURLCredential> NSURLCredentialStorage::defaultCredentialForProtectionSpace(const NSURLProtectionSpace& space) const
{
    std::lock_guard guard(lock_);
    auto it = credentials_.find(keyOf(space));
    return it == credentials_.end() ? nullptr : it->second;
}

void NSURLCredentialStorage::setDefaultCredential(const std::shared_ptr<NSURLCredential>& credential, const NSURLProtectionSpace& space)
{
    if (!credential || credential->persistence() == NSURLCredentialPersistenceNone) return;
    std::lock_guard guard(lock_);
    credentials_[keyOf(space)] = credential;
    if (credential->persistence() == NSURLCredentialPersistencePermanent) save();
}

void NSURLCredentialStorage::removeCredential(const std::shared_ptr<NSURLCredential>& credential, const NSURLProtectionSpace& space)
{
    if (!credential) return;
    std::lock_guard guard(lock_);
    auto it = credentials_.find(keyOf(space));
    // The password is not compared: a credential holding an outdated password still removes the
    // entry of its user.
    if (it == credentials_.end() || it->second->user() != credential->user()) return;
    // Read before the erase, which invalidates the iterator.
    bool permanent = it->second->persistence() == NSURLCredentialPersistencePermanent;
    credentials_.erase(it);
    if (permanent) save();
}

// The file: an array of dictionaries, one per permanent credential.
void NSURLCredentialStorage::save() const
{
    if (path_.isNil()) return;
    PlistValue::Array entries;
    for (const auto& [key, cred] : credentials_) {
        // Each save rewrites the file from the whole map, so session entries have to be skipped
        // here every time.
        if (cred->persistence() != NSURLCredentialPersistencePermanent) continue;
        const auto& [proxy, host, port, protocol, realm, method] = key;
        PlistValue::Dictionary d{{"proxy", proxy}, {"port", port}};
        // Nil fields get no key, and load turns a missing key back into nil, so a space without a
        // realm finds its credential again after a restart.
        for (auto [name, value] : {std::pair{"host", &host}, {"protocol", &protocol}, {"realm", &realm}, {"method", &method},
                                   {"user", &cred->user()}, {"password", &cred->password()}})
            if (!value->isNil()) d[name] = *value;
        entries.emplace_back(std::move(d));
    }
    NSDataWriteToFile(PlistValue(std::move(entries)).xmlData(), path_, true);
}

void NSURLCredentialStorage::load()
{
    NSRemoveLeftoverTemporaries(path_.stringByDeletingLastPathComponent());
    NSMakePrivate(path_);
    PlistValue file = PlistValue::arrayWithContentsOfFile(path_);
    if (!file.array()) return;
    for (const auto& entry : *file.array()) {
        auto text = [&](const char* name) {
            PlistValue v = entry.objectForKey(name);
            return v.string() ? *v.string() : NSString();
        };
        PlistValue proxyValue = entry.objectForKey("proxy"), portValue = entry.objectForKey("port");
        const bool* proxy = proxyValue.boolean();
        const long long* port = portValue.integer();
        // Proxy flag, port, user and password are required; host, protocol, realm and method may
        // be missing and become nil in the key.
        if (!proxy || !port || text("user").isNil() || text("password").isNil()) continue;
        // keyOf lower-cased the host before it was saved, so the key is built directly. Of two
        // entries with the same key, the later one stays.
        credentials_[Key{*proxy, text("host"), static_cast<long>(*port), text("protocol"), text("realm"), text("method")}] =
            NSURLCredential::credentialWithUser(text("user"), text("password"), NSURLCredentialPersistencePermanent);
    }
}
