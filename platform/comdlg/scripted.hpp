// What the headless common dialogs share: the answer hook a test sets and the requests the dialogs saw,
// under one lock per dialog kind.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace winplat::comdlg {

template <class Request, class Hook> class ScriptedAnswers {
public:
    static ScriptedAnswers& Get() {
        static auto* s = new ScriptedAnswers();
        return *s;
    }
    void SetHook(Hook hook) {
        std::lock_guard<std::mutex> g(lock_);
        hook_ = std::move(hook);
    }
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }
    void Clear() {
        std::lock_guard<std::mutex> g(lock_);
        requests_.clear();
    }
    // Records a request and hands back the hook that answers it.
    Hook Record(const Request& request) {
        std::lock_guard<std::mutex> g(lock_);
        requests_.push_back(request);
        return hook_;
    }

private:
    std::mutex lock_;
    Hook hook_;
    std::vector<Request> requests_;
};

} // namespace winplat::comdlg
