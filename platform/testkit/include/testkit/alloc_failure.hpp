// Failing the N-th allocation of a call: a scope that counts the layer's allocations (every memory function
// asks the allocation-failure hook first) and makes exactly the N-th fail, for tests that walk N over every
// allocation a call makes.
#pragma once

#include <winplat/hooks.hpp>

#include <memory>
#include <string>
#include <vector>

namespace testkit {

class FailNthAllocation {
public:
    // nth 0 fails nothing and only counts. Only the named functions count when apis is not empty.
    explicit FailNthAllocation(int nth, std::vector<std::string> apis = {})
        : state_(std::make_shared<State>()) {
        state_->nth = nth;
        state_->apis = std::move(apis);
        auto state = state_;
        winplat::SetAllocationFailureHook([state](const char* api, size_t) {
            if (!state->apis.empty()) {
                bool named = false;
                for (const std::string& a : state->apis)
                    named = named || a == api;
                if (!named)
                    return false;
            }
            ++state->count;
            if (state->count == state->nth) {
                state->failedApi = api;
                return true;
            }
            return false;
        });
    }
    ~FailNthAllocation() { winplat::SetAllocationFailureHook({}); }
    FailNthAllocation(const FailNthAllocation&) = delete;
    FailNthAllocation& operator=(const FailNthAllocation&) = delete;

    // The allocations asked for so far (the failed one included).
    int Count() const { return state_->count; }
    // Whether the N-th allocation came (and failed), and by which function.
    bool Failed() const { return state_->nth > 0 && state_->count >= state_->nth; }
    const std::string& FailedApi() const { return state_->failedApi; }

private:
    struct State {
        int nth = 0;
        int count = 0;
        std::vector<std::string> apis;
        std::string failedApi;
    };
    std::shared_ptr<State> state_;
};

} // namespace testkit
