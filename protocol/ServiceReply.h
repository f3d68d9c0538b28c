#pragma once
// What a request to the service returns: its reply, or why none came
// (protocol/ServiceFailure.h). The reason travels with its own request, so a
// screen never reads another request's; a step that must tell a failure
// takes the whole of it.
//
//     Replied<HomeInfoReturnMessage> reply = HomeInfo::init()->homeInfo();
//     if (!reply) return tell(reply.failure());
//     show(reply->list());

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

#include "protocol/ServiceFailure.h"

template <class Value>
class ServiceReply {
public:
    using value_type = Value;

    ServiceReply(Value value) : state_(std::in_place_index<0>, std::move(value)) {}
    ServiceReply(ServiceFailure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
    // A reply of what converts to this one's value (a record as its base).
    template <class Other>
        requires(!std::is_same_v<Other, Value> && std::is_convertible_v<const Other&, Value>)
    ServiceReply(const ServiceReply<Other>& other)
        : ServiceReply(other ? ServiceReply(Value(other.value())) : ServiceReply(other.failure()))
    {
    }

    // Whether the reply came.
    bool answered() const { return state_.index() == 0; }
    explicit operator bool() const { return answered(); }

    // The reply; only when it came.
    const Value& value() const
    {
        assert(answered());
        return std::get<0>(state_);
    }
    // The reply, or `otherwise` when none came.
    Value valueOr(Value otherwise) const { return answered() ? std::get<0>(state_) : std::move(otherwise); }
    // Why none came; only when none did.
    const ServiceFailure& failure() const
    {
        assert(!answered());
        return std::get<1>(state_);
    }

    // A record's fields, read through the reply.
    const Value& operator->() const
        requires requires(const Value& v) { v.operator->(); }
    {
        return value();
    }
    const auto& operator*() const
        requires requires(const Value& v) { *v; }
    {
        return *value();
    }

    // What `f(reply)` makes of the reply, or the same failure.
    template <class F>
    auto map(F&& f) const -> ServiceReply<std::decay_t<std::invoke_result_t<F&, const Value&>>>
    {
        if (answered()) return std::forward<F>(f)(value());
        return failure();
    }
    // The reply `f(reply)` judges it to be (a refusal read from the service's
    // code), or the same failure.
    template <class F>
    auto then(F&& f) const -> std::decay_t<std::invoke_result_t<F&, const Value&>>
    {
        if (answered()) return std::forward<F>(f)(value());
        return failure();
    }

private:
    std::variant<Value, ServiceFailure> state_;
};

// A catalogue request's reply: the record it reads.
template <class Record>
using Replied = ServiceReply<std::shared_ptr<Record>>;
