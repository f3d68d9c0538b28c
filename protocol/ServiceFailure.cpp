/*
 * Keeps the latest failure per thread; a Scope replaces it and restores the earlier value on
 * destruction, so scopes nest.
 */
#include "protocol/ServiceFailure.h"

namespace {
thread_local ServiceFailure tLatest = ServiceFailure::None;
}  // namespace

ServiceFailure ServiceFailures::latest() { return tLatest; }

void ServiceFailures::note(ServiceFailure failure) { tLatest = failure; }

ServiceFailures::Scope::Scope(ServiceFailure failure) : previous_(tLatest) { tLatest = failure; }

ServiceFailures::Scope::~Scope() { tLatest = previous_; }
