// Transactions of the kernel transaction manager, as the registry uses them.
//
// A transaction keeps, per hive, the changes made through its key handles in the order they were made and a
// view: the hive as this process last read it with those changes applied. Reads through a transacted handle
// answer from the view; every other handle, and every other process, sees the hive without them. The view is
// made again from the hive whenever the hive changed under it (another handle or process wrote it): the
// changes are replayed on the new content, each checked as when it was made (the key a value is set in
// exists, a key deleted has no subkeys, a key created is new), and a change that no longer applies is a
// conflict. CommitTransaction replaces each hive it touched by its view in one write under the hive's lock,
// so the hive is saved once with everything or not at all; with several hives, each is checked before the
// first is written. A transaction rolled back, timed out or whose last handle was closed leaves nothing.
#include "transaction.hpp"

#include <winplat/handles.hpp>
#include <winplat/hooks.hpp>
#include <winplat/text.hpp>

#include <windows.h>

#include <ktmw32.h>

#include <algorithm>

namespace winplat::registry {
namespace {

std::unique_ptr<Key> Clone(const Key& key) {
    auto out = std::make_unique<Key>();
    out->name = key.name;
    out->values = key.values;
    for (const auto& [folded, sub] : key.subkeys)
        out->subkeys.emplace(folded, Clone(*sub));
    return out;
}

Key* Find(Key& root, const std::vector<std::u16string>& path, size_t depth) {
    Key* k = &root;
    for (size_t i = 0; k && i < depth; ++i)
        k = k->FindSubkey(path[i]);
    return k;
}

Key* Find(Key& root, const std::vector<std::u16string>& path) {
    return Find(root, path, path.size());
}

// Applies a change to a tree when what it needs holds there; an error changes nothing. `changed` tells
// whether the tree is different after it.
LONG Apply(Key& root, const Change& c, bool& changed) {
    changed = false;
    switch (c.kind) {
    case Change::Kind::CreateKey: {
        if (Find(root, c.path))
            return ERROR_ALREADY_EXISTS; // a creation is kept only for a key that was new
        Key* k = &root;
        for (const auto& part : c.path)
            k = &k->AddSubkey(part);
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::Kind::SetValue: {
        Key* k = Find(root, c.path);
        if (!k)
            return ERROR_KEY_DELETED;
        Value* v = k->FindValue(c.name);
        if (v && v->type == c.type && v->data == c.data)
            return ERROR_SUCCESS;
        if (!v) {
            k->values.push_back(Value{c.name, c.type, {}});
            v = &k->values.back();
        }
        v->type = c.type;
        v->data = c.data;
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::Kind::DeleteValue: {
        Key* k = Find(root, c.path);
        if (!k)
            return ERROR_KEY_DELETED;
        auto it = std::find_if(k->values.begin(), k->values.end(),
                               [&](const Value& v) { return EqualsNoCase(v.name, c.name); });
        if (it == k->values.end())
            return ERROR_FILE_NOT_FOUND;
        k->values.erase(it);
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::Kind::DeleteKey: {
        if (c.path.empty())
            return ERROR_ACCESS_DENIED;
        Key* parent = Find(root, c.path, c.path.size() - 1);
        Key* target = parent ? parent->FindSubkey(c.path.back()) : nullptr;
        if (!target)
            return ERROR_FILE_NOT_FOUND;
        if (!target->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->RemoveSubkey(c.path.back());
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::Kind::ClearKey: {
        Key* k = Find(root, c.path);
        if (!k)
            return ERROR_KEY_DELETED;
        changed = !k->values.empty() || !k->subkeys.empty();
        k->values.clear();
        k->subkeys.clear();
        return ERROR_SUCCESS;
    }
    }
    return ERROR_INVALID_PARAMETER;
}

// A transaction handle's object: closing its last handle rolls back what was not committed.
class TransactionObject : public KernelObject {
public:
    explicit TransactionObject(std::shared_ptr<Transaction> t) : transaction(std::move(t)) {}
    ~TransactionObject() override { transaction->Abandon(); }
    std::shared_ptr<Transaction> transaction;
};

} // namespace

void Transaction::EndLocked(State state) {
    state_ = state;
    hives_.clear();
}

bool Transaction::ActiveLocked() {
    if (state_ == State::Active && deadline_ != 0 && NowUtcFileTime() >= deadline_)
        EndLocked(State::RolledBack);
    return state_ == State::Active;
}

bool Transaction::Active() {
    std::lock_guard lock(mutex_);
    return ActiveLocked();
}

// Inside the hive's work: makes the view again when the hive's content is not the one it was made from.
LONG Transaction::UpToDate(const std::string& file, Staged& staged, const Key& root) {
    const uint64_t content = ContentInWork(file);
    if (staged.view && staged.base == content)
        return ERROR_SUCCESS;
    staged.view.reset();
    auto view = Clone(root);
    bool dirty = false;
    for (const Change& c : staged.log) {
        bool changed = false;
        if (Apply(*view, c, changed) != ERROR_SUCCESS)
            return ERROR_TRANSACTIONAL_CONFLICT;
        dirty = dirty || changed;
    }
    staged.view = std::move(view);
    staged.base = content;
    staged.dirty = dirty;
    return ERROR_SUCCESS;
}

LONG Transaction::Read(const std::string& file, const std::vector<std::u16string>& path,
                       const std::function<LONG(Key*)>& work) {
    std::lock_guard lock(mutex_);
    if (!ActiveLocked())
        return ERROR_TRANSACTION_NOT_ACTIVE;
    auto it = hives_.find(file);
    return WithHive(file, false, [&](Key& root, bool&) -> LONG {
        if (it == hives_.end() || it->second.log.empty())
            return work(Find(root, path)); // nothing changed in this hive: it is read as it is
        if (LONG rc = UpToDate(file, it->second, root))
            return rc;
        return work(Find(*it->second.view, path));
    });
}

LONG Transaction::Make(const std::string& file, Change change, bool* created) {
    std::lock_guard lock(mutex_);
    if (!ActiveLocked())
        return ERROR_TRANSACTION_NOT_ACTIVE;
    Staged& staged = hives_[file];
    return WithHive(file, false, [&](Key& root, bool&) -> LONG {
        if (LONG rc = UpToDate(file, staged, root))
            return rc;
        if (change.kind == Change::Kind::CreateKey && Find(*staged.view, change.path)) {
            if (created)
                *created = false;
            return ERROR_SUCCESS;
        }
        bool changed = false;
        if (LONG rc = Apply(*staged.view, change, changed))
            return rc;
        staged.dirty = staged.dirty || changed;
        staged.log.push_back(std::move(change));
        if (created)
            *created = true;
        return ERROR_SUCCESS;
    });
}

LONG Transaction::Commit() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Committed)
        return ERROR_TRANSACTION_ALREADY_COMMITTED;
    if (!ActiveLocked())
        return ERROR_TRANSACTION_ALREADY_ABORTED;
    auto fail = [&](LONG rc) {
        EndLocked(State::RolledBack);
        return rc;
    };
    size_t touched = 0;
    for (auto& [file, staged] : hives_)
        touched += staged.log.empty() ? 0 : 1;
    if (touched > 1) {
        // Every hive is checked before the first is written.
        for (auto& [file, staged] : hives_) {
            if (staged.log.empty())
                continue;
            const std::string& name = file;
            LONG rc = WithHive(file, false, [&](Key& root, bool&) { return UpToDate(name, staged, root); });
            if (rc != ERROR_SUCCESS)
                return fail(rc);
        }
    }
    for (auto& [file, staged] : hives_) {
        if (staged.log.empty())
            continue;
        const std::string& name = file;
        LONG rc = WithHive(file, true, [&](Key& root, bool& changed) -> LONG {
            if (LONG check = UpToDate(name, staged, root))
                return check;
            if (!staged.dirty)
                return ERROR_SUCCESS;
            root = std::move(*staged.view);
            staged.view.reset();
            changed = true;
            return ERROR_SUCCESS;
        });
        if (rc != ERROR_SUCCESS)
            return fail(rc);
    }
    EndLocked(State::Committed);
    return ERROR_SUCCESS;
}

LONG Transaction::Rollback() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Committed)
        return ERROR_TRANSACTION_ALREADY_COMMITTED;
    if (!ActiveLocked())
        return ERROR_TRANSACTION_ALREADY_ABORTED;
    EndLocked(State::RolledBack);
    return ERROR_SUCCESS;
}

void Transaction::Abandon() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Active)
        EndLocked(State::RolledBack);
}

std::shared_ptr<Transaction> TransactionOfHandle(HANDLE handle) {
    auto object = LookupHandleAs<TransactionObject>(handle);
    return object ? object->transaction : nullptr;
}

} // namespace winplat::registry

using winplat::registry::TransactionOfHandle;

// Commits or rolls back the transaction of a handle; FALSE with the reason as the last error.
static BOOL EndTransaction(HANDLE handle, LONG (winplat::registry::Transaction::*end)()) {
    auto transaction = TransactionOfHandle(handle);
    LONG rc = transaction ? ((*transaction).*end)() : ERROR_INVALID_HANDLE;
    if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        return FALSE;
    }
    return TRUE;
}

extern "C" {

HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES, LPGUID UOW, DWORD CreateOptions, DWORD IsolationLevel,
                                DWORD IsolationFlags, DWORD Timeout, LPWSTR) {
    if (UOW || IsolationLevel || IsolationFlags ||
        (CreateOptions & ~static_cast<DWORD>(TRANSACTION_DO_NOT_PROMOTE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const int64_t deadline = Timeout == 0 || Timeout == INFINITE
                                 ? 0
                                 : winplat::NowUtcFileTime() + static_cast<int64_t>(Timeout) * 10000;
    auto transaction = std::make_shared<winplat::registry::Transaction>(deadline);
    return winplat::InsertHandle(
        std::make_shared<winplat::registry::TransactionObject>(std::move(transaction)));
}

BOOL WINAPI CommitTransaction(HANDLE TransactionHandle) {
    return EndTransaction(TransactionHandle, &winplat::registry::Transaction::Commit);
}

BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle) {
    return EndTransaction(TransactionHandle, &winplat::registry::Transaction::Rollback);
}

} // extern "C"
