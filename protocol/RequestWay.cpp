#include "protocol/RequestWay.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/foundation/NSThread.h"

namespace {

// The calling thread's mark: none on a thread no way started.
thread_local RequestWay markedWay = RequestWay::Unmarked;
thread_local const std::type_info* markedScreen = nullptr;
thread_local SendPlace markedWhere;

std::atomic<bool> listening{false};
std::mutex listenerLock;
std::shared_ptr<const RequestWays::Listener> listener;

std::string className(const std::type_info* type)
{
    if (!type) return {};
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

}  // namespace

RequestWays::Mark::Mark(RequestWay way, const std::type_info& screen, const SendPlace& where)
    : way_(markedWay), screen_(markedScreen), where_(markedWhere)
{
    markedWay = way;
    markedScreen = &screen;
    markedWhere = where;
}

RequestWays::Mark::~Mark()
{
    markedWay = way_;
    markedScreen = screen_;
    markedWhere = where_;
}

std::string RequestWays::functionNamed(const char* functionName)
{
    // The name ends at the parameters' opening bracket (a lambda's
    // "::<lambda(...)>" comes after its function's own); a return type
    // before it ends at its last space. A function of a file's own is
    // written without the anonymous namespace the compiler names.
    std::string name(functionName);
    name = name.substr(0, name.find('('));
    if (const size_t space = name.rfind(' '); space != std::string::npos) name = name.substr(space + 1);
    for (const std::string anonymous = "{anonymous}::"; name.starts_with(anonymous);) name.erase(0, anonymous.size());
    return name;
}

bool RequestWays::throughOneWay(const SentRequest& sent)
{
    switch (sent.way) {
    case RequestWay::Exchange: return !sent.onMainThread;
    case RequestWay::Unmarked: return false;
    }
    return false;
}

void RequestWays::setListener(Listener told)
{
    std::lock_guard<std::mutex> hold(listenerLock);
    listener = told ? std::make_shared<const Listener>(std::move(told)) : nullptr;
    listening = listener != nullptr;
}

void RequestWays::sending(const NSString& type)
{
    if (!listening) return;
    std::shared_ptr<const Listener> told;
    {
        std::lock_guard<std::mutex> hold(listenerLock);
        told = listener;
    }
    if (!told) return;
    const bool marked = markedWay != RequestWay::Unmarked;
    (*told)({type, markedWay, className(markedScreen), NSThread::isMainThread(),
             marked ? markedWhere.file_name() : "", marked ? functionNamed(markedWhere.function_name()) : ""});
}
