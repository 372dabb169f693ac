// Registry transactions: the changes made through transacted key handles, kept aside per hive until the
// transaction commits (every change to a hive in one save) or ends without (nothing of them anywhere).
#pragma once

#include "hive.hpp"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace winplat::registry {

// One change to a hive, as a transacted handle asked for it.
struct Change {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey, ClearKey };
    Kind kind = Kind::CreateKey;
    std::vector<std::u16string> path; // the key below the hive's root
    std::u16string name;              // SetValue, DeleteValue
    DWORD type = REG_NONE;            // SetValue
    std::vector<BYTE> data;           // SetValue
};

class Transaction {
public:
    explicit Transaction(int64_t deadline) : deadline_(deadline) {}

    // False once committed or rolled back (a time-out rolls back when it is next looked at).
    bool Active();
    // Runs `work` on the key at `path` as the transaction sees it: the hive as it is now with the
    // transaction's changes on top (null: no such key there). ERROR_TRANSACTIONAL_CONFLICT when the hive
    // changed so that the transaction's changes no longer apply.
    LONG Read(const std::string& file, const std::vector<std::u16string>& path,
              const std::function<LONG(Key*)>& work);
    // Checks a change against the transaction's view of the hive and keeps it; an error keeps nothing. A
    // CreateKey of a key that exists there keeps nothing and answers `created` false.
    LONG Make(const std::string& file, Change change, bool* created = nullptr);
    // Applies every change, one save per hive; on failure nothing of a hive is applied and the
    // transaction is rolled back.
    LONG Commit();
    LONG Rollback();
    // The last handle to the transaction was closed.
    void Abandon();

private:
    enum class State { Active, Committed, RolledBack };
    struct Staged {
        uint64_t base = 0;         // the hive's content number that `view` was made from
        std::unique_ptr<Key> view; // the hive with the changes applied
        std::vector<Change> log;   // the changes in the order made
        bool dirty = false;        // whether the view differs from its base
    };
    bool ActiveLocked();
    void EndLocked(State state); // ends it with `state`, keeping nothing of its changes
    LONG UpToDate(const std::string& file, Staged& staged, const Key& root);

    std::mutex mutex_;
    State state_ = State::Active;
    int64_t deadline_; // FILETIME units; 0 for none
    std::map<std::string, Staged> hives_;
};

// The transaction of a handle that CreateTransaction gave, or null.
std::shared_ptr<Transaction> TransactionOfHandle(HANDLE handle);

} // namespace winplat::registry
