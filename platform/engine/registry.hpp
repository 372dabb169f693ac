// The engine's live objects, found again from the public DDI record the driver was handed.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

namespace winplat::engine {

// Obj has a member `pub` of type Pub; the registry owns the objects.
template <class Pub, class Obj> class Registry {
public:
    Pub* Add(std::unique_ptr<Obj> object) {
        Pub* key = &object->pub;
        std::lock_guard<std::mutex> lock(mutex_);
        objects_.emplace(key, std::move(object));
        return key;
    }
    Obj* Find(const Pub* key) {
        if (key == nullptr) {
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(key);
        return it == objects_.end() ? nullptr : it->second.get();
    }
    // The object, no longer registered (null when the key is unknown).
    std::unique_ptr<Obj> Take(const Pub* key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = objects_.find(key);
        if (it == objects_.end()) {
            return nullptr;
        }
        std::unique_ptr<Obj> taken = std::move(it->second);
        objects_.erase(it);
        return taken;
    }
    bool Remove(const Pub* key) {
        std::unique_ptr<Obj> gone; // destroyed outside the lock
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = objects_.find(key);
            if (it == objects_.end()) {
                return false;
            }
            gone = std::move(it->second);
            objects_.erase(it);
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const Pub*, std::unique_ptr<Obj>> objects_;
};

} // namespace winplat::engine
